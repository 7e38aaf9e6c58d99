/*
 * Tests for the styling helpers: how ListItemParagraphStyler turns ListItemOptions and a font into
 * prefix widths and paragraph styles, what StaticParagraphStyleCollection returns by default, how
 * paragraphRanges splits text, how fontAddingTraits changes fonts, and how block attributes are
 * stored as attribute values and read back. Each test builds its inputs directly and checks exact
 * numbers or ranges.
 */
#include <gtest/gtest.h>

#include "Loom/BlockAttributes.h"
#include "Loom/ListItemParagraphStyler.h"
#include "Loom/StylingCollections.h"
#include "Loom/TextAttributes.h"
#include "tests/Loom/LoomTestSupport.h"

namespace loom {
namespace {

using namespace loom::testing;

TEST(ListItemParagraphStyler, WidestPrefixIsTheFullStopPlusTheWidestDigitPerPrefixDigit) {
    // The expected widths below are checked only while this ScopedDigitWidths object is in scope.
    ScopedDigitWidths widths;
    const ListItemParagraphStyler styler(ListItemOptions{2, 6, 4, 5},
                                         platform::Font(QStringLiteral("Helvetica"), 12));
    EXPECT_DOUBLE_EQ(styler.largestPrefixWidth(), 17);
    // The indentation of 23 is the largest prefix width, 17, plus the options' second value, 6.
    EXPECT_DOUBLE_EQ(styler.indentation(), 23);
}

TEST(ListItemParagraphStyler, FirstParagraphRightAlignsThePrefixAndPushesTheTabForWiderOnes) {
    ScopedDigitWidths widths;
    const ListItemParagraphStyler styler(ListItemOptions{2, 6, 4, 5},
                                         platform::Font(QStringLiteral("Helvetica"), 12));
    // A prefix exactly as wide as the largest one starts at 0 and puts its tab at the indentation,
    // 23.
    const platform::ParagraphStyle exact = styler.firstParagraphStyle(17);
    EXPECT_DOUBLE_EQ(exact.firstLineHeadIndent, 0);
    EXPECT_DOUBLE_EQ(exact.headIndent, 23);
    EXPECT_DOUBLE_EQ(exact.paragraphSpacingBefore, 4);
    EXPECT_DOUBLE_EQ(exact.paragraphSpacing, 5);
    ASSERT_EQ(exact.tabStops.size(), 1u);
    EXPECT_EQ(exact.tabStops[0], (platform::TextTab{platform::TextAlignment::left, 23}));
    const platform::ParagraphStyle wide = styler.firstParagraphStyle(22);
    // firstLineHeadIndent is the largest width minus the prefix width. For a prefix of 22 that is
    // 17 - 22 = -5, and the tab moves out by the same 5, to 23 + 5 = 28.
    EXPECT_DOUBLE_EQ(wide.firstLineHeadIndent, -5);
    EXPECT_EQ(wide.tabStops[0].location, 28);
    // A narrower prefix of 10 is pushed right to 17 - 10 = 7, so it ends where the widest prefix
    // ends.
    EXPECT_DOUBLE_EQ(styler.firstParagraphStyle(10).firstLineHeadIndent, 7);
    // Later paragraphs of an item have no prefix, so both of their indents sit at the indentation
    // and they keep the same spacing values.
    const platform::ParagraphStyle later = styler.laterParagraphStyle();
    EXPECT_DOUBLE_EQ(later.firstLineHeadIndent, 23);
    EXPECT_DOUBLE_EQ(later.headIndent, 23);
    EXPECT_DOUBLE_EQ(later.paragraphSpacingBefore, 4);
    EXPECT_DOUBLE_EQ(later.paragraphSpacing, 5);
}

TEST(StaticParagraphStyleCollection, DefaultsAndOneSharedHeadingStyle) {
    StaticParagraphStyleCollection styles;
    platform::ParagraphStyle heading;
    heading.paragraphSpacing = 8;
    // Headings 1, 2, 4 and 6 all equal a default style whose only change is paragraphSpacing 8.
    for (const auto& style : {styles.heading1(), styles.heading2(), styles.heading4(), styles.heading6()}) {
        EXPECT_EQ(style, heading);
    }
    EXPECT_DOUBLE_EQ(styles.body().paragraphSpacingBefore, 8);
    EXPECT_DOUBLE_EQ(styles.body().paragraphSpacing, 8);
    EXPECT_DOUBLE_EQ(styles.body().lineSpacing, 8);
    EXPECT_DOUBLE_EQ(styles.code().paragraphSpacingBefore, 8);
    EXPECT_DOUBLE_EQ(styles.code().lineSpacing, 0);
    // heading3 reads heading3Style, and the checks after it show that heading2 and heading4 do not
    // read that field.
    styles.heading3Style.headIndent = 30;
    EXPECT_DOUBLE_EQ(styles.heading3().headIndent, 30);
    EXPECT_EQ(styles.heading2(), heading);
    EXPECT_EQ(styles.heading4(), heading);
}

TEST(ParagraphRanges, DropsLoneSeparatorsAndOneCharacterParagraphs) {
    struct Case {
        QString text;
        std::vector<TextRange> ranges;
    };
    // "a\n\nb" keeps only "a\n" because the lone "\n" and the one-character "b" are dropped. CRLF
    // counts as one separator, giving {4, 5} for "two\r\n". The trailing "x" is dropped. U+2028
    // does not split a paragraph, so the last case gives one range of 5.
    const std::vector<Case> cases = {
        {"", {}},
        {"a\n\nb", {{0, 2}}},
        {"ab", {{0, 2}}},
        {u"one\u2029two\r\nthree\rx"_qs, {{0, 4}, {4, 5}, {9, 6}}},
        {u"\u2022\ta\u2028b"_qs, {{0, 5}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(paragraphRanges(AttributedString(c.text)), c.ranges) << c.text.toStdString();
    }
}

TEST(FontAddingTraits, KeepsAFontThatHasTheTraitsAndRefusesMonospaceForProportionalFaces) {
    const platform::Font regular(QStringLiteral("Helvetica"), 12);
    const platform::Font bold(QStringLiteral("Helvetica-Bold"), 12);
    // When the font already has the trait, the same font comes back.
    EXPECT_EQ(fontAddingTraits(bold, platform::font_trait::kBold), bold);
    const std::optional<platform::Font> italic = fontAddingTraits(bold, platform::font_trait::kItalic);
    ASSERT_TRUE(italic.has_value());
    EXPECT_TRUE(italic->isBold());
    EXPECT_TRUE(italic->isItalic());
    EXPECT_DOUBLE_EQ(italic->pointSize(), 12);
    // Asking a proportional face for monospace gives no font at all, rather than a different face.
    EXPECT_FALSE(fontAddingTraits(regular, platform::font_trait::kMonoSpace).has_value());
    const platform::Font mono(QStringLiteral("Menlo"), 11);
    EXPECT_TRUE(symbolicTraits(mono) & platform::font_trait::kMonoSpace);
    EXPECT_EQ(fontAddingTraits(mono, platform::font_trait::kMonoSpace), mono);
}

TEST(BlockAttributes, RoundTripThroughAttributeValuesAndIgnoreOtherKinds) {
    const QuoteStripeAttribute stripe{kQuoteStripe, 3, 9, {0, 12, 24.5}};
    // Each attribute type survives toAttribute then from unchanged, including the fractional
    // stripe offset 24.5.
    EXPECT_EQ(QuoteStripeAttribute::from(stripe.toAttribute()), stripe);
    const BlockBackgroundColorAttribute background{kCodeBackground, 8};
    EXPECT_EQ(BlockBackgroundColorAttribute::from(background.toAttribute()), background);
    const ThematicBreakAttribute rule{2, kThematicBreak};
    EXPECT_EQ(ThematicBreakAttribute::from(rule.toAttribute()), rule);
    // from gives nullopt for a value of another attribute kind or for a plain colour or number.
    EXPECT_FALSE(QuoteStripeAttribute::from(background.toAttribute()).has_value());
    EXPECT_FALSE(ThematicBreakAttribute::from(platform::AttributeValue(QColor(Qt::red))).has_value());
    EXPECT_FALSE(BlockBackgroundColorAttribute::from(platform::AttributeValue(2.0)).has_value());
}

TEST(TypedEnumeration, VisitsOnlyValuesOfTheExpectedKind) {
    AttributedString text(QStringLiteral("abcdef"));
    text.addAttribute(quoteStripeAttributeName(), QuoteStripeAttribute{kQuote, 1, 1, {0}}.toAttribute(),
                      {0, 2});
    // This stores a plain string under the stripe name, so the enumeration below has to skip it.
    text.addAttribute(quoteStripeAttributeName(), QStringLiteral("not a stripe"), {2, 2});
    std::vector<TextRange> visited;
    enumerateQuoteStripes(text, {0, 6},
                          [&](const QuoteStripeAttribute&, TextRange run) { visited.push_back(run); });
    EXPECT_EQ(visited, (std::vector<TextRange>{{0, 2}}));
    // collectRanges keeps the runs whose value passes the predicate, here only the string run {2,
    // 2}.
    const std::vector<TextRange> collected =
        collectRanges(text, quoteStripeAttributeName(), {0, 6},
                      [](const platform::AttributeValue& value) { return value.holds<QString>(); });
    EXPECT_EQ(collected, (std::vector<TextRange>{{2, 2}}));
}

}  // namespace
}  // namespace loom
