#pragma once

#include <array>
#include <optional>
#include <vector>

#include "Damask/FontFeatures.h"

namespace damask {

// Contextual and swash alternates: three switches, each on, off or unset. An
// unset switch requests nothing.
class ContextualAlternates {
public:
    // Every switch unset.
    ContextualAlternates() = default;

    // A value with only the named switch set.
    static ContextualAlternates contextualAlternates(bool on);
    static ContextualAlternates swashAlternates(bool on);
    static ContextualAlternates contextualSwashAlternates(bool on);

    std::optional<bool> contextualAlternates() const { return contextual_; }
    std::optional<bool> swashAlternates() const { return swash_; }
    std::optional<bool> contextualSwashAlternates() const { return contextualSwash_; }

    // Every switch that `other` sets replaces this value's; unset ones keep it.
    void combine(const ContextualAlternates& other);
    ContextualAlternates combining(const ContextualAlternates& other) const;

    // Type 36; one setting per set switch, in switch order.
    std::vector<FontFeatureSetting> fontFeatureSettings() const;
    std::vector<int> mappedTypeIdentifiers() const;

    bool operator==(const ContextualAlternates&) const = default;

private:
    std::optional<bool> contextual_;
    std::optional<bool> swash_;
    std::optional<bool> contextualSwash_;
};

// Stylistic alternate sets one to twenty, each on, off or unset.
class StylisticAlternates {
public:
    static constexpr int kSwitchCount = 20;

    // Every switch unset.
    StylisticAlternates() = default;

    // A value with only switch `number` (1 to 20) set; other numbers give the unset value.
    static StylisticAlternates withSwitch(int number, bool on);
    static StylisticAlternates one(bool on) { return withSwitch(1, on); }
    static StylisticAlternates two(bool on) { return withSwitch(2, on); }
    static StylisticAlternates three(bool on) { return withSwitch(3, on); }
    static StylisticAlternates four(bool on) { return withSwitch(4, on); }
    static StylisticAlternates five(bool on) { return withSwitch(5, on); }
    static StylisticAlternates six(bool on) { return withSwitch(6, on); }
    static StylisticAlternates seven(bool on) { return withSwitch(7, on); }
    static StylisticAlternates eight(bool on) { return withSwitch(8, on); }
    static StylisticAlternates nine(bool on) { return withSwitch(9, on); }
    static StylisticAlternates ten(bool on) { return withSwitch(10, on); }
    static StylisticAlternates eleven(bool on) { return withSwitch(11, on); }
    static StylisticAlternates twelve(bool on) { return withSwitch(12, on); }
    static StylisticAlternates thirteen(bool on) { return withSwitch(13, on); }
    static StylisticAlternates fourteen(bool on) { return withSwitch(14, on); }
    static StylisticAlternates fifteen(bool on) { return withSwitch(15, on); }
    static StylisticAlternates sixteen(bool on) { return withSwitch(16, on); }
    static StylisticAlternates seventeen(bool on) { return withSwitch(17, on); }
    static StylisticAlternates eighteen(bool on) { return withSwitch(18, on); }
    static StylisticAlternates nineteen(bool on) { return withSwitch(19, on); }
    static StylisticAlternates twenty(bool on) { return withSwitch(20, on); }

    // Switch `number` (1 to 20); unset for other numbers.
    std::optional<bool> switchAt(int number) const;

    void combine(const StylisticAlternates& other);
    StylisticAlternates combining(const StylisticAlternates& other) const;

    // Type 35; switch N on gives selector 2N, off gives 2N + 1, in switch order.
    std::vector<FontFeatureSetting> fontFeatureSettings() const;
    std::vector<int> mappedTypeIdentifiers() const;

    bool operator==(const StylisticAlternates&) const = default;

private:
    std::array<std::optional<bool>, kSwitchCount> switches_{};
};

}  // namespace damask
