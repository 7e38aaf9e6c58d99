/*
 * Checks the rectangles and lines drawn for block backgrounds, quote stripes, thematic breaks and
 * debug outlines of line fragments. Each function takes an attributed string, the laid-out line
 * fragments, the character range being drawn, and an origin that shifts every result. The lines
 * helper stacks fragments 20 points apart, so each expected value can be worked out by hand from
 * the used-rect offsets. The last test shows that attribute values of the wrong type draw nothing.
 */
#include <gtest/gtest.h>

#include "Loom/BlockAttributes.h"
#include "Loom/DecorationGeometry.h"
#include "tests/Loom/LoomTestSupport.h"

namespace loom {
namespace {

using namespace loom::testing;

// Lines 20 points tall, 300 wide, padding 5; the used part starts at x 10,
// 1 point below the line's top and ends 2 points above its bottom.
std::vector<LineFragment> lines(const std::vector<TextRange>& characters) {
    std::vector<LineFragment> fragments;
    double y = 0;
    for (const TextRange& range : characters) {
        // Line rect, used rect, the padding of 5, and the characters that line shows, in that
        // order.
        fragments.push_back({QRectF(0, y, 300, 20), QRectF(10, y + 1, 100, 17), 5, range});
        y += 20;
    }
    return fragments;
}

// Added to every expected coordinate: 2 in x, 3 in y.
const QPointF kOrigin(2, 3);

TEST(BlockBackgrounds, AThreeLineBlockIsOneAreaReachingTheInsetAboveAndBelow) {
    AttributedString text(QStringLiteral("ab\ncd\nef\ngh"));
    text.addAttribute(blockBackgroundColorAttributeName(),
                      BlockBackgroundColorAttribute{kCodeBackground, 8}.toAttribute(), {0, 9});
    // The attribute covers characters 0 to 8, so the first three lines form the block and the
    // fourth, starting at 9, is outside it.
    const auto rects = blockBackgrounds(text, lines({{0, 3}, {3, 3}, {6, 3}, {9, 2}}), {0, 11}, kOrigin);
    ASSERT_EQ(rects.size(), 3u);
    // left = 10 + 5 - 8 = 7, right = 300.
    EXPECT_EQ(rects[0].rect, QRectF(2 + 7, 3 + 1 - 8, 293, 18 - (1 - 8)));
    // A middle line runs from its line's top to the bottom of its used part, 20 to 38, so it meets
    // the areas above and below with no gap.
    EXPECT_EQ(rects[1].rect, QRectF(2 + 7, 3 + 20, 293, 18));
    // The last line runs from its line's top at 40 to the inset 8 below its used bottom at 58.
    EXPECT_EQ(rects[2].rect, QRectF(2 + 7, 3 + 40, 293, (58 + 8) - 40));
    EXPECT_EQ(rects[0].color, kCodeBackground);
}

TEST(BlockBackgrounds, AOneLineBlockIsBothFirstAndLastAndSeparateBlocksStaySeparate) {
    AttributedString text(QStringLiteral("ab\ncd\nef\n"));
    const auto background = BlockBackgroundColorAttribute{kCodeBackground, 4}.toAttribute();
    text.addAttribute(blockBackgroundColorAttributeName(), background, {0, 3});
    text.addAttribute(blockBackgroundColorAttributeName(), background, {6, 3});
    // The unmarked middle line keeps the two blocks apart. Each block has one line, so it reaches
    // 4 above its used top and 4 below its used bottom: height 17 + 8, left 10 + 5 - 4 = 11, width
    // 300 - 11.
    const auto rects = blockBackgrounds(text, lines({{0, 3}, {3, 3}, {6, 3}}), {0, 9}, QPointF());
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0].rect, QRectF(11, 1 - 4, 289, 17 + 8));
    EXPECT_EQ(rects[1].rect, QRectF(11, 41 - 4, 289, 17 + 8));
}

TEST(BlockBackgrounds, ADrawnRangeThatCutsABlockStartsItWhereItIsCut) {
    AttributedString text(QStringLiteral("ab\ncd\nef\n"));
    text.addAttribute(blockBackgroundColorAttributeName(),
                      BlockBackgroundColorAttribute{kCodeBackground, 4}.toAttribute(), {0, 9});
    // Drawing only characters 3 to 5 starts the block at the second line. That line is treated as
    // both first and last and gets the inset on both sides.
    const auto rects = blockBackgrounds(text, lines({{0, 3}, {3, 3}, {6, 3}}), {3, 3}, QPointF());
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].rect, QRectF(11, 21 - 4, 289, 17 + 8));
}

TEST(QuoteStripes, EveryLineOfAQuoteGetsOneStripePerLevel) {
    AttributedString text(QStringLiteral("ab\ncd\nef"));
    text.addAttribute(quoteStripeAttributeName(),
                      QuoteStripeAttribute{kQuoteStripe, 3, 9, {0, 12}}.toAttribute(), {0, 6});
    // The stripe marks characters 0 to 5, so only the first two lines get stripes. Each stripe is
    // 3 wide and a full line tall, at x = origin + padding 5 + each location (0 and 12).
    const auto stripes = quoteStripes(text, lines({{0, 3}, {3, 3}, {6, 2}}), {0, 8}, kOrigin);
    const std::vector<FilledRect> expected = {
        {QRectF(2 + 5, 3, 3, 20), kQuoteStripe},
        {QRectF(2 + 5 + 12, 3, 3, 20), kQuoteStripe},
        {QRectF(2 + 5, 23, 3, 20), kQuoteStripe},
        {QRectF(2 + 5 + 12, 23, 3, 20), kQuoteStripe},
    };
    EXPECT_EQ(stripes, expected);
}

TEST(ThematicBreakRules, OneRulePerRunOnTheLineOfItsFirstCharacter) {
    AttributedString text(u"a\n\u200B\nb"_qs);
    text.addAttribute(thematicBreakAttributeName(), ThematicBreakAttribute{2, kThematicBreak}.toAttribute(),
                      {2, 2});
    // Only the second line holds the marked characters, so the rule sits at that line's middle, y
    // = 20 + 10.
    const auto rules = thematicBreakRules(text, lines({{0, 2}, {2, 2}, {4, 1}}), {0, 5}, kOrigin);
    ASSERT_EQ(rules.size(), 1u);
    // x = 10 + 5; the rule spans from there to the line's end at its middle.
    EXPECT_EQ(rules[0].line, QLineF(2 + 15, 3 + 30, 2 + 15 + 285, 3 + 30));
    EXPECT_EQ(rules[0].color, kThematicBreak);
    EXPECT_DOUBLE_EQ(rules[0].width, 2);
}

TEST(LineFragmentOutlines, UsedRectInBlueThenLineRectInRedForEachDrawnLine) {
    const auto fragments = lines({{0, 3}, {3, 3}});
    // Only the fragment that holds character 3 is outlined, with its used rect first and then its
    // line rect, both shifted by the origin.
    const auto outlines = lineFragmentOutlines(fragments, {3, 1}, kOrigin);
    const std::vector<StrokedRect> expected = {{QRectF(12, 24, 100, 17), QColor(Qt::blue)},
                                               {QRectF(2, 23, 300, 20), QColor(Qt::red)}};
    EXPECT_EQ(outlines, expected);
}

TEST(Decorations, ValuesOfOtherKindsAndPlainTextDrawNothing) {
    AttributedString text(QStringLiteral("ab\n"));
    // A bare colour and a bare number under these names do not read as decoration attributes, so
    // each function returns nothing.
    text.addAttribute(blockBackgroundColorAttributeName(), QColor(Qt::red), {0, 3});
    text.addAttribute(quoteStripeAttributeName(), 4.0, {0, 3});
    const auto fragments = lines({{0, 3}});
    EXPECT_TRUE(blockBackgrounds(text, fragments, {0, 3}, QPointF()).empty());
    EXPECT_TRUE(quoteStripes(text, fragments, {0, 3}, QPointF()).empty());
    EXPECT_TRUE(thematicBreakRules(text, fragments, {0, 3}, QPointF()).empty());
}

}  // namespace
}  // namespace loom
