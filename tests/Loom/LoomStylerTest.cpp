/*
 * Checks the fonts, colours, paragraph styles and block attributes that LoomStyler puts on
 * rendered markdown, with every value taken from testConfiguration. The fixture renders through
 * Loom with a LoomStyler unless a test passes its own styler. Helpers read one attribute at a
 * character index, usually found by searching the plain text. A few tests call styler methods
 * directly on a hand-built AttributedString instead of rendering.
 */
#include <gtest/gtest.h>

#include "Loom/BlockAttributes.h"
#include "Loom/Loom.h"
#include "Loom/LoomStyler.h"
#include "Loom/TextAttributes.h"
#include "tests/Loom/LoomTestSupport.h"

namespace loom {
namespace {

using namespace loom::testing;

class LoomStylerTest : public ::testing::Test {
protected:
    // Uses the given styler, or a fresh LoomStyler on the test configuration, and returns the
    // whole attributed string. A parse failure is recorded as a non-fatal test failure.
    AttributedString render(const QString& markdown, std::shared_ptr<Styler> styler = nullptr) {
        LoomResult<AttributedString> text = Loom(markdown).markdownToAttributedString(
            LoomOptions::none(), styler ? styler : std::make_shared<LoomStyler>(testConfiguration()));
        EXPECT_TRUE(text.ok());
        return *text;
    }

    // Index of the first occurrence of part in the plain text. The test fails naming the part if
    // it is absent.
    static qsizetype indexOf(const AttributedString& text, const QString& part) {
        const qsizetype index = text.string().indexOf(part);
        EXPECT_GE(index, 0) << part.toStdString();
        return index;
    }
    // Expects a font attribute at index and dereferences it directly; colorAt does the same with
    // the foreground colour.
    static platform::Font fontAt(const AttributedString& text, qsizetype index) {
        return *platform::findAttributeOf<platform::Font>(text.attributes(index), attribute::kFont);
    }
    static QColor colorAt(const AttributedString& text, qsizetype index) {
        return *platform::findAttributeOf<QColor>(text.attributes(index), attribute::kForegroundColor);
    }
    // Unlike fontAt and colorAt, a missing style is reported and a default style is returned, so
    // the comparisons that follow still run.
    static platform::ParagraphStyle styleAt(const AttributedString& text, qsizetype index) {
        const auto* style = platform::findAttributeOf<platform::ParagraphStyle>(text.attributes(index),
                                                                                attribute::kParagraphStyle);
        EXPECT_NE(style, nullptr);
        return style ? *style : platform::ParagraphStyle();
    }
    // nullopt if there is no stripe attribute at index or its value does not read as a
    // QuoteStripeAttribute.
    static std::optional<QuoteStripeAttribute> stripeAt(const AttributedString& text, qsizetype index) {
        const platform::AttributeValue* value = text.attribute(quoteStripeAttributeName(), index);
        return value ? QuoteStripeAttribute::from(*value) : std::nullopt;
    }

    ScopedDigitWidths widths_;
};

TEST_F(LoomStylerTest, TextGetsBodyFontAndColourAndParagraphsTheBodyStyle) {
    const AttributedString text = render("plain");
    EXPECT_EQ(fontAt(text, 0), platform::Font(QStringLiteral("Helvetica"), 12));
    EXPECT_EQ(colorAt(text, 0), kBody);
    EXPECT_EQ(styleAt(text, 0), StaticParagraphStyleCollection().body());
}

TEST_F(LoomStylerTest, EmphasisAndStrongAddTraitsOnce) {
    // "a" is inside one emphasis, "b" inside two, and "c" inside both emphasis and strong. Nested
    // emphasis stays italic without turning bold, and strong does not change the size of 12.
    const AttributedString text = render("*a *b* **c***");
    EXPECT_TRUE(fontAt(text, indexOf(text, "a")).isItalic());
    EXPECT_FALSE(fontAt(text, indexOf(text, "a")).isBold());
    EXPECT_TRUE(fontAt(text, indexOf(text, "b")).isItalic());
    EXPECT_TRUE(fontAt(text, indexOf(text, "c")).isItalic());
    EXPECT_TRUE(fontAt(text, indexOf(text, "c")).isBold());
    EXPECT_DOUBLE_EQ(fontAt(text, indexOf(text, "c")).pointSize(), 12);
}

TEST_F(LoomStylerTest, HeadingsTakeTheirLevelsFontColourAndStyleAndKeepInnerTraits) {
    // A level-3 heading becomes Helvetica-Bold 24 in its own colour, and emphasis inside it keeps
    // that size. A level-6 heading is 18 points.
    const AttributedString text = render("### head *it* `mono`\n\n###### six");
    const platform::Font head = fontAt(text, indexOf(text, "head"));
    EXPECT_EQ(head, platform::Font(QStringLiteral("Helvetica-Bold"), 24));
    EXPECT_EQ(colorAt(text, 0), kHeading3);
    EXPECT_TRUE(fontAt(text, indexOf(text, "it")).isItalic());
    EXPECT_DOUBLE_EQ(fontAt(text, indexOf(text, "it")).pointSize(), 24);
    // Helvetica has no monospace face: code in a heading takes the heading font as it is.
    EXPECT_EQ(fontAt(text, indexOf(text, "mono")), head);
    EXPECT_EQ(colorAt(text, indexOf(text, "six")), kHeading6);
    EXPECT_DOUBLE_EQ(fontAt(text, indexOf(text, "six")).pointSize(), 18);
}

TEST_F(LoomStylerTest, InlineCodeInAMonospaceHeadingStaysMonospace) {
    // Copies the test font collection and replaces only the level-one heading font with a
    // monospace face of size 28.
    LoomStylerConfiguration configuration = testConfiguration();
    auto fonts = std::make_shared<StaticFontCollection>(
        *std::static_pointer_cast<const StaticFontCollection>(configuration.fonts));
    fonts->heading1Font = platform::Font(QStringLiteral("DejaVu Sans Mono"), 28);
    configuration.fonts = fonts;
    const AttributedString text = render("# `x`", std::make_shared<LoomStyler>(configuration));
    // The code keeps the monospace trait and takes the heading's size.
    EXPECT_TRUE(symbolicTraits(fontAt(text, 0)) & platform::font_trait::kMonoSpace);
    EXPECT_DOUBLE_EQ(fontAt(text, 0).pointSize(), 28);
}

TEST_F(LoomStylerTest, LinksGetTheUrlAndLinkColourUnlessTheyHaveNoDestination) {
    // The destination becomes the link attribute and the text takes the link colour. An empty
    // destination gets neither and stays body coloured, and an image's text gets its source as a
    // link.
    const AttributedString text = render("[go](http://x.test/ \"T\") [none]() ![pic](p.png)");
    const qsizetype go = indexOf(text, "go");
    EXPECT_EQ(*platform::findAttributeOf<QString>(text.attributes(go), attribute::kLink), "http://x.test/");
    EXPECT_EQ(colorAt(text, go), kLink);
    const qsizetype none = indexOf(text, "none");
    EXPECT_EQ(platform::findAttribute(text.attributes(none), attribute::kLink), nullptr);
    EXPECT_EQ(colorAt(text, none), kBody);
    EXPECT_EQ(*platform::findAttributeOf<QString>(text.attributes(indexOf(text, "pic")), attribute::kLink),
              "p.png");
}

TEST_F(LoomStylerTest, EverythingInAQuoteTakesTheQuoteColour) {
    // Inside a quote, the quote colour wins over the code and link colours.
    const AttributedString text = render("> text `code` [link](/u)");
    for (const QString& part : {QStringLiteral("text"), QStringLiteral("code"), QStringLiteral("link")}) {
        EXPECT_EQ(colorAt(text, indexOf(text, part)), kQuote) << part.toStdString();
    }
}

TEST_F(LoomStylerTest, NestedQuotesCarryOneStripePerLevelAndIndentPerLevel) {
    // Each quote level puts a stripe at the indent of the level outside it and indents 12 further.
    // The outer quote has stripes at [0] and head indent 12; the inner has [0, 12] and 24.
    const AttributedString text = render("> outer\n>\n> > inner");
    const auto outer = stripeAt(text, indexOf(text, "outer"));
    const auto inner = stripeAt(text, indexOf(text, "inner"));
    ASSERT_TRUE(outer && inner);
    EXPECT_EQ(outer->locations, std::vector<double>{0});
    EXPECT_EQ(inner->locations, (std::vector<double>{0, 12}));
    EXPECT_EQ(inner->color, kQuoteStripe);
    EXPECT_DOUBLE_EQ(inner->thickness, 3);
    EXPECT_DOUBLE_EQ(inner->spacingAfter, 9);
    EXPECT_DOUBLE_EQ(styleAt(text, indexOf(text, "outer")).headIndent, 12);
    EXPECT_DOUBLE_EQ(styleAt(text, indexOf(text, "inner")).headIndent, 24);
    EXPECT_DOUBLE_EQ(styleAt(text, indexOf(text, "inner")).firstLineHeadIndent, 24);
}

TEST_F(LoomStylerTest, ListItemsAlignPrefixesAndIndentLaterParagraphs) {
    // Prefix width 7 + 3 = 10 of a largest 17 (2 digits and a full stop); indentation 17 + 6.
    const AttributedString text = render("1. first\n\n   second\n\n   > quoted\n");
    // The prefix "1." is Helvetica 13 in the prefix colour. It starts at 7 so that it ends at 17,
    // and its tab stop at 23 brings the item text to the head indent.
    EXPECT_EQ(fontAt(text, 0), platform::Font(QStringLiteral("Helvetica"), 13));
    EXPECT_EQ(colorAt(text, 0), kPrefix);
    const platform::ParagraphStyle prefix = styleAt(text, 0);
    EXPECT_DOUBLE_EQ(prefix.firstLineHeadIndent, 7);
    EXPECT_DOUBLE_EQ(prefix.headIndent, 23);
    EXPECT_EQ(prefix.tabStops, (std::vector<platform::TextTab>{{platform::TextAlignment::left, 23}}));
    const platform::ParagraphStyle first = styleAt(text, indexOf(text, "first"));
    EXPECT_DOUBLE_EQ(first.headIndent, 23);
    const platform::ParagraphStyle second = styleAt(text, indexOf(text, "second"));
    EXPECT_DOUBLE_EQ(second.headIndent, 23);
    // A later paragraph of the same item keeps the item's indent and gets line spacing 8.
    EXPECT_DOUBLE_EQ(second.lineSpacing, 8);
    const auto stripe = stripeAt(text, indexOf(text, "quoted"));
    ASSERT_TRUE(stripe.has_value());
    // A quote inside the item places its stripe at the item's indent of 23 and indents 12 more.
    EXPECT_EQ(stripe->locations, std::vector<double>{23});
    EXPECT_DOUBLE_EQ(styleAt(text, indexOf(text, "quoted")).headIndent, 12 + 23);
}

TEST_F(LoomStylerTest, NestedListContentMovesOnceMorePerEnclosingItem) {
    // Each enclosing item adds another 23 to the head indent: 23, 46, 69.
    const AttributedString text = render("- a\n  - b\n    - c");
    EXPECT_DOUBLE_EQ(styleAt(text, indexOf(text, "a")).headIndent, 23);
    EXPECT_DOUBLE_EQ(styleAt(text, indexOf(text, "b")).headIndent, 46);
    EXPECT_DOUBLE_EQ(styleAt(text, indexOf(text, "c")).headIndent, 69);
    // The bullet (5 points wide here) ends where the widest prefix ends, one indentation in per level.
    EXPECT_DOUBLE_EQ(styleAt(text, indexOf(text, "c") - 2).firstLineHeadIndent, 46 + 12);
}

TEST_F(LoomStylerTest, PrefixOfLengthZeroMeasuresNothing) {
    LoomStyler styler(testConfiguration());
    AttributedString text(QStringLiteral("\titem"));
    // With a prefix length of 0 nothing is measured, so the first line starts at the largest
    // prefix width, 17.
    styler.styleItem(text, 0);
    EXPECT_DOUBLE_EQ(styleAt(text, 0).firstLineHeadIndent, 17);
}

TEST_F(LoomStylerTest, CodeAndHtmlBlocksAreStyledAlikeAndReplaceInnerAttributes) {
    // Both blocks get identical attributes, and the link already on the text is removed. They get
    // Menlo 11 in the code colour, spacing of 16 before and after, an inset of 8 on both sides
    // (tail -8), and a background whose inset is 8.
    LoomStyler styler(testConfiguration());
    AttributedString code(QStringLiteral("x"), {{attribute::kLink, QStringLiteral("u")}});
    AttributedString html = code;
    styler.styleCodeBlock(code, QStringLiteral("js"));
    styler.styleHtmlBlock(html);
    EXPECT_EQ(code, html);
    EXPECT_EQ(platform::findAttribute(code.attributes(0), attribute::kLink), nullptr);
    EXPECT_EQ(fontAt(code, 0), platform::Font(QStringLiteral("Menlo"), 11));
    EXPECT_EQ(colorAt(code, 0), kCode);
    const platform::ParagraphStyle style = styleAt(code, 0);
    EXPECT_DOUBLE_EQ(style.paragraphSpacingBefore, 16);
    EXPECT_DOUBLE_EQ(style.paragraphSpacing, 16);
    EXPECT_DOUBLE_EQ(style.firstLineHeadIndent, 8);
    EXPECT_DOUBLE_EQ(style.headIndent, 8);
    EXPECT_DOUBLE_EQ(style.tailIndent, -8);
    EXPECT_EQ(BlockBackgroundColorAttribute::from(*code.attribute(blockBackgroundColorAttributeName(), 0)),
              (BlockBackgroundColorAttribute{kCodeBackground, 8}));
}

TEST_F(LoomStylerTest, ThematicBreakCarriesItsRuleAndIndent) {
    // The break is the zero-width space. It carries a rule 2 wide and starts 10 in, while the
    // paragraph before it has no rule attribute.
    const AttributedString text = render("a\n\n---\n\nb");
    const qsizetype rule = indexOf(text, u"\u200B"_qs);
    EXPECT_EQ(ThematicBreakAttribute::from(*text.attribute(thematicBreakAttributeName(), rule)),
              (ThematicBreakAttribute{2, kThematicBreak}));
    EXPECT_DOUBLE_EQ(styleAt(text, rule).firstLineHeadIndent, 10);
    EXPECT_EQ(text.attribute(thematicBreakAttributeName(), 0), nullptr);
}

TEST_F(LoomStylerTest, SubclassOverridesReachEveryUse) {
    // Replaces link styling with magenta only. The render must reach the override, so no link
    // attribute is set.
    class PlainLinks : public LoomStyler {
    public:
        using LoomStyler::LoomStyler;
        void applyLinkAttributes(AttributedString& text, const QString&) override {
            text.addAttribute(attribute::kForegroundColor, QColor(Qt::magenta), wholeRange(text));
        }
    };
    const AttributedString text = render("[x](/u)", std::make_shared<PlainLinks>(testConfiguration()));
    EXPECT_EQ(colorAt(text, 0), QColor(Qt::magenta));
    EXPECT_EQ(platform::findAttribute(text.attributes(0), attribute::kLink), nullptr);
}

}  // namespace
}  // namespace loom
