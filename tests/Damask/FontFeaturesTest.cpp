/*
 * Checks the font-feature layer: how each feature provider turns into a list of (type, selector)
 * settings, how switch-based alternates combine, how emphasis bits become font traits, how raw
 * integers convert to enumerations, how settings are appended to a font, and how a font's features
 * are listed as text. Most tests compare values from pure functions. The last test reads an
 * installed font, so it depends on the fonts present on the machine.
 */
#include <gtest/gtest.h>

#include "Damask/Emphasis.h"
#include "Damask/FeatureProvider.h"
#include "Damask/FontInspector.h"

namespace damask {
namespace {

using Settings = std::vector<FontFeatureSetting>;

TEST(FontFeatures, EnumeratedFeaturesGiveTheirSettings) {
    struct Case {
        FeatureProvider provider;
        Settings settings;
        std::vector<int> mapped;
    };
    // Each case pairs a provider with the settings it must produce and the type identifiers its
    // mappable form reports. SmallCaps::disabled is the only case with two settings, and its
    // identifiers come in the order 38, 37 while its settings list 37 first.
    const Case cases[] = {
        {NumberCase::upper, {{21, 1}}, {21}},
        {NumberCase::lower, {{21, 0}}, {21}},
        {NumberSpacing::monospaced, {{6, 0}}, {6}},
        {NumberSpacing::proportional, {{6, 1}}, {6}},
        {Fractions::disabled, {{11, 0}}, {11}},
        {Fractions::diagonal, {{11, 2}}, {11}},
        {Fractions::vertical, {{11, 1}}, {11}},
        {VerticalPosition::normal, {{10, 0}}, {10}},
        {VerticalPosition::superscript, {{10, 1}}, {10}},
        {VerticalPosition::subscript, {{10, 2}}, {10}},
        {VerticalPosition::ordinals, {{10, 3}}, {10}},
        {VerticalPosition::scientificInferiors, {{10, 4}}, {10}},
        {SmallCaps::disabled, {{37, 0}, {38, 0}}, {38, 37}},
        {SmallCaps::fromUppercase, {{38, 1}}, {38}},
        {SmallCaps::fromLowercase, {{37, 1}}, {37}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.provider.fontFeatureSettings(), c.settings);
        std::visit(
            [&](const auto& value) {
                using T = std::decay_t<decltype(value)>;
                // A provider can also hold a foreign FontFeatureProvider, which has no
                // MappableFeature form, so that alternative is skipped.
                if constexpr (!std::is_same_v<T, std::shared_ptr<const FontFeatureProvider>>) {
                    EXPECT_EQ(mappedTypeIdentifiers(MappableFeature(value)), c.mapped);
                }
            },
            c.provider.value());
    }
}

TEST(FontFeatures, ContextualAlternatesListOneSettingPerSetSwitch) {
    // With no switch set there are no settings at all, not a list of switches that are off.
    EXPECT_EQ(ContextualAlternates().fontFeatureSettings(), Settings{});
    EXPECT_EQ(ContextualAlternates::swashAlternates(false).fontFeatureSettings(), (Settings{{36, 3}}));
    const ContextualAlternates all = ContextualAlternates::contextualSwashAlternates(true)
                                         .combining(ContextualAlternates::contextualAlternates(true))
                                         .combining(ContextualAlternates::swashAlternates(true));
    // Three switches set on give three settings with ascending selectors 0, 2 and 4, but only one
    // mapped identifier, 36.
    EXPECT_EQ(all.fontFeatureSettings(), (Settings{{36, 0}, {36, 2}, {36, 4}}));
    EXPECT_EQ(all.mappedTypeIdentifiers(), std::vector<int>{36});
}

TEST(FontFeatures, StylisticAlternatesUseTwoSelectorsPerSwitch) {
    // Switch n uses selector 2n when on and 2n+1 when off: one off gives 3, two on gives 4, and
    // twenty gives 40 or 41. Settings come out ordered by switch number, so one's 3 precedes two's
    // 4 even though two was given first.
    const StylisticAlternates pair =
        StylisticAlternates::two(true).combining(StylisticAlternates::one(false));
    EXPECT_EQ(pair.fontFeatureSettings(), (Settings{{35, 3}, {35, 4}}));
    EXPECT_EQ(StylisticAlternates::twenty(true).fontFeatureSettings(), (Settings{{35, 40}}));
    EXPECT_EQ(StylisticAlternates::twenty(false).fontFeatureSettings(), (Settings{{35, 41}}));
    EXPECT_EQ(StylisticAlternates::one(true).fontFeatureSettings(), (Settings{{35, 2}}));
}

TEST(FontFeatures, CombiningKeepsUnsetSwitches) {
    StylisticAlternates value = StylisticAlternates::one(false).combining(StylisticAlternates::two(true));
    // Where both sides set a switch, the later value wins: switch 1 goes from off to on. Switch 2
    // keeps the on it got from combining, and switch 3, never set, stays empty.
    value.combine(StylisticAlternates::one(true));
    EXPECT_EQ(value.switchAt(1), true);
    EXPECT_EQ(value.switchAt(2), true);
    EXPECT_EQ(value.switchAt(3), std::nullopt);
}

TEST(FontFeatures, EmphasisAddsOneTraitPerLowBit) {
    struct Case {
        int raw;
        std::uint32_t traits;
    };
    // The two lowest bits pass through unchanged, and 0x3 gives both of them. Each higher bit up
    // to 0x80 maps to one other trait bit. 0x100 lies past the table and adds nothing, as does 0.
    for (const Case& c :
         {Case{0x1, 0x1}, Case{0x2, 0x2}, Case{0x3, 0x3}, Case{0x4, 0x20}, Case{0x8, 0x40}, Case{0x10, 0x800},
          Case{0x20, 0x1000}, Case{0x40, 0x8000}, Case{0x80, 0x10000}, Case{0x100, 0x0}, Case{0x0, 0x0}}) {
        EXPECT_EQ(Emphasis{c.raw}.fontTraits(), c.traits) << c.raw;
    }
}

TEST(FontFeatures, RawValuesOutsideTheTablesGiveNothing) {
    // 128 and 37 are in the identifier table while 2 is not; for ligatures, 2 is a valid raw value
    // and 3 is not.
    EXPECT_EQ(featureTypeIdentifier(128), FeatureTypeIdentifier::special);
    EXPECT_EQ(featureTypeIdentifier(37), FeatureTypeIdentifier::lowerCase);
    EXPECT_EQ(featureTypeIdentifier(2), std::nullopt);
    EXPECT_EQ(ligaturesFromRawValue(3), std::nullopt);
    EXPECT_EQ(ligaturesFromRawValue(2), Ligatures::all);
}

TEST(FontFeatures, ApplyingNoSettingsReturnsTheFontUnchanged) {
    const platform::Font font("Menlo-Regular", 12);
    EXPECT_EQ(applyingFontFeatures(font, {}), font);
    // Providers that yield no settings leave the font equal to the original, exactly as an empty
    // list does.
    EXPECT_EQ(applyingFontFeatures(font, {ContextualAlternates(), StylisticAlternates()}), font);
}

TEST(FontFeatures, NewSettingsFollowTheOnesTheFontCarries) {
    const platform::Font font("Gill Sans", 14);
    const platform::Font once = applyingFontFeatures(font, {SmallCaps::disabled});
    // The second call's settings are appended after those the font already carries, duplicates
    // included, giving four entries. The point size, families and name are kept.
    const platform::Font twice = applyingFontFeatures(once, {Fractions::diagonal, Fractions::diagonal});
    EXPECT_EQ(twice.featureSettings(), (Settings{{37, 0}, {38, 0}, {11, 2}, {11, 2}}));
    EXPECT_EQ(twice.pointSize(), 14);
    EXPECT_EQ(twice.families(), font.families());
    EXPECT_EQ(twice.fontName(), font.fontName());
}

// A provider from outside the enumerations that always returns one fixed setting.
class FixedSettings : public FontFeatureProvider {
public:
    std::vector<FontFeatureSetting> fontFeatureSettings() const override { return {{1, 4}}; }
};

TEST(FontFeatures, ForeignProvidersContributeTheirSettings) {
    const platform::Font font("Menlo-Regular", 12);
    const FeatureProvider foreign(std::make_shared<const FixedSettings>());
    // Settings follow the order of the provider list, so the foreign provider's setting comes
    // first.
    EXPECT_EQ(applyingFontFeatures(font, {foreign, NumberCase::lower}).featureSettings(),
              (Settings{{1, 4}, {21, 0}}));
}

TEST(FontInspector, ListingOfAFontWithoutFeaturesIsTheHeadingAlone) {
    // With no features the listing is the heading line alone, with no trailing blank line.
    EXPECT_EQ(fontFeatureListing(QStringLiteral("Plain-Regular"), {}, true),
              QStringLiteral("Available font features of Plain-Regular"));
}

TEST(FontInspector, ListingShowsNamesIdentifiersAndDefaults) {
    // Three tags give two features, so one tag produces no entry. Ligatures come before lower case
    // in the result, although "smcp" was given first.
    const std::vector<FontFeatureInfo> features = fontFeaturesForOpenTypeTags({"smcp", "liga", "kern"});
    ASSERT_EQ(features.size(), 2u);
    EXPECT_EQ(fontFeatureListing(QStringLiteral("Some-Font"), features, true),
              QStringLiteral("Available font features of Some-Font\n\n"
                             "Ligatures - feature type identifier: 1\n"
                             "    Exclusive: false\n"
                             "    Selectors:\n"
                             "    * Common Ligatures - selector: 2 (default)\n"
                             "    * Common Ligatures Off - selector: 3\n\n"
                             "Lower Case - feature type identifier: 37\n"
                             "    Exclusive: true\n"
                             "    Selectors:\n"
                             "    * Default Lower Case - selector: 0 (default)\n"
                             "    * Small Capitals - selector: 1"));
    // Passing false drops the identifier and selector numbers from each line but keeps the names,
    // the exclusivity and the default marker.
    EXPECT_EQ(fontFeatureListing(QStringLiteral("Some-Font"), {features[1]}, false),
              QStringLiteral("Available font features of Some-Font\n\n"
                             "Lower Case\n"
                             "    Exclusive: true\n"
                             "    Selectors:\n"
                             "    * Default Lower Case (default)\n"
                             "    * Small Capitals"));
}

TEST(FontInspector, MissingEntriesGetPlaceholders) {
    // A default FontFeatureInfo with one default selector has no names or identifiers, so every
    // field takes its bracketed placeholder.
    FontFeatureInfo feature;
    feature.selectors.push_back({});
    EXPECT_EQ(fontFeatureListing(QStringLiteral("X"), {feature}, true),
              QStringLiteral("Available font features of X\n\n"
                             "[unknown feature] - feature type identifier: [unknown feature identifier]\n"
                             "    Exclusive: false\n"
                             "    Selectors:\n"
                             "    * [unknown selector] - selector: [unknownSelectorIdentifier]"));
}

TEST(FontInspector, ReadsTheRealFeaturesOfAnInstalledFont) {
    // Noto Sans ships small capitals, old-style figures and fractions; it stands
    // in for the title font on this system.
    const platform::Font title("Gill Sans", 14);
    // These results depend on the fonts installed, since supportsFontFeature and the listing read
    // the real features of the named font.
    EXPECT_TRUE(supportsFontFeature(title, SmallCaps::fromLowercase));
    EXPECT_TRUE(supportsFontFeature(title, NumberCase::lower));
    EXPECT_FALSE(supportsFontFeature(title, ContextualAlternates::swashAlternates(true)));
    // The monospaced face that stands in for the code font has no small capitals.
    EXPECT_FALSE(supportsFontFeature(platform::Font("Menlo-Regular", 16), SmallCaps::fromLowercase));
    const QString listing = fontFeatureListing(title, true);
    EXPECT_TRUE(listing.startsWith(QStringLiteral("Available font features of Gill Sans\n\n")));
    EXPECT_TRUE(listing.contains(QStringLiteral("Lower Case - feature type identifier: 37")));
}

}  // namespace
}  // namespace damask
