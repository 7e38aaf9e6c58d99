/*
 * Covers the small pieces around styled strings: the table of special characters and its XML
 * rules, heading-level and tracking conversions, text transforms, tab stops laid out by a
 * fixed-width measurer, image tinting, and the debug form that replaces special characters with
 * tags. Several tests change global state, such as the case list, the locale and the shared
 * measurer. They either restore it or scope it, so later tests see the usual values.
 */
#include <gtest/gtest.h>

#include <QPainter>

#include "Damask/Composable.h"
#include "Damask/DebugString.h"
#include "Damask/HeadingLevel.h"
#include "Damask/ImageTinting.h"
#include "Damask/Special.h"
#include "Damask/Tab.h"
#include "Damask/Tracking.h"
#include "Damask/Transform.h"
#include "Damask/XMLStyleRule.h"
#include "DamaskTestSupport.h"
#include "Platform/Text/Locale.h"
#include "tests/support/CapturedLog.h"

namespace damask {
namespace {

using namespace damask::testing;
using platform::ParagraphStyle;

TEST(Special, ScalarsNamesAndDescriptions) {
    // Ordinary letters are not special. The list holds 26 cases, running from tab to the object
    // replacement character.
    EXPECT_EQ(specialFromScalar(0x41), std::nullopt);
    EXPECT_EQ(specialFromScalar(0xFFFC), Special::objectReplacementCharacter);
    EXPECT_EQ(specialFromScalar(0x2060), Special::wordJoiner);
    EXPECT_EQ(description(Special::emDash), QString(QChar(0x2014)));
    EXPECT_EQ(name(Special::emDash), QStringLiteral("emDash"));
    EXPECT_EQ(name(Special::narrowNoBreakSpace), QStringLiteral("narrowNoBreakSpace"));
    ASSERT_EQ(everyCase().size(), 26u);
    EXPECT_EQ(everyCase().front(), Special::tab);
    EXPECT_EQ(everyCase().back(), Special::objectReplacementCharacter);
}

TEST(Special, ReplacedCaseListDecidesTheTaggedNames) {
    const std::vector<Special> all = everyCase();
    // The rules are built from the current case list, so narrowing the list to emDash yields one
    // enter rule and one style rule, and tab loses its rule.
    setEveryCase({Special::emDash});
    const std::vector<XMLStyleRule> rules = specialCharacterRules();
    const StringStyle style{StringStyle::Part::xmlRules({})};
    const QString dashed = style.makeAttributedString("a<DMK:emDash/>b").string();
    const QString tabbed = style.makeAttributedString("a<DMK:tab/>b").string();
    // The full list goes back before any assertion, because a failing ASSERT returns early and
    // would leave the narrowed list for later tests.
    setEveryCase(all);
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(rules[0].kind(), XMLStyleRule::Kind::enter);
    EXPECT_EQ(rules[0].element(), QStringLiteral("DMK:emDash"));
    EXPECT_EQ(rules[1].kind(), XMLStyleRule::Kind::style);
    EXPECT_EQ(dashed, QStringLiteral("a") + QChar(0x2014) + "b");
    // Without its rule the element is an unnamed one: it vanishes.
    EXPECT_EQ(tabbed, QStringLiteral("ab"));
}

TEST(HeadingLevel, RawValuesOutsideZeroToSixGiveNothing) {
    // Zero is a valid level, meaning none; the accepted range is 0 to 6 inclusive.
    EXPECT_EQ(headingLevelFromRawValue(0), HeadingLevel::none);
    EXPECT_EQ(headingLevelFromRawValue(6), HeadingLevel::six);
    EXPECT_EQ(headingLevelFromRawValue(7), std::nullopt);
    EXPECT_EQ(headingLevelFromRawValue(-1), std::nullopt);
}

TEST(Tracking, KerningInPointsOrThousandths) {
    const platform::Font twenty("Menlo-Regular", 20);
    const support::CapturedLog log(QStringLiteral("scrivloom.damask.info=true"));
    // Adobe tracking is in thousandths of the point size, so 100 / 1000 × 20 points gives 2. A
    // point amount ignores the font, so a null font logs nothing.
    EXPECT_DOUBLE_EQ(Tracking::adobe(100).kerning(&twenty), 2.0);
    EXPECT_DOUBLE_EQ(Tracking::point(1.5).kerning(nullptr), 1.5);
    EXPECT_DOUBLE_EQ(Tracking::point(1.5).kerning(&twenty), 1.5);
    EXPECT_TRUE(log.lines().isEmpty());

    // Thousandths need a font to scale by; without one, the kerning is 0 and exactly one line is
    // logged.
    EXPECT_DOUBLE_EQ(Tracking::adobe(100).kerning(nullptr), 0.0);
    EXPECT_EQ(log.lines(),
              QStringList{QStringLiteral("scrivloom.damask: Can not apply tracking to style when "
                                         "no font is defined, using 0 instead")});
}

TEST(Transform, TextFunctions) {
    // Transforms that take no locale of their own use this process locale.
    platform::setCurrentLocale("en_US");
    struct Case {
        Transform transform;
        QString input;
        QString expected;
    };
    const Case cases[] = {
        {Transform::lowercase(), "HeLLo", "hello"},
        {Transform::uppercase(), "straße", "STRASSE"},
        {Transform::capitalized(), "hello wORLD", "Hello World"},
        {Transform::uppercaseWithLocale("tr_TR"), "i", QString(QChar(0x0130))},
        {Transform::lowercaseWithLocale("tr_TR"), "I", QString(QChar(0x0131))},
        {Transform::capitalizedWithLocale("en_US"), "two words", "Two Words"},
        {Transform::custom([](const QString& s) { return s + "!"; }), "hey", "hey!"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.transform.textFunction()(c.input), c.expected) << c.input.toStdString();
    }
}

class TabLayout : public ::testing::Test {
protected:
    // Each test in the fixture measures every UTF-16 unit as 6 points, and the previous shared
    // measurer returns when the fixture is destroyed.
    ScopedMeasurer measurer{std::make_shared<FixedWidthMeasurer>(6)};

    // When the attribute is missing, the EXPECT records a failure and a static default is
    // returned, so the test can go on without dereferencing null.
    static const ParagraphStyle& paragraphAt(const AttributedString& text, qsizetype index) {
        const auto* style =
            platform::findAttributeOf<ParagraphStyle>(text.attributes(index), attribute::kParagraphStyle);
        EXPECT_NE(style, nullptr);
        static const ParagraphStyle none;
        return style ? *style : none;
    }
};

TEST_F(TabLayout, StopLiesTheSpacerAfterTheTextBeforeIt) {
    // Seven units of 6 points: 42 points of text.
    const AttributedString text = composed({"abcdefg", Tab::spacer(10)}, StringStyle());
    EXPECT_EQ(text.string(), QStringLiteral("abcdefg\t"));
    const ParagraphStyle& style = paragraphAt(text, 0);
    // The first stop lies at the text width plus the spacer amount, 42 + 10 = 52, out of 12 stops
    // in all.
    EXPECT_EQ(style.tabStops.front(), (platform::TextTab{platform::TextAlignment::natural, 52}));
    EXPECT_EQ(style.tabStops.size(), 12u);
    // The tab character itself carries the same paragraph style as the text before it.
    EXPECT_EQ(paragraphAt(text, 7), style);
}

TEST_F(TabLayout, TabAtParagraphStartStopsAtItsAmount) {
    const AttributedString text = composed({"first line\n", Tab::spacer(15)}, StringStyle());
    // The newline starts a new paragraph at index 11, where no text precedes the tab, so the stop
    // is 0 + 15.
    EXPECT_EQ(paragraphAt(text, 11).tabStops.front().location, 15);
    // The earlier paragraph keeps the default.
    EXPECT_TRUE(text.attributes(0).empty());
}

TEST_F(TabLayout, SecondTabReplacesTheSecondStopOnly) {
    const AttributedString text = composed({"ab", Tab::spacer(4), "cd", Tab::spacer(5)}, StringStyle());
    const ParagraphStyle& style = paragraphAt(text, 0);
    // "ab" is 2 × 6 = 12 points, and adding 4 gives 16. The second stop measures the whole line so
    // far, 5 × 6 = 30, plus 5, giving 35.
    EXPECT_EQ(style.tabStops[0].location, 16);
    // "ab\tcd" is five units wide for the fixed measurer.
    EXPECT_EQ(style.tabStops[1].location, 35);
    // Stops after the second keep their default positions.
    EXPECT_EQ(style.tabStops[2], ParagraphStyle().tabStops[2]);
}

TEST_F(TabLayout, HeadIndentTabSetsTheParagraphsHeadIndent) {
    const AttributedString text = composed({"abcde", Tab::headIndent(8)}, StringStyle());
    // Five units make 30 points, and adding 8 gives 38 for both the head indent and the first
    // stop.
    EXPECT_EQ(paragraphAt(text, 0).headIndent, 38);
    EXPECT_EQ(paragraphAt(text, 0).tabStops.front().location, 38);
}

TEST_F(TabLayout, ParagraphStyleFoundInTheTextIsKeptAndExtended) {
    ParagraphStyle centred;
    centred.alignment = platform::TextAlignment::center;
    centred.tabStops.clear();
    // The style already in the text has no stops, so the tab adds exactly one and keeps the
    // centred alignment.
    const StringStyle style{StringStyle::Part::extraAttributes({{attribute::kParagraphStyle, centred}})};
    AttributedString text = composed({"ab"}, style);
    Tab::spacer(1).append(text, StringStyle());
    const ParagraphStyle& result = paragraphAt(text, 0);
    EXPECT_EQ(result.alignment, platform::TextAlignment::center);
    ASSERT_EQ(result.tabStops.size(), 1u);
    // "ab" is 12 points, and adding 1 gives 13.
    EXPECT_EQ(result.tabStops[0].location, 13);
}

TEST(TabLayoutDeathTest, ForeignValueUnderTheParagraphStyleIsAProgrammerError) {
    ScopedMeasurer measurer{std::make_shared<FixedWidthMeasurer>(6)};
    const StringStyle style{
        StringStyle::Part::extraAttributes({{attribute::kParagraphStyle, QStringLiteral("not a style")}})};
    AttributedString text = composed({"ab"}, style);
    // Any value other than a ParagraphStyle under the paragraph-style key makes append stop the
    // process.
    EXPECT_DEATH(Tab::spacer(1).append(text, StringStyle()),
                 "Non paragraphStyle held in NSParagraphStyleAttributeName.");
}

TEST(ImageTinting, VisiblePixelsTakeTheColourAndAlphaStays) {
    QImage pixels(4, 4, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(Qt::transparent);
    pixels.setPixelColor(1, 1, QColor(10, 20, 30, 255));
    // The source image is marked as a template. The tinted copy is not, but it keeps the source's
    // size and accessibility description.
    platform::Image image = platform::Image::fromPixels(pixels, true);
    image.accessibilityDescription = "dot";
    const platform::Image tinted = tintedImage(image, kRed);
    EXPECT_FALSE(tinted.isTemplate);
    EXPECT_EQ(tinted.size, image.size);
    EXPECT_EQ(tinted.accessibilityDescription, "dot");
    // The opaque pixel becomes exactly the tint colour, and a transparent pixel keeps alpha 0.
    EXPECT_EQ(tinted.pixels.pixelColor(1, 1), kRed);
    EXPECT_EQ(tinted.pixels.pixelColor(0, 0).alpha(), 0);
}

TEST(DebugString, SpecialCharactersBecomeLabels) {
    const AttributedString text(QStringLiteral("a") + QChar(0x2014) + QStringLiteral("b c\t"));
    // The em dash and the tab become tags, while the plain space stays as text.
    EXPECT_EQ(debugString(text), QStringLiteral("a<DMK:emDash/>b c<DMK:tab/>"));
}

TEST(DebugString, ImageAttachmentsShowTheirSize) {
    platform::TextAttachment attachment;
    QImage pixels(16, 16, QImage::Format_ARGB32);
    attachment.image = platform::Image::fromPixels(pixels);
    AttributedString text(QStringLiteral("x") + QChar(0xFFFC));
    // With an image attachment, the replacement character shows the image size. The same character
    // without an attachment falls back to its special-character label.
    text.addAttribute(attribute::kAttachment, attachment, {1, 1});
    EXPECT_EQ(debugString(text), QStringLiteral("x<DMK:image size='16x16'/>"));
    EXPECT_EQ(debugString(AttributedString(QString(QChar(0xFFFC)))),
              QStringLiteral("<DMK:objectReplacementCharacter/>"));
}

TEST(DebugString, UnassignedCodePointsShowTheirValue) {
    const AttributedString text(QStringLiteral("a") + QChar(0x0378) + QStringLiteral("b"));
    // A code point with no assigned character is written as four hex digits.
    EXPECT_EQ(debugString(text), QStringLiteral("a<DMK:unicode value='0378'/>b"));
}

TEST(DebugString, LabelsKeepTheAttributesOfWhatTheyReplace) {
    AttributedString text(QStringLiteral("x\ny"));
    // Only the line feed is red, so its label forms a run of its own between the two plain
    // letters.
    text.addAttribute(attribute::kForegroundColor, kRed, {1, 1});
    const AttributedString debug = debugAttributedString(text);
    EXPECT_EQ(debug.string(), QStringLiteral("x<DMK:lineFeed/>y"));
    EXPECT_EQ(runTexts(debug), (QStringList{"x", "<DMK:lineFeed/>", "y"}));
}

}  // namespace
}  // namespace damask
