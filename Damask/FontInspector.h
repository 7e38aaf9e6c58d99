#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "Damask/FeatureProvider.h"
#include "Platform/Text/Font.h"

namespace damask {

// ----- Inspecting the features a font offers
//
// A font's features are read from its OpenType layout tables (through
// HarfBuzz) and described in the platform's feature numbering: each OpenType
// feature the library knows becomes a selector of the registry type it belongs
// to. Features the library has no number for are not listed.

// One selector of a feature type as a font offers it.
struct FontFeatureSelectorInfo {
    std::optional<QString> name;
    std::optional<int> identifier;
    bool isDefault = false;
};

// One feature type as a font offers it.
struct FontFeatureInfo {
    std::optional<QString> name;
    std::optional<int> typeIdentifier;
    bool exclusive = false;
    std::vector<FontFeatureSelectorInfo> selectors;
};

// The features of `font`'s real font file (the one its families resolve to on
// this system), ordered by type identifier; empty when the font has no layout tables.
std::vector<FontFeatureInfo> fontFeatures(const platform::Font& font);

// The features that OpenType feature tags (such as "smcp") amount to, ordered
// by type identifier; tags the library has no number for are skipped.
std::vector<FontFeatureInfo> fontFeaturesForOpenTypeTags(const std::vector<QString>& tags);

// True when `font` offers at least one of the feature types `feature` touches.
bool supportsFontFeature(const platform::Font& font, const MappableFeature& feature);

// A readable listing of `font`'s features: a heading line, then one block per
// feature type with its selectors; identifiers are shown when asked for.
QString fontFeatureListing(const platform::Font& font, bool includeIdentifiers);

// The listing text for features already read (what the font-reading form uses).
QString fontFeatureListing(const QString& fontName, const std::vector<FontFeatureInfo>& features,
                           bool includeIdentifiers);

}  // namespace damask
