/*
 * Dispatches feature queries over the variant of feature kinds. Enum kinds go to the free
 * functions of FontFeatures, the alternates classes to their member functions, and a foreign
 * provider to its virtual fontFeatureSettings. applyingFontFeatures gathers the settings of every
 * provider in order and appends them to a copy of the font's descriptor.
 */
#include "Damask/FeatureProvider.h"

#include <QtGlobal>
#include <utility>

namespace damask {

FeatureProvider::FeatureProvider(std::shared_ptr<const FontFeatureProvider> provider)
    : value_(std::move(provider)) {
    // Checked here so the visit below can call through the pointer without a test; qFatal ends the
    // program.
    if (!std::get<std::shared_ptr<const FontFeatureProvider>>(value_)) {
        qFatal("A font feature provider must not be null");
    }
}

std::vector<FontFeatureSetting> FeatureProvider::fontFeatureSettings() const {
    return std::visit(
        [](const auto& value) -> std::vector<FontFeatureSetting> {
            using T = std::decay_t<decltype(value)>;
            // The pointer case is tested first since it is neither an enum nor a class with the
            // member function.
            if constexpr (std::is_same_v<T, std::shared_ptr<const FontFeatureProvider>>) {
                return value->fontFeatureSettings();
            } else if constexpr (std::is_enum_v<T>) {
                // The call is qualified so that the free overload for the enum is chosen rather
                // than this member function.
                return damask::fontFeatureSettings(value);
            } else {
                return value.fontFeatureSettings();
            }
        },
        value_);
}

std::vector<int> mappedTypeIdentifiers(const MappableFeature& feature) {
    return std::visit(
        [](const auto& value) -> std::vector<int> {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_enum_v<T>) {
                return damask::mappedTypeIdentifiers(value);
            } else {
                return value.mappedTypeIdentifiers();
            }
        },
        feature);
}

platform::Font applyingFontFeatures(const platform::Font& font,
                                    const std::vector<FeatureProvider>& providers) {
    std::vector<FontFeatureSetting> added;
    for (const FeatureProvider& provider : providers) {
        const auto settings = provider.fontFeatureSettings();
        added.insert(added.end(), settings.begin(), settings.end());
    }
    // When nothing is added, the font itself is returned and no new font is built.
    if (added.empty()) {
        return font;
    }
    platform::FontDescriptor descriptor = font.fontDescriptor();
    descriptor.featureSettings.insert(descriptor.featureSettings.end(), added.begin(), added.end());
    // The point size carries over; only the descriptor is extended.
    return platform::Font(std::move(descriptor), font.pointSize());
}

}  // namespace damask
