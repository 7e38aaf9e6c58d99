/*
 * Tests how a StringStyle becomes a platform attribute dictionary, and how it is layered over
 * attributes the text already has. Paragraph settings collect into one paragraph-style attribute,
 * written only when it differs from the default. Font features, emphasis and tracking are resolved
 * against the font the style ends up with. When the style is laid over existing attributes, the
 * text's values win key by key and paragraph styles merge setting by setting. Transformation lists
 * are joined. makeAttributedString applies XML rules and text transforms when it builds a styled
 * string.
 */
#include <gtest/gtest.h>

#include "Damask/AttributeKeys.h"
#include "Damask/StringStyle.h"
#include "Damask/XMLStyleRule.h"
#include "DamaskTestSupport.h"
#include "tests/support/CapturedLog.h"

namespace damask {
namespace {

// The log line expected whenever tracking is turned into a kern value but no font is available.
// Both tracking tests compare against it.
const QStringList kNoFontForTracking{QStringLiteral(
    "scrivloom.damask: Can not apply tracking to style when no font is defined, using 0 instead")};

using namespace damask::testing;
using platform::AttributeDictionary;
using platform::ParagraphStyle;
using platform::TextAlignment;

const platform::Font kMenlo("Menlo-Regular", 16);

// An empty style writes no key at all, not even a default paragraph style.
TEST(StyleAttributes, EmptyStyleGivesNoAttributes) {
    EXPECT_TRUE(StringStyle().attributeDictionary().empty());
}

// A centred alignment gives exactly one key, holding a paragraph style that is the default except
// for its alignment. Natural alignment equals the default, so no paragraph-style key is written.
TEST(StyleAttributes, ParagraphStyleOnlyWhenItDiffersFromTheDefault) {
    const AttributeDictionary centred =
        StringStyle{Part::alignment(TextAlignment::center)}.attributeDictionary();
    ASSERT_EQ(centred.size(), 1u);
    const auto* paragraph = platform::findAttributeOf<ParagraphStyle>(centred, attribute::kParagraphStyle);
    ASSERT_NE(paragraph, nullptr);
    ParagraphStyle expected;
    expected.alignment = TextAlignment::center;
    EXPECT_EQ(*paragraph, expected);

    EXPECT_TRUE(StringStyle{Part::alignment(TextAlignment::natural)}.attributeDictionary().empty());
}

// Without a colour only the style key is written and no colour key appears. With a colour, as for
// the strikethrough here, both the style key and the colour key are written.
TEST(StyleAttributes, UnderlineWithoutColourWritesOnlyTheStyle) {
    const AttributeDictionary attributes =
        StringStyle{Part::underline(platform::underline::kSingle)}.attributeDictionary();
    EXPECT_EQ(attributes, (AttributeDictionary{{attribute::kUnderlineStyle, 1}}));

    const AttributeDictionary struck =
        StringStyle{Part::strikethrough(platform::underline::kDouble, kRed)}.attributeDictionary();
    EXPECT_EQ(struck, (AttributeDictionary{{attribute::kStrikethroughStyle, platform::underline::kDouble},
                                           {attribute::kStrikethroughColor, kRed}}));
}

// Each part alone must produce exactly its listed keys and nothing else. The part's description is
// streamed into the failure message to show which case failed.
TEST(StyleAttributes, EachPropertyWritesItsOwnKey) {
    const QUrl url(QStringLiteral("https://example.org"));
    struct Case {
        Part part;
        AttributeDictionary expected;
    };
    const Case cases[] = {
        {Part::font(kMenlo), {{attribute::kFont, kMenlo}}},
        {Part::link(url), {{attribute::kLink, url}}},
        {Part::backgroundColor(kYellow), {{attribute::kBackgroundColor, kYellow}}},
        {Part::color(kGreen), {{attribute::kForegroundColor, kGreen}}},
        {Part::underline(platform::underline::kThick, kBlue),
         {{attribute::kUnderlineStyle, platform::underline::kThick}, {attribute::kUnderlineColor, kBlue}}},
        {Part::strikethrough(platform::underline::kSingle),
         {{attribute::kStrikethroughStyle, platform::underline::kSingle}}},
        {Part::baselineOffset(-2.5), {{attribute::kBaselineOffset, -2.5}}},
        {Part::tracking(Tracking::point(1.5)), {{attribute::kKern, 1.5}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StringStyle{c.part}.attributeDictionary(), c.expected)
            << c.part.description().toStdString();
    }
}

// For each paragraph part, the written paragraph style is the default with only that one setting
// changed, built by the case's setter function.
TEST(StyleAttributes, EachParagraphPropertySetsItsOwnSetting) {
    struct Case {
        Part part;
        void (*set)(ParagraphStyle&);
    };
    const Case cases[] = {
        {Part::lineSpacing(1), [](ParagraphStyle& p) { p.lineSpacing = 1; }},
        {Part::paragraphSpacingAfter(2), [](ParagraphStyle& p) { p.paragraphSpacing = 2; }},
        {Part::alignment(TextAlignment::justified),
         [](ParagraphStyle& p) { p.alignment = TextAlignment::justified; }},
        {Part::firstLineHeadIndent(3), [](ParagraphStyle& p) { p.firstLineHeadIndent = 3; }},
        {Part::headIndent(4), [](ParagraphStyle& p) { p.headIndent = 4; }},
        {Part::tailIndent(-5), [](ParagraphStyle& p) { p.tailIndent = -5; }},
        {Part::lineBreakMode(platform::LineBreakMode::byCharWrapping),
         [](ParagraphStyle& p) { p.lineBreakMode = platform::LineBreakMode::byCharWrapping; }},
        {Part::minimumLineHeight(6), [](ParagraphStyle& p) { p.minimumLineHeight = 6; }},
        {Part::maximumLineHeight(7), [](ParagraphStyle& p) { p.maximumLineHeight = 7; }},
        {Part::baseWritingDirection(platform::WritingDirection::rightToLeft),
         [](ParagraphStyle& p) { p.baseWritingDirection = platform::WritingDirection::rightToLeft; }},
        {Part::lineHeightMultiple(1.25), [](ParagraphStyle& p) { p.lineHeightMultiple = 1.25; }},
        {Part::paragraphSpacingBefore(8), [](ParagraphStyle& p) { p.paragraphSpacingBefore = 8; }},
        {Part::hyphenationFactor(0.75f), [](ParagraphStyle& p) { p.hyphenationFactor = 0.75f; }},
    };
    for (const Case& c : cases) {
        ParagraphStyle expected;
        c.set(expected);
        EXPECT_EQ(StringStyle{c.part}.attributeDictionary(),
                  (AttributeDictionary{{attribute::kParagraphStyle, expected}}))
            << c.part.description().toStdString();

        // Laid under text whose paragraph style already changed that setting, the text's value stays;
        // under a default paragraph style the style's value is taken.
        ParagraphStyle incoming;
        // These values differ from every case's value, so each setting in the result shows which
        // argument it came from.
        incoming.lineSpacing = 40;
        incoming.paragraphSpacing = 41;
        incoming.alignment = TextAlignment::left;
        incoming.firstLineHeadIndent = 42;
        incoming.headIndent = 43;
        incoming.tailIndent = 44;
        incoming.lineBreakMode = platform::LineBreakMode::byTruncatingMiddle;
        incoming.minimumLineHeight = 45;
        incoming.maximumLineHeight = 46;
        incoming.baseWritingDirection = platform::WritingDirection::leftToRight;
        incoming.lineHeightMultiple = 47;
        incoming.paragraphSpacingBefore = 48;
        incoming.hyphenationFactor = 0.125f;
        ParagraphStyle kept = incoming;
        c.set(kept);
        // mergedParagraphStyle keeps each setting its first argument changed from the default and
        // takes the rest from the second. With expected changing one setting, the result is
        // incoming with that setting overwritten. With a default first argument, the result is
        // incoming unchanged.
        EXPECT_EQ(mergedParagraphStyle(expected, incoming), kept) << c.part.description().toStdString();
        EXPECT_EQ(mergedParagraphStyle(ParagraphStyle(), incoming), incoming);
    }
}

// A string stored under the font key is left as it stands. Emphasis and the number-case feature,
// which need a real font, are dropped. Tracking still writes a kern of 0.0 and logs the no-font
// line.
TEST(StyleAttributes, NonFontUnderTheFontKeyGetsNoFeaturesOrEmphasis) {
    const StringStyle style{Part::extraAttributes({{attribute::kFont, QStringLiteral("not a font")}}),
                            Part::emphasis(Emphasis::bold()), Part::numberCase(NumberCase::upper),
                            Part::tracking(Tracking::adobe(100))};
    // The captured log turns on the info category, so the tracking message can be compared.
    const support::CapturedLog log(QStringLiteral("scrivloom.damask.info=true"));
    const AttributeDictionary attributes = style.attributeDictionary();
    EXPECT_EQ(attributes, (AttributeDictionary{{attribute::kFont, QStringLiteral("not a font")},
                                               {attribute::kKern, 0.0}}));
    EXPECT_EQ(log.lines(), kNoFontForTracking);
}

// The colour part wins over the same key placed through extraAttributes.
TEST(StyleAttributes, StylePropertiesOverrideExtraAttributes) {
    const AttributeDictionary attributes =
        StringStyle{Part::extraAttributes({{attribute::kForegroundColor, kRed}}), Part::color(kBlue)}
            .attributeDictionary();
    EXPECT_EQ(attributes, (AttributeDictionary{{attribute::kForegroundColor, kBlue}}));
}

// With no font part, emphasis starts from the font in the extra attributes. It makes that font
// bold while keeping its 16-point size and its families, and it does not make it italic.
TEST(StyleAttributes, EmphasisRebuildsTheFontFromExtraAttributes) {
    const AttributeDictionary attributes =
        StringStyle{Part::extraAttributes({{attribute::kFont, kMenlo}}), Part::emphasis(Emphasis::bold())}
            .attributeDictionary();
    const auto* font = platform::findAttributeOf<platform::Font>(attributes, attribute::kFont);
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->isBold());
    EXPECT_FALSE(font->isItalic());
    EXPECT_EQ(font->pointSize(), 16);
    EXPECT_EQ(font->families(), kMenlo.families());
}

// Every ligature setting writes a number under the ligature key. Disabled writes 0 rather than
// leaving the key out.
TEST(StyleAttributes, LigaturesAreWrittenAsNumbersEvenWhenDisabled) {
    struct Case {
        Ligatures ligatures;
        int expected;
    };
    for (const Case& c :
         {Case{Ligatures::disabled, 0}, Case{Ligatures::defaults, 1}, Case{Ligatures::all, 2}}) {
        const AttributeDictionary attributes =
            StringStyle{Part::ligatures(c.ligatures)}.attributeDictionary();
        EXPECT_EQ(attributes, (AttributeDictionary{{attribute::kLigature, c.expected}}));
    }
}

TEST(StyleAttributes, FeaturesAreGatheredInOrderOntoTheFont) {
    const StringStyle style{Part::font(kMenlo),
                            Part::smallCaps(SmallCaps::fromLowercase),
                            Part::superscript(false),
                            Part::fractions(Fractions::diagonal),
                            Part::numberSpacing(NumberSpacing::monospaced),
                            Part::numberCase(NumberCase::upper),
                            Part::fontFeature(StylisticAlternates::three(true)),
                            Part::contextualAlternates(ContextualAlternates::swashAlternates(false)),
                            Part::stylisticAlternates(StylisticAlternates::one(false))};
    const AttributeDictionary attributes = style.attributeDictionary();
    const auto* font = platform::findAttributeOf<platform::Font>(attributes, attribute::kFont);
    ASSERT_NE(font, nullptr);
    // Compared as an ordered vector, so gathering the same settings in another order would fail.
    const std::vector<FontFeatureSetting> expected = {
        {35, 6}, {21, 1}, {6, 0}, {11, 2}, {10, 0}, {37, 1}, {35, 3}, {36, 3},
    };
    EXPECT_EQ(font->featureSettings(), expected);
}

TEST(StyleAttributes, SuperscriptFalseAsksForTheNormalPosition) {
    const StringStyle style{Part::font(kMenlo), Part::superscript(false)};
    const AttributeDictionary attributes = style.attributeDictionary();
    const auto* font = platform::findAttributeOf<platform::Font>(attributes, attribute::kFont);
    ASSERT_NE(font, nullptr);
    // An explicit false still produces one feature setting rather than none, so false is not
    // treated like unset.
    EXPECT_EQ(font->featureSettings(), (std::vector<FontFeatureSetting>{{10, 0}}));
}

// With a 20-point font, adobe(100) tracking gives a kern of 2.0. Without any font the kern falls
// back to 0.0 and one log line is written.
TEST(StyleAttributes, TrackingWritesKernWithOrWithoutAFont) {
    const AttributeDictionary withFont =
        StringStyle{Part::font(platform::Font("Menlo-Regular", 20)), Part::tracking(Tracking::adobe(100))}
            .attributeDictionary();
    EXPECT_EQ(*platform::findAttribute(withFont, attribute::kKern), platform::AttributeValue(2.0));

    const support::CapturedLog log(QStringLiteral("scrivloom.damask.info=true"));
    const AttributeDictionary withoutFont =
        StringStyle{Part::tracking(Tracking::adobe(100))}.attributeDictionary();
    EXPECT_EQ(withoutFont, (AttributeDictionary{{attribute::kKern, 0.0}}));
    EXPECT_EQ(log.lines(), kNoFontForTracking);
}

// An existing foreground colour beats the style's blue. Keys the text lacks are added next to the
// text's own ones, and a null pointer behaves like passing no existing attributes.
TEST(StyleAttributes, ExistingAttributesWinWhenLayering) {
    const StringStyle blue{Part::color(kBlue)};
    const AttributeDictionary green{{attribute::kForegroundColor, kGreen}};
    EXPECT_EQ(blue.attributeDictionary(&green), green);

    const AttributeDictionary other{{attribute::kLink, QUrl("https://example.org")}};
    AttributeDictionary expected = other;
    expected.insert_or_assign(attribute::kForegroundColor, kBlue);
    EXPECT_EQ(blue.attributeDictionary(&other), expected);
    EXPECT_EQ(blue.attributeDictionary(nullptr), blue.attributeDictionary());
}

// The text's right alignment is kept over the style's centre alignment. Its line spacing is the
// default, so the style's 4 is taken.
TEST(StyleAttributes, ParagraphStylesMergeSettingBySetting) {
    ParagraphStyle existing;
    existing.alignment = TextAlignment::right;
    const AttributeDictionary text{{attribute::kParagraphStyle, existing}};
    const StringStyle style{Part::alignment(TextAlignment::center), Part::lineSpacing(4)};
    const AttributeDictionary attributes = style.attributeDictionary(&text);
    const auto* merged = platform::findAttributeOf<ParagraphStyle>(attributes, attribute::kParagraphStyle);
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->alignment, TextAlignment::right);
    EXPECT_EQ(merged->lineSpacing, 4);
}

// An existing paragraph style with default tab stops takes the incoming ones, while non-default
// existing tab stops are kept. An incoming empty list replaces default existing tab stops, so the
// result is empty.
TEST(StyleAttributes, DefaultTabStopsAreReplacedByTheStylesOnes) {
    ParagraphStyle existing;
    ParagraphStyle incoming;
    incoming.tabStops = {{TextAlignment::left, 10}};
    EXPECT_EQ(mergedParagraphStyle(existing, incoming).tabStops, incoming.tabStops);

    existing.tabStops = {{TextAlignment::right, 99}};
    EXPECT_EQ(mergedParagraphStyle(existing, incoming).tabStops, existing.tabStops);

    ParagraphStyle none;
    none.tabStops.clear();
    EXPECT_TRUE(mergedParagraphStyle(ParagraphStyle(), none).tabStops.empty());
}

// Both sides hold a transformation list, so the lists are concatenated with the style's "a" first
// and the text's "b" after it.
TEST(StyleAttributes, TransformationListsAreJoinedStyleFirst) {
    const StringStyle style{
        Part::extraAttributes({{transformationsAttribute(), platform::AttributeList{QStringLiteral("a")}}})};
    const AttributeDictionary text{
        {transformationsAttribute(), platform::AttributeList{QStringLiteral("b")}}};
    const AttributeDictionary result = style.attributeDictionary(&text);
    EXPECT_EQ(*platform::findAttribute(result, transformationsAttribute()),
              platform::AttributeValue(platform::AttributeList{QStringLiteral("a"), QStringLiteral("b")}));
}

// Returns a copy of the paragraph style stored under the key. It falls back to the default when
// the key holds another type or is missing.
TEST(StyleAttributes, MutableParagraphStyleStartsFromWhatTheAttributesHold) {
    ParagraphStyle held;
    held.headIndent = 12;
    EXPECT_EQ(mutableParagraphStyle({{attribute::kParagraphStyle, held}}), held);
    EXPECT_EQ(mutableParagraphStyle({{attribute::kParagraphStyle, QStringLiteral("not a style")}}),
              ParagraphStyle());
    EXPECT_EQ(mutableParagraphStyle({}), ParagraphStyle());
}

// The unclosed <b> does not match the rule, so the text keeps its tags as literal characters. It
// becomes one run carrying only the style's colour.
TEST(StyleAttributes, MalformedTaggedTextIsStyledAsItStands) {
    const StringStyle style{Part::color(kRed), Part::xmlRules({XMLStyleRule::style("b", StringStyle{})})};
    const platform::AttributedString result = style.makeAttributedString(QStringLiteral("a <b>c"));
    EXPECT_EQ(result.string(), QStringLiteral("a <b>c"));
    ASSERT_EQ(result.runs().size(), 1u);
    EXPECT_EQ(result.runs()[0].attributes, (AttributeDictionary{{attribute::kForegroundColor, kRed}}));
}

// A transform may change the length of a run. German uppercasing turns "straße" (6 characters)
// into "STRASSE" (7), and the custom transform doubles "ab" into "abab".
TEST(StyleAttributes, TransformReplacesEachRunEvenWhenItsLengthChanges) {
    const StringStyle upper{Part::transform(Transform::uppercaseWithLocale("de_DE"))};
    const platform::AttributedString single = upper.makeAttributedString(QStringLiteral("straße"));
    EXPECT_EQ(single.string(), QStringLiteral("STRASSE"));

    const StringStyle custom{
        Part::transform(Transform::custom([](const QString& text) { return text + text; }))};
    const platform::AttributedString doubled = custom.makeAttributedString(QStringLiteral("ab"));
    EXPECT_EQ(doubled.string(), QStringLiteral("abab"));
}

}  // namespace
}  // namespace damask
