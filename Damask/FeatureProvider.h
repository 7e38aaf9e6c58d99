#pragma once

#include <memory>
#include <variant>
#include <vector>

#include "Damask/Alternates.h"
#include "Damask/FontFeatures.h"
#include "Platform/Text/Font.h"

namespace damask {

// A source of feature settings of a kind the library does not know; a style
// can hold such providers next to the library's own ones.
class FontFeatureProvider {
public:
    virtual ~FontFeatureProvider() = default;
    virtual std::vector<FontFeatureSetting> fontFeatureSettings() const = 0;
};

// Any feature provider, held as a value. Two providers of the library's own
// kinds compare by value; two foreign providers compare by identity.
class FeatureProvider {
public:
    using Value =
        std::variant<NumberCase, NumberSpacing, Fractions, VerticalPosition, SmallCaps, ContextualAlternates,
                     StylisticAlternates, std::shared_ptr<const FontFeatureProvider>>;

    FeatureProvider(NumberCase value) : value_(value) {}
    FeatureProvider(NumberSpacing value) : value_(value) {}
    FeatureProvider(Fractions value) : value_(value) {}
    FeatureProvider(VerticalPosition value) : value_(value) {}
    FeatureProvider(SmallCaps value) : value_(value) {}
    FeatureProvider(ContextualAlternates value) : value_(value) {}
    FeatureProvider(StylisticAlternates value) : value_(value) {}
    // A foreign provider; null is a programmer error.
    FeatureProvider(std::shared_ptr<const FontFeatureProvider> provider);

    std::vector<FontFeatureSetting> fontFeatureSettings() const;
    const Value& value() const { return value_; }

    bool operator==(const FeatureProvider&) const = default;

private:
    Value value_;
};

// A feature whose support a font can be asked about: one of the library's own kinds.
using MappableFeature = std::variant<NumberCase, NumberSpacing, Fractions, VerticalPosition, SmallCaps,
                                     ContextualAlternates, StylisticAlternates>;

// The feature types `feature` touches.
std::vector<int> mappedTypeIdentifiers(const MappableFeature& feature);

// `font` with the settings of every provider, in order, added after the
// settings its descriptor already carries; every other descriptor entry stays.
// When the providers yield no settings at all, `font` is returned unchanged.
platform::Font applyingFontFeatures(const platform::Font& font,
                                    const std::vector<FeatureProvider>& providers);

}  // namespace damask
