#pragma once

#include <cstdint>

namespace loom {

// The parse and render options of the library: one 32-bit word handed to cmark
// unchanged, so bits without a named member reach cmark as they are.
struct LoomOptions {
    std::int32_t rawValue = 0;

    constexpr LoomOptions() = default;
    constexpr explicit LoomOptions(std::int32_t raw) : rawValue(raw) {}

    static constexpr LoomOptions none() { return LoomOptions(0); }

    constexpr bool contains(LoomOptions other) const { return (rawValue & other.rawValue) == other.rawValue; }
    constexpr bool isSuperset(LoomOptions other) const { return contains(other); }
    constexpr bool isEmpty() const { return rawValue == 0; }

    constexpr LoomOptions operator|(LoomOptions other) const {
        return LoomOptions(rawValue | other.rawValue);
    }
    constexpr LoomOptions operator&(LoomOptions other) const {
        return LoomOptions(rawValue & other.rawValue);
    }
    constexpr LoomOptions operator^(LoomOptions other) const {
        return LoomOptions(rawValue ^ other.rawValue);
    }
    constexpr LoomOptions subtracting(LoomOptions other) const {
        return LoomOptions(rawValue & ~other.rawValue);
    }
    constexpr bool operator==(const LoomOptions&) const = default;

    // No option (CMARK_OPT_DEFAULT).
    static const LoomOptions defaultOptions;
    // Source positions as attributes (CMARK_OPT_SOURCEPOS).
    static const LoomOptions sourcePosition;
    // Soft breaks rendered as hard breaks (CMARK_OPT_HARDBREAKS).
    static const LoomOptions hardLineBreaks;
    // CMARK_OPT_SAFE; current cmark keeps the bit but ignores it, being safe unless told otherwise.
    static const LoomOptions safe;
    // Raw HTML and dangerous URLs are kept (CMARK_OPT_UNSAFE).
    static const LoomOptions unsafe;
    // Adjacent text nodes merged (CMARK_OPT_NORMALIZE).
    static const LoomOptions normalize;
    // Invalid UTF-8 replaced by U+FFFD (CMARK_OPT_VALIDATE_UTF8).
    static const LoomOptions validateUTF8;
    // Straight quotes, dashes and ellipses made typographic (CMARK_OPT_SMART).
    static const LoomOptions smartPunctuation;
    // CMARK_OPT_SMART and CMARK_OPT_UNSAFE together.
    static const LoomOptions smartPunctuationUnsafe;
};

inline constexpr LoomOptions LoomOptions::defaultOptions{0};
inline constexpr LoomOptions LoomOptions::sourcePosition{2};
inline constexpr LoomOptions LoomOptions::hardLineBreaks{4};
inline constexpr LoomOptions LoomOptions::safe{8};
inline constexpr LoomOptions LoomOptions::unsafe{131072};
inline constexpr LoomOptions LoomOptions::normalize{256};
inline constexpr LoomOptions LoomOptions::validateUTF8{512};
inline constexpr LoomOptions LoomOptions::smartPunctuation{1024};
inline constexpr LoomOptions LoomOptions::smartPunctuationUnsafe{132096};

}  // namespace loom
