/*
 * Builds contextual and stylistic alternate switch sets and turns them into font feature settings.
 * Each switch is an optional bool, and each factory sets exactly one switch. combine lets the
 * other value's set switches win, and combining does the same on a copy. fontFeatureSettings emits
 * one setting per set switch, all under a single feature type for each class.
 */
#include "Damask/Alternates.h"

namespace damask {

namespace {

constexpr int kContextualAlternatesType = static_cast<int>(FeatureTypeIdentifier::contextualAlternates);
constexpr int kStylisticAlternatesType = static_cast<int>(FeatureTypeIdentifier::stylisticAlternates);

// The last writer wins for each switch. An unset `theirs` leaves `mine` alone, so combining with a
// default value changes nothing.
void combineSwitch(std::optional<bool>& mine, const std::optional<bool>& theirs) {
    if (theirs) {
        mine = theirs;
    }
}

}  // namespace

ContextualAlternates ContextualAlternates::contextualAlternates(bool on) {
    ContextualAlternates value;
    value.contextual_ = on;
    return value;
}

ContextualAlternates ContextualAlternates::swashAlternates(bool on) {
    ContextualAlternates value;
    value.swash_ = on;
    return value;
}

ContextualAlternates ContextualAlternates::contextualSwashAlternates(bool on) {
    ContextualAlternates value;
    value.contextualSwash_ = on;
    return value;
}

void ContextualAlternates::combine(const ContextualAlternates& other) {
    combineSwitch(contextual_, other.contextual_);
    combineSwitch(swash_, other.swash_);
    combineSwitch(contextualSwash_, other.contextualSwash_);
}

ContextualAlternates ContextualAlternates::combining(const ContextualAlternates& other) const {
    ContextualAlternates copy = *this;
    copy.combine(other);
    return copy;
}

std::vector<FontFeatureSetting> ContextualAlternates::fontFeatureSettings() const {
    std::vector<FontFeatureSetting> settings;
    // This order fixes the selector pairs: contextual gets 0/1, swash 2/3 and contextual swash
    // 4/5.
    const std::optional<bool> switches[] = {contextual_, swash_, contextualSwash_};
    for (int i = 0; i < 3; ++i) {
        if (switches[i]) {
            // The selector is 2i when the switch is on and 2i + 1 when it is off. For example,
            // swash (i = 1) off gives 3.
            settings.push_back({kContextualAlternatesType, 2 * i + (*switches[i] ? 0 : 1)});
        }
    }
    return settings;
}

std::vector<int> ContextualAlternates::mappedTypeIdentifiers() const {
    return {kContextualAlternatesType};
}

StylisticAlternates StylisticAlternates::withSwitch(int number, bool on) {
    StylisticAlternates value;
    // `number` is one-based, so switches 1 to 20 land in array slots 0 to 19.
    if (number >= 1 && number <= kSwitchCount) {
        value.switches_[static_cast<std::size_t>(number - 1)] = on;
    }
    return value;
}

std::optional<bool> StylisticAlternates::switchAt(int number) const {
    if (number < 1 || number > kSwitchCount) {
        return std::nullopt;
    }
    return switches_[static_cast<std::size_t>(number - 1)];
}

void StylisticAlternates::combine(const StylisticAlternates& other) {
    // Both arrays have kSwitchCount entries, so each index pairs the same switch number.
    for (std::size_t i = 0; i < switches_.size(); ++i) {
        combineSwitch(switches_[i], other.switches_[i]);
    }
}

StylisticAlternates StylisticAlternates::combining(const StylisticAlternates& other) const {
    StylisticAlternates copy = *this;
    copy.combine(other);
    return copy;
}

std::vector<FontFeatureSetting> StylisticAlternates::fontFeatureSettings() const {
    std::vector<FontFeatureSetting> settings;
    for (int number = 1; number <= kSwitchCount; ++number) {
        if (const auto on = switches_[static_cast<std::size_t>(number - 1)]) {
            // Unlike ContextualAlternates, the base here is the one-based number. Switch 1 on
            // gives 2 and off gives 3, so selectors 0 and 1 are never produced.
            settings.push_back({kStylisticAlternatesType, 2 * number + (*on ? 0 : 1)});
        }
    }
    return settings;
}

std::vector<int> StylisticAlternates::mappedTypeIdentifiers() const {
    return {kStylisticAlternatesType};
}

}  // namespace damask
