/*
 * Reads which OpenType layout features a font offers and describes them in the platform's feature
 * numbering. openTypeFeatureTags wraps the font's tables in a HarfBuzz face and collects the
 * feature tags of its GSUB and GPOS tables. fontFeaturesForOpenTypeTags looks those tags up in a
 * fixed mapping table, groups them by registry type and builds each type's selectors according to
 * whether the type is exclusive. fontFeatures chains the two. supportsFontFeature and the
 * font-based listing build on fontFeatures, so each of them rebuilds the HarfBuzz face on every
 * call.
 */
#include "Damask/FontInspector.h"

#include <hb-ot.h>
#include <hb.h>

#include <QByteArray>
#include <QRawFont>
#include <algorithm>
#include <map>
#include <set>

namespace damask {

namespace {

// How one OpenType feature appears in the platform's numbering: its type, the
// selector that turns it on and, for switch-like types, the one that turns it off.
struct TagMapping {
    // Four-letter OpenType feature tag, compared as text against the tags read from the font.
    const char* tag;
    int type;
    // Shown as the selector name; switch-like types also get a second selector named with " Off"
    // appended.
    const char* selectorName;
    int onSelector;
    int offSelector;  // -1 for types whose selectors exclude each other
    // Chooses which of the on/off pair is marked default: true marks the on selector, false the
    // off one. Exclusive types ignore it.
    bool onByDefault;
};

// Display data for one registry type. Every type used in tagMappings needs an entry here, because
// fontFeaturesForOpenTypeTags looks it up with at(), which throws std::out_of_range for a missing
// key.
struct TypeInfo {
    const char* name;
    // Exclusive types list one selector per tag, plus the none selector if there is one;
    // switch-like types list an on and an off selector per tag.
    bool exclusive;
    // The selector that means "none of these" in exclusive types, or -1.
    int defaultSelector;
    const char* defaultSelectorName;
};

// Built once on first call through static initialization and kept for the process; its order sets
// the selector order within switch-like types.
const std::vector<TagMapping>& tagMappings() {
    static const std::vector<TagMapping> mappings = [] {
        std::vector<TagMapping> list = {
            {"rlig", 1, "Required Ligatures", 0, 1, true},
            {"liga", 1, "Common Ligatures", 2, 3, true},
            {"dlig", 1, "Rare Ligatures", 4, 5, false},
            {"clig", 1, "Contextual Ligatures", 18, 19, true},
            {"hlig", 1, "Historical Ligatures", 20, 21, false},
            {"tnum", 6, "Monospaced Numbers", 0, -1, false},
            {"pnum", 6, "Proportional Numbers", 1, -1, false},
            {"sups", 10, "Superiors", 1, -1, false},
            {"subs", 10, "Inferiors", 2, -1, false},
            {"ordn", 10, "Ordinals", 3, -1, false},
            {"sinf", 10, "Scientific Inferiors", 4, -1, false},
            {"afrc", 11, "Vertical Fractions", 1, -1, false},
            {"frac", 11, "Diagonal Fractions", 2, -1, false},
            {"zero", 14, "Slashed Zero", 4, 5, false},
            {"ornm", 16, "Dingbats", 1, -1, false},
            {"onum", 21, "Lower Case Numbers", 0, -1, false},
            {"lnum", 21, "Upper Case Numbers", 1, -1, false},
            {"case", 33, "Case-Sensitive Layout", 0, 1, false},
            {"cpsp", 33, "Case-Sensitive Spacing", 2, 3, false},
            {"calt", 36, "Contextual Alternates", 0, 1, true},
            {"swsh", 36, "Swash Alternates", 2, 3, false},
            {"cswh", 36, "Contextual Swash Alternates", 4, 5, false},
            {"smcp", 37, "Small Capitals", 1, -1, false},
            {"pcap", 37, "Petite Capitals", 2, -1, false},
            {"c2sc", 38, "Small Capitals", 1, -1, false},
            {"c2pc", 38, "Petite Capitals", 2, -1, false},
        };
        // The twenty stylistic sets all map to type 35, with set n getting selectors 2n (on) and
        // 2n+1 (off): ss01 gets 2 and 3, and ss20 gets 40 and 41.
        static const char* const kSetTags[] = {"ss01", "ss02", "ss03", "ss04", "ss05", "ss06", "ss07",
                                               "ss08", "ss09", "ss10", "ss11", "ss12", "ss13", "ss14",
                                               "ss15", "ss16", "ss17", "ss18", "ss19", "ss20"};
        static const char* const kSetNames[] = {
            "Stylistic Set 1",  "Stylistic Set 2",  "Stylistic Set 3",  "Stylistic Set 4",
            "Stylistic Set 5",  "Stylistic Set 6",  "Stylistic Set 7",  "Stylistic Set 8",
            "Stylistic Set 9",  "Stylistic Set 10", "Stylistic Set 11", "Stylistic Set 12",
            "Stylistic Set 13", "Stylistic Set 14", "Stylistic Set 15", "Stylistic Set 16",
            "Stylistic Set 17", "Stylistic Set 18", "Stylistic Set 19", "Stylistic Set 20"};
        for (int n = 1; n <= 20; ++n) {
            list.push_back({kSetTags[n - 1], 35, kSetNames[n - 1], 2 * n, 2 * n + 1, false});
        }
        return list;
    }();
    return mappings;
}

const std::map<int, TypeInfo>& typeInfos() {
    static const std::map<int, TypeInfo> infos = {
        {1, {"Ligatures", false, -1, nullptr}},
        {6, {"Number Spacing", true, -1, nullptr}},
        {10, {"Vertical Position", true, 0, "Normal Vertical Position"}},
        {11, {"Fractions", true, 0, "No Fractions"}},
        {14, {"Typographic Extras", false, -1, nullptr}},
        {16, {"Ornaments", true, 0, "No Ornaments"}},
        {21, {"Number Case", true, -1, nullptr}},
        {33, {"Case-Sensitive Layout", false, -1, nullptr}},
        {35, {"Stylistic Alternates", false, -1, nullptr}},
        {36, {"Contextual Alternates", false, -1, nullptr}},
        {37, {"Lower Case", true, 0, "Default Lower Case"}},
        {38, {"Upper Case", true, 0, "Default Upper Case"}},
    };
    return infos;
}

// HarfBuzz table callback. userData is the QRawFont given to hb_face_create_for_tables, so that
// font must outlive the face. A missing or empty table yields no blob; otherwise
// HB_MEMORY_MODE_DUPLICATE copies the bytes, which lets the local QByteArray go away on return.
hb_blob_t* referenceTable(hb_face_t*, hb_tag_t tag, void* userData) {
    const auto* font = static_cast<const QRawFont*>(userData);
    char name[4];
    hb_tag_to_string(tag, name);
    const QByteArray table = font->fontTable(name);
    if (table.isEmpty()) {
        return nullptr;
    }
    return hb_blob_create(table.constData(), static_cast<unsigned>(table.size()), HB_MEMORY_MODE_DUPLICATE,
                          nullptr, nullptr);
}

// Gives the distinct feature tags of both layout tables in std::set order; a font Qt cannot load
// as a raw font gives an empty list.
std::vector<QString> openTypeFeatureTags(const platform::Font& font) {
    QRawFont raw = QRawFont::fromFont(font.toQFont());
    std::set<QString> tags;
    if (!raw.isValid()) {
        return {};
    }
    // Passing &raw works only because raw lives until hb_face_destroy below.
    hb_face_t* face = hb_face_create_for_tables(referenceTable, &raw, nullptr);
    for (const hb_tag_t table : {HB_OT_TAG_GSUB, HB_OT_TAG_GPOS}) {
        unsigned start = 0;
        // Tags are fetched in pages of 64: count goes in as the capacity, comes back as the number
        // written, and total is the full count. With 100 tags, the first call writes 64 (start 64)
        // and the second writes 36 (start 100), which ends the loop.
        hb_tag_t batch[64];
        for (;;) {
            unsigned count = 64;
            const unsigned total = hb_ot_layout_table_get_feature_tags(face, table, start, &count, batch);
            for (unsigned i = 0; i < count; ++i) {
                char name[5] = {};
                hb_tag_to_string(batch[i], name);
                // A tag found in both GSUB and GPOS is kept once by the set.
                tags.insert(QString::fromLatin1(name, 4));
            }
            start += count;
            // Stopping on a zero count as well ends the loop if a page returns nothing before
            // start reaches total.
            if (count == 0 || start >= total) {
                break;
            }
        }
    }
    hb_face_destroy(face);
    return {tags.begin(), tags.end()};
}

}  // namespace

// Example: tags liga, tnum and pnum give type 1 with Common Ligatures (2, default) and Common
// Ligatures Off (3), then type 6 with Monospaced Numbers (0, default) and Proportional Numbers
// (1).
std::vector<FontFeatureInfo> fontFeaturesForOpenTypeTags(const std::vector<QString>& tags) {
    // Being a std::map, this yields features in ascending type order. Within a type, mappings keep
    // tagMappings order, and a tag repeated in tags counts once because the loop runs over the
    // mappings.
    std::map<int, std::vector<const TagMapping*>> byType;
    for (const TagMapping& mapping : tagMappings()) {
        if (std::find(tags.begin(), tags.end(), QLatin1String(mapping.tag)) != tags.end()) {
            byType[mapping.type].push_back(&mapping);
        }
    }
    std::vector<FontFeatureInfo> features;
    for (const auto& [type, mappings] : byType) {
        const TypeInfo& info = typeInfos().at(type);
        FontFeatureInfo feature;
        feature.name = QString::fromLatin1(info.name);
        feature.typeIdentifier = type;
        feature.exclusive = info.exclusive;
        // Exclusive types put the none selector first when the type has one, then the on selectors
        // in ascending number: type 10 with sups and subs gives Normal Vertical Position (0,
        // default), Superiors (1) and Inferiors (2).
        if (info.exclusive) {
            if (info.defaultSelector >= 0) {
                feature.selectors.push_back(
                    {QString::fromLatin1(info.defaultSelectorName), info.defaultSelector, true});
            }
            std::vector<const TagMapping*> ordered = mappings;
            std::sort(ordered.begin(), ordered.end(),
                      [](const TagMapping* a, const TagMapping* b) { return a->onSelector < b->onSelector; });
            for (const TagMapping* mapping : ordered) {
                feature.selectors.push_back(
                    {QString::fromLatin1(mapping->selectorName), mapping->onSelector, false});
            }
            // Without a "none" selector the first one stands for the font's default.
            if (info.defaultSelector < 0 && !feature.selectors.empty()) {
                feature.selectors.front().isDefault = true;
            }
        } else {
            // Each tag of a switch-like type gives an on/off pair, and exactly one of the two is
            // default according to onByDefault: dlig gives Rare Ligatures (4) and Rare Ligatures
            // Off (5, default).
            for (const TagMapping* mapping : mappings) {
                const QString name = QString::fromLatin1(mapping->selectorName);
                feature.selectors.push_back({name, mapping->onSelector, mapping->onByDefault});
                feature.selectors.push_back(
                    {name + QStringLiteral(" Off"), mapping->offSelector, !mapping->onByDefault});
            }
        }
        features.push_back(std::move(feature));
    }
    return features;
}

// Reads the font's tables afresh each time; nothing is kept between calls.
std::vector<FontFeatureInfo> fontFeatures(const platform::Font& font) {
    return fontFeaturesForOpenTypeTags(openTypeFeatureTags(font));
}

// Returns true at the first of the font's features whose type is among the wanted ones; features
// without a type identifier are skipped. The font's features are all read before the search
// starts.
bool supportsFontFeature(const platform::Font& font, const MappableFeature& feature) {
    const std::vector<int> wanted = mappedTypeIdentifiers(feature);
    for (const FontFeatureInfo& info : fontFeatures(font)) {
        if (info.typeIdentifier &&
            std::find(wanted.begin(), wanted.end(), *info.typeIdentifier) != wanted.end()) {
            return true;
        }
    }
    return false;
}

// Blocks are separated by a blank line. With identifiers, a block reads "Ligatures - feature type
// identifier: 1", then "    Exclusive: false", then "    Selectors:" and one "    * " line per
// selector, ending in " (default)" for a default one. A feature with no selectors has no Selectors
// line.
QString fontFeatureListing(const QString& fontName, const std::vector<FontFeatureInfo>& features,
                           bool includeIdentifiers) {
    QString listing = QStringLiteral("Available font features of ") + fontName;
    for (const FontFeatureInfo& feature : features) {
        listing += QStringLiteral("\n\n");
        listing += feature.name.value_or(QStringLiteral("[unknown feature]"));
        if (includeIdentifiers) {
            listing += QStringLiteral(" - feature type identifier: ");
            listing += feature.typeIdentifier ? QString::number(*feature.typeIdentifier)
                                              : QStringLiteral("[unknown feature identifier]");
        }
        listing += QStringLiteral("\n    Exclusive: ");
        listing += feature.exclusive ? QStringLiteral("true") : QStringLiteral("false");
        if (!feature.selectors.empty()) {
            listing += QStringLiteral("\n    Selectors:");
            for (const FontFeatureSelectorInfo& selector : feature.selectors) {
                listing += QStringLiteral("\n    * ");
                listing += selector.name.value_or(QStringLiteral("[unknown selector]"));
                if (includeIdentifiers) {
                    listing += QStringLiteral(" - selector: ");
                    listing += selector.identifier ? QString::number(*selector.identifier)
                                                   : QStringLiteral("[unknownSelectorIdentifier]");
                }
                if (selector.isDefault) {
                    listing += QStringLiteral(" (default)");
                }
            }
        }
    }
    return listing;
}

// Uses the font's own name in the heading line.
QString fontFeatureListing(const platform::Font& font, bool includeIdentifiers) {
    return fontFeatureListing(font.fontName(), fontFeatures(font), includeIdentifiers);
}

}  // namespace damask
