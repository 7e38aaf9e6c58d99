#pragma once

#include <cstdint>
#include <optional>

namespace damask {

// Emphasis: a set of flags over an integer. The low eight bits each stand for
// one symbolic font trait; higher bits are carried but add nothing.
struct Emphasis {
    int rawValue = 0;

    static constexpr Emphasis italic() { return {1}; }
    static constexpr Emphasis bold() { return {2}; }

    constexpr bool isEmpty() const { return rawValue == 0; }
    constexpr bool contains(Emphasis other) const { return (rawValue & other.rawValue) == other.rawValue; }
    constexpr Emphasis operator|(Emphasis other) const { return {rawValue | other.rawValue}; }

    // The symbolic traits this emphasis adds to a font (italic, bold, expanded,
    // condensed, vertical, UI-optimised, tight and loose leading).
    std::uint32_t fontTraits() const;

    bool operator==(const Emphasis&) const = default;
};

// How ligatures are used; stored as the raw value under the ligature attribute.
enum class Ligatures : int { disabled = 0, defaults = 1, all = 2 };

// The value for `rawValue`, or nothing outside 0 to 2.
std::optional<Ligatures> ligaturesFromRawValue(int rawValue);

}  // namespace damask
