#pragma once

#include <optional>
#include <vector>

#include "Platform/Text/Font.h"

namespace damask {

// ----- Feature settings
//
// A typographic feature request is a list of (type, selector) pairs numbered as
// in the platform's font feature registry. Lists keep their order; duplicates stay.

using FontFeatureSetting = platform::FontFeatureSetting;

// The feature types the library names.
enum class FeatureTypeIdentifier : int {
    allTypographicFeatures = 0,
    ligatures = 1,
    numberSpacing = 6,
    verticalPosition = 10,
    contextualFractionalForms = 11,
    ornaments = 16,
    stylisticVariants = 18,
    numberCase = 21,
    textSpacing = 22,
    caseSensitiveLayout = 33,
    stylisticAlternates = 35,
    contextualAlternates = 36,
    lowerCase = 37,
    upperCase = 38,
    special = 128,
};

// The named type for `rawValue`, or nothing when the library names none.
std::optional<FeatureTypeIdentifier> featureTypeIdentifier(int rawValue);

// ----- Enumerated features

enum class NumberCase { upper, lower };
enum class NumberSpacing { monospaced, proportional };
enum class Fractions { disabled, diagonal, vertical };
enum class VerticalPosition { normal, superscript, subscript, ordinals, scientificInferiors };
enum class SmallCaps { disabled, fromUppercase, fromLowercase };

// The settings each value requests, in order.
std::vector<FontFeatureSetting> fontFeatureSettings(NumberCase value);
std::vector<FontFeatureSetting> fontFeatureSettings(NumberSpacing value);
std::vector<FontFeatureSetting> fontFeatureSettings(Fractions value);
std::vector<FontFeatureSetting> fontFeatureSettings(VerticalPosition value);
std::vector<FontFeatureSetting> fontFeatureSettings(SmallCaps value);

// The feature types each value touches (what a font must offer to honour it).
std::vector<int> mappedTypeIdentifiers(NumberCase value);
std::vector<int> mappedTypeIdentifiers(NumberSpacing value);
std::vector<int> mappedTypeIdentifiers(Fractions value);
std::vector<int> mappedTypeIdentifiers(VerticalPosition value);
std::vector<int> mappedTypeIdentifiers(SmallCaps value);

}  // namespace damask
