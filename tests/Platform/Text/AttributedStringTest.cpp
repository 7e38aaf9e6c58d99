/*
 * Tests for AttributedString, which keeps a QString together with runs of attribute dictionaries,
 * and for the Font, ParagraphStyle and layout helpers that measure and elide such text. Each test
 * builds a string and applies, removes or replaces attributes over TextRange values (location,
 * length). It then checks the result as visible run pieces, as lookups with effective ranges, as
 * enumerations, or as measured widths and heights. runTexts turns the run list into substrings so
 * that expectations can name run boundaries by their text.
 */
#include <gtest/gtest.h>

#include "Platform/Text/AttributedString.h"
#include "Platform/Text/AttributedTextLayout.h"

namespace platform {
namespace {

const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);

// Maps each run's location and length onto the string with mid, so a run list compares as the
// pieces it covers; a string with no runs gives an empty list.
QStringList runTexts(const AttributedString& text) {
    QStringList texts;
    for (const auto& run : text.runs()) {
        texts << text.string().mid(run.range.location, run.range.length);
    }
    return texts;
}

TEST(AttributedString, RunsCoverTheTextAndEqualNeighboursJoin) {
    AttributedString text(QStringLiteral("hello world"));
    text.addAttribute(attribute::kForegroundColor, kRed, {0, 5});
    // Red on {0, 5} leaves " world" unattributed, so the text splits into two runs exactly at
    // index 5.
    EXPECT_EQ(runTexts(text), (QStringList{"hello", " world"}));
    text.addAttribute(attribute::kForegroundColor, kRed, {5, 6});
    // Red on {5, 6} makes both halves carry the same dictionary, and they are expected to merge
    // into one run rather than stay two.
    EXPECT_EQ(runTexts(text), QStringList{"hello world"});
    text.removeAttribute(attribute::kForegroundColor, {2, 2});
    // Removing colour from {2, 2} cuts "ll" out of the red stretch, leaving three runs: red,
    // plain, red.
    EXPECT_EQ(runTexts(text), (QStringList{"he", "ll", "o world"}));
}

TEST(AttributedString, AttributesAtAnIndexWithTheirEffectiveRange) {
    AttributedString text(QStringLiteral("abcdef"), {{attribute::kKern, 1.0}});
    text.addAttribute(attribute::kForegroundColor, kBlue, {2, 2});
    TextRange range;
    // Index 3 lies in the run {2, 2}, which has the initial kern plus blue, so there are 2
    // attributes and the range is that run.
    EXPECT_EQ(text.attributes(3, &range).size(), 2u);
    EXPECT_EQ(range, (TextRange{2, 2}));
    // One attribute's stretch spans runs that differ in others.
    const AttributeValue* kern = text.attribute(attribute::kKern, 0, &range);
    ASSERT_NE(kern, nullptr);
    EXPECT_EQ(*kern, AttributeValue(1.0));
    EXPECT_EQ(range, (TextRange{0, 6}));
    EXPECT_EQ(text.attribute(attribute::kForegroundColor, 5, &range), nullptr);
    // A missing attribute still reports a range: the stretch lacking colour around index 5 is {4,
    // 2}, not reaching back to index 0, because blue sits between.
    EXPECT_EQ(range, (TextRange{4, 2}));
}

TEST(AttributedString, SetAttributesReplacesEverything) {
    AttributedString text(QStringLiteral("abc"), {{attribute::kKern, 1.0}});
    text.setAttributes({{attribute::kLink, QUrl("https://example.org")}}, {1, 1});
    // setAttributes drops kern on index 1 and leaves only the link there, whereas addAttributes
    // below merges kern 2.0 in and keeps the link.
    EXPECT_EQ(text.attributes(1), (AttributeDictionary{{attribute::kLink, QUrl("https://example.org")}}));
    text.addAttributes({{attribute::kKern, 2.0}}, {0, 3});
    EXPECT_EQ(*text.attribute(attribute::kKern, 1), AttributeValue(2.0));
    EXPECT_NE(text.attribute(attribute::kLink, 1), nullptr);
}

TEST(AttributedString, EnumerationIsClippedToTheRangeAndCanStop) {
    AttributedString text(QStringLiteral("aabbcc"));
    text.addAttribute(attribute::kKern, 1.0, {2, 2});
    std::vector<TextRange> seen;
    text.enumerateAttributes(
        {1, 4}, [&](const AttributeDictionary&, TextRange range, bool&) { seen.push_back(range); });
    // The runs {0,2}, {2,2}, {4,2} are clipped to the window {1, 4}, giving {1,1}, {2,2}, {4,1}.
    EXPECT_EQ(seen, (std::vector<TextRange>{{1, 1}, {2, 2}, {4, 1}}));
    seen.clear();
    text.enumerateAttribute(attribute::kKern, {0, 6},
                            [&](const AttributeValue* value, TextRange range, bool& stop) {
                                seen.push_back(range);
                                stop = value != nullptr;
                            });
    // Setting stop on the first run whose value is non-null ends enumeration after {2, 2}, so {4,
    // 2} is never visited; the null value for {0, 2} does not stop it.
    EXPECT_EQ(seen, (std::vector<TextRange>{{0, 2}, {2, 2}}));
}

TEST(AttributedString, EditingCharactersKeepsAttributesInPlace) {
    AttributedString text(QStringLiteral("one two"));
    text.addAttribute(attribute::kForegroundColor, kRed, {4, 3});
    text.replaceCharacters({4, 3}, QStringLiteral("three"));
    EXPECT_EQ(text.string(), QStringLiteral("one three"));
    // Replacing "two" with "three" gives the new characters the attributes of the replaced range,
    // so "three" stays one red run.
    EXPECT_EQ(runTexts(text), (QStringList{"one ", "three"}));

    text.insert(AttributedString(QStringLiteral("big "), {{attribute::kKern, 1.0}}), 4);
    // The inserted string brings its own kern-only dictionary, so "big " forms a run distinct from
    // both the plain "one " and the red "three".
    EXPECT_EQ(runTexts(text), (QStringList{"one ", "big ", "three"}));

    text.deleteCharacters({0, 4});
    // Deleting {0, 4} shifts the remaining runs left by 4, leaving "three" red at 4 through 8.
    EXPECT_EQ(text.string(), QStringLiteral("big three"));

    // An empty range takes the attributes of the character before it.
    text.replaceCharacters({9, 0}, QStringLiteral("!"));
    // The "!" at index 9 copies red from index 8.
    EXPECT_EQ(*text.attribute(attribute::kForegroundColor, 9), AttributeValue(kRed));
    text.append(QStringLiteral("?"));
    // append of a bare QString is expected not to inherit that colour: index 10 has an empty
    // dictionary.
    EXPECT_TRUE(text.attributes(10).empty());
}

TEST(AttributedString, SubstringsAndEquality) {
    AttributedString text(QStringLiteral("abcdef"));
    text.addAttribute(attribute::kKern, 1.0, {1, 3});
    const AttributedString middle = text.attributedSubstring({2, 3});
    EXPECT_EQ(middle.string(), QStringLiteral("cde"));
    // kern covers "bcd" ({1, 3}), so in the substring "cde" only "cd" keeps it and "e" is a
    // separate plain run.
    EXPECT_EQ(runTexts(middle), (QStringList{"cd", "e"}));
    AttributedString rebuilt(QStringLiteral("cd"), {{attribute::kKern, 1.0}});
    rebuilt.append(QStringLiteral("e"));
    EXPECT_EQ(middle, rebuilt);
    // Equality compares attributes as well as characters, so the plain "cde" is not equal.
    EXPECT_FALSE(middle == AttributedString(QStringLiteral("cde")));
}

TEST(AttributedString, ValuesCompareByTypeAndContent) {
    // Integer widths compare equal, an integer never equals a double of the same value, number()
    // widens any numeric kind to double and gives nullopt for a string, and lists compare element
    // by element.
    EXPECT_EQ(AttributeValue(1), AttributeValue(qint64{1}));
    EXPECT_FALSE(AttributeValue(1) == AttributeValue(1.0));
    EXPECT_EQ(AttributeValue(1).number(), 1.0);
    EXPECT_EQ(AttributeValue(QStringLiteral("x")).number(), std::nullopt);
    EXPECT_EQ(AttributeValue(AttributeList{1, "a"}), AttributeValue(AttributeList{1, "a"}));
}

TEST(Font, NamesResolveToInstalledFallbacks) {
    // fontName is kept as given, families() starts with the family taken from the name, and
    // QFontInfo reports what the resolved QFont actually matched.
    const Font menlo(QStringLiteral("Menlo-Bold"), 16);
    EXPECT_EQ(menlo.fontName(), QStringLiteral("Menlo-Bold"));
    EXPECT_EQ(menlo.families(), (QStringList{"Menlo", "DejaVu Sans Mono"}));
    EXPECT_TRUE(menlo.isBold());
    const Font gill(QStringLiteral("Gill Sans"), 14);
    EXPECT_EQ(gill.families().value(1), QStringLiteral("Noto Sans"));
    EXPECT_EQ(QFontInfo(gill.toQFont()).family(), QStringLiteral("Noto Sans"));
    EXPECT_EQ(QFontInfo(menlo.toQFont()).family(), QStringLiteral("DejaVu Sans Mono"));
    EXPECT_TRUE(QFontInfo(menlo.toQFont()).bold());
}

TEST(ParagraphStyle, DefaultsHaveTwelveLeftStops) {
    const ParagraphStyle& style = ParagraphStyle::defaultStyle();
    // Only the first and last stops are checked: 28 and 336, which is 12 × 28.
    ASSERT_EQ(style.tabStops.size(), 12u);
    EXPECT_EQ(style.tabStops[0], (TextTab{TextAlignment::left, 28}));
    EXPECT_EQ(style.tabStops[11], (TextTab{TextAlignment::left, 336}));
    EXPECT_EQ(style.alignment, TextAlignment::natural);
    EXPECT_EQ(style.baseWritingDirection, WritingDirection::natural);
}

TEST(AttributedTextLayout, WiderTextMeasuresWider) {
    const AttributeDictionary font{{attribute::kFont, Font(QStringLiteral("Menlo-Regular"), 12)}};
    const double one = boundingSize(AttributedString(QStringLiteral("abc"), font)).width();
    const double two = boundingSize(AttributedString(QStringLiteral("abcabc"), font)).width();
    EXPECT_GT(one, 0);
    // Twice the characters are expected within 0.5 of twice the width; kern 3.0 over three
    // characters should add 3 × 3 = 9.
    EXPECT_NEAR(two, 2 * one, 0.5);
    AttributeDictionary kerned = font;
    kerned.insert_or_assign(attribute::kKern, 3.0);
    EXPECT_NEAR(boundingSize(AttributedString(QStringLiteral("abc"), kerned)).width(), one + 9, 0.5);
    // The newline adds a second line, so the height grows.
    EXPECT_GT(boundingSize(AttributedString(QStringLiteral("a\nb"), font)).height(),
              boundingSize(AttributedString(QStringLiteral("a"), font)).height());
}

TEST(AttributedTextLayout, TextWiderThanItsPlaceEndsInAnEllipsisThatFits) {
    const AttributeDictionary font{{attribute::kFont, Font(QStringLiteral("Menlo-Regular"), 12)}};
    AttributedString title(QStringLiteral("Remove Duplicate Lines using Ignore Case and Whitespace"), font);
    AttributeDictionary highlighted = font;
    highlighted.insert_or_assign(attribute::kForegroundColor, kRed);
    // {7, 9} is "Duplicate", right after "Remove ", so index 8 lies inside the highlight.
    title.setAttributes(highlighted, {7, 9});
    const double whole = boundingSize(title).width();

    // At exactly the full width, nothing is cut.
    EXPECT_EQ(elidedToWidth(title, whole), title);
    for (const double width : {whole * 0.8, whole * 0.5, whole * 0.2}) {
        SCOPED_TRACE(width);
        const AttributedString elided = elidedToWidth(title, width);
        EXPECT_LE(boundingSize(elided).width(), width);
        EXPECT_TRUE(elided.string().endsWith(QChar(0x2026)));
        const QString kept = elided.string().chopped(1);
        EXPECT_TRUE(title.string().startsWith(kept));
        // An elided result fits, ends in U+2026, keeps a prefix of the original and has no space
        // left before the ellipsis.
        EXPECT_FALSE(kept.endsWith(u' '));
        // One more character would not have fitted.
        AttributedString next = title.attributedSubstring({0, kept.size() + 1});
        next.append(QString(QChar(0x2026)), font);
        if (!title.string()[kept.size()].isSpace()) {
            // The prefix is maximal: one more character plus the ellipsis must overflow; this is
            // skipped when that character is a space, since a trailing space is not kept anyway.
            EXPECT_GT(boundingSize(next).width(), width);
        }
        if (kept.size() > 8) {
            // The highlight dictionary must survive on kept characters.
            EXPECT_EQ(elided.attributes(8), highlighted);
        }
    }
    const AttributedString pair(QString::fromUtf16(u"\U0001F600\U0001F600\U0001F600\U0001F600"), font);
    const AttributedString cut = elidedToWidth(pair, boundingSize(pair).width() * 0.6);
    // Each emoji is a surrogate pair, so a cut at 0.6 of the width must not stop between the
    // halves of a pair.
    EXPECT_FALSE(cut.string().chopped(1).back().isHighSurrogate());
}

}  // namespace
}  // namespace platform
