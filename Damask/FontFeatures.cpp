/*
 * Converts the library's enum feature kinds into (type, selector) settings and lists the feature
 * types each kind touches. featureTypeIdentifier accepts only the listed raw values. Each kind
 * maps onto one type, except small caps, which spans the lower-case and upper-case types.
 */
#include "Damask/FontFeatures.h"

namespace damask {

std::optional<FeatureTypeIdentifier> featureTypeIdentifier(int rawValue) {
    // Each listed value is cast and returned, and any other int gives nothing, so no enum value
    // outside this list is produced.
    switch (rawValue) {
        case 0:
        case 1:
        case 6:
        case 10:
        case 11:
        case 16:
        case 18:
        case 21:
        case 22:
        case 33:
        case 35:
        case 36:
        case 37:
        case 38:
        case 128:
            return static_cast<FeatureTypeIdentifier>(rawValue);
        default:
            return std::nullopt;
    }
}

namespace {

constexpr int kNumberSpacingType = static_cast<int>(FeatureTypeIdentifier::numberSpacing);
constexpr int kVerticalPositionType = static_cast<int>(FeatureTypeIdentifier::verticalPosition);
constexpr int kFractionsType = static_cast<int>(FeatureTypeIdentifier::contextualFractionalForms);
constexpr int kNumberCaseType = static_cast<int>(FeatureTypeIdentifier::numberCase);
constexpr int kLowerCaseType = static_cast<int>(FeatureTypeIdentifier::lowerCase);
constexpr int kUpperCaseType = static_cast<int>(FeatureTypeIdentifier::upperCase);

}  // namespace

std::vector<FontFeatureSetting> fontFeatureSettings(NumberCase value) {
    // NumberCase::upper gives selector 1; every other value gives 0.
    return {{kNumberCaseType, value == NumberCase::upper ? 1 : 0}};
}

std::vector<FontFeatureSetting> fontFeatureSettings(NumberSpacing value) {
    // NumberSpacing::monospaced gives selector 0; every other value gives 1.
    return {{kNumberSpacingType, value == NumberSpacing::monospaced ? 0 : 1}};
}

std::vector<FontFeatureSetting> fontFeatureSettings(Fractions value) {
    // Diagonal fractions are selector 2 and vertical ones 1: the registry's
    // numbering, not the order in which the cases are declared.
    switch (value) {
        case Fractions::disabled:
            return {{kFractionsType, 0}};
        case Fractions::diagonal:
            return {{kFractionsType, 2}};
        case Fractions::vertical:
            return {{kFractionsType, 1}};
    }
    // This is reached only with a value outside the declared cases, which then adds no setting.
    return {};
}

std::vector<FontFeatureSetting> fontFeatureSettings(VerticalPosition value) {
    // The declared numbers of VerticalPosition are used directly as selectors.
    return {{kVerticalPositionType, static_cast<int>(value)}};
}

std::vector<FontFeatureSetting> fontFeatureSettings(SmallCaps value) {
    switch (value) {
        case SmallCaps::disabled:
            // Disabling turns off both types, while each enabled case sets just one type and
            // leaves the other untouched.
            return {{kLowerCaseType, 0}, {kUpperCaseType, 0}};
        case SmallCaps::fromUppercase:
            return {{kUpperCaseType, 1}};
        case SmallCaps::fromLowercase:
            return {{kLowerCaseType, 1}};
    }
    return {};
}

std::vector<int> mappedTypeIdentifiers(NumberCase) {
    return {kNumberCaseType};
}

std::vector<int> mappedTypeIdentifiers(NumberSpacing) {
    return {kNumberSpacingType};
}

std::vector<int> mappedTypeIdentifiers(Fractions) {
    return {kFractionsType};
}

std::vector<int> mappedTypeIdentifiers(VerticalPosition) {
    return {kVerticalPositionType};
}

std::vector<int> mappedTypeIdentifiers(SmallCaps value) {
    switch (value) {
        case SmallCaps::disabled:
            // The order is upper then lower, the reverse of the settings list for the disabled
            // case.
            return {kUpperCaseType, kLowerCaseType};
        case SmallCaps::fromUppercase:
            return {kUpperCaseType};
        case SmallCaps::fromLowercase:
            return {kLowerCaseType};
    }
    // A value outside the declared cases touches no type.
    return {};
}

}  // namespace damask
