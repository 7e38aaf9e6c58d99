/*
 * Checks how markdown becomes an attributed string. The tests cover the exact code units the
 * visitor emits for separators, list prefixes and breaks, and the order and arguments of the
 * styler calls that RecordingStyler records. They also cover the fallback when a list's prefix
 * generator runs dry, and the outline DebugVisitor prints. Most tests go through rendered, which
 * parses with Loom and keeps only the string. A few parse a Document with LoomASTRenderer and
 * drive a visitor through accept directly, then check that the visitor's counters are back at zero
 * so it can be reused.
 */
#include <gtest/gtest.h>

#include "Loom/AttributedStringVisitor.h"
#include "Loom/BlockAttributes.h"
#include "Loom/DebugVisitor.h"
#include "Loom/Loom.h"
#include "tests/Loom/LoomTestSupport.h"

namespace loom {
namespace {

using namespace loom::testing;

// Parses and styles markdown with the given options, records a non-fatal failure if the result is
// not ok, and returns only the text. Passing in a styler lets the caller read its recorded calls
// afterwards.
QString rendered(const QString& markdown, LoomOptions options = LoomOptions::none(),
                 std::shared_ptr<RecordingStyler> styler = std::make_shared<RecordingStyler>()) {
    LoomResult<AttributedString> text = Loom(markdown).markdownToAttributedString(options, styler);
    EXPECT_TRUE(text.ok());
    return text->string();
}

TEST(AttributedStringVisitor, SeparatorsAndPrefixesCodeUnitByCodeUnit) {
    struct Case {
        QString markdown;
        LoomOptions options;
        QString expected;
    };
    // Paragraphs join with U+2029 and soft breaks become a space. Hard breaks (two trailing
    // spaces, a backslash, or hardLineBreaks) become U+2028, and list items get their marker and a
    // tab. A thematic break is a zero-width space followed by a newline. Lines inside code and
    // HTML blocks join with U+2028 and lose their final newline, an empty code block renders
    // nothing, and a NUL becomes U+FFFD.
    const std::vector<Case> cases = {
        {"", LoomOptions::none(), ""},
        {"a\n\nb", LoomOptions::none(), u"a\u2029b"_qs},
        {"a\nb", LoomOptions::none(), "a b"},
        {"a\nb", LoomOptions::hardLineBreaks, u"a\u2028b"_qs},
        {"a  \nb", LoomOptions::none(), u"a\u2028b"_qs},
        {"a\\\nb", LoomOptions::none(), u"a\u2028b"_qs},
        {"- a\n- b", LoomOptions::none(), u"\u2022\ta\u2029\u2022\tb"_qs},
        {"7. a\n8. b\n9. c", LoomOptions::none(), u"7.\ta\u20298.\tb\u20299.\tc"_qs},
        {"1. a\n   - x\n   - y\n2. b", LoomOptions::none(),
         u"1.\ta\u2029\u2022\tx\u2029\u2022\ty\u20292.\tb"_qs},
        {"9. a\n10. b", LoomOptions::none(), u"9.\ta\u202910.\tb"_qs},
        {"a\n\n***\n\nb", LoomOptions::none(), u"a\u2029\u200B\nb"_qs},
        {"```\nx\ny\n```", LoomOptions::none(), u"x\u2028y"_qs},
        {"```\nx\ny\n```\n\nz", LoomOptions::none(), u"x\u2028y\u2029z"_qs},
        {"```\nx\n\ny\n```", LoomOptions::none(), u"x\u2028\u2028y"_qs},
        {"```\n\n\n```\n\nz", LoomOptions::none(), u"\u2029z"_qs},
        {"<div>\nhtml\n</div>\n\nz", LoomOptions::none(), u"<div>\u2028html\u2028</div>\u2029z"_qs},
        {"# Title\n\ntext", LoomOptions::none(), u"Title\u2029text"_qs},
        {"> q\n\nafter", LoomOptions::none(), u"q\u2029after"_qs},
        {"*e* **s** `c` <i>h</i> [l](/u) ![i](/p)", LoomOptions::none(), "e s c <i>h</i> l i"},
        {QString::fromUtf8("a\0b", 3), LoomOptions::none(), u"a\uFFFDb"_qs},
    };
    for (const Case& c : cases) {
        // The markdown source goes into the failure message so a failing case can be identified.
        EXPECT_EQ(units(rendered(c.markdown, c.options)), units(c.expected)) << c.markdown.toStdString();
    }
}

TEST(AttributedStringVisitor, StylesInnerNodesBeforeTheirBlocks) {
    auto styler = std::make_shared<RecordingStyler>();
    rendered("> *a*\n\n- b", LoomOptions::none(), styler);
    // Calls come children first, and a paragraph is styled without its separator while its
    // enclosing quote already sees the trailing U+2029. The suffix after the bar is 0 for this
    // quote. For the item it is 1, matching the one-character bullet. The item's prefix is styled
    // before the item itself, and the document comes last with the whole string.
    EXPECT_EQ(styler->calls,
              QStringList({"text(a)", "emphasis(a)", "paragraph(a)", u"blockQuote(a\u2029|0)"_qs, "text(b)",
                           "paragraph(b)", u"prefix(\u2022\t)"_qs, u"item(\u2022\tb|1)"_qs,
                           u"list(\u2022\tb|0)"_qs, u"document(a\u2029\u2022\tb)"_qs}));
}

TEST(AttributedStringVisitor, EmptyDocumentIsStyledOnce) {
    auto styler = std::make_shared<RecordingStyler>();
    // Even with no text the styler is called once, for the document, with an empty string.
    EXPECT_EQ(rendered("", LoomOptions::none(), styler), QString());
    EXPECT_EQ(styler->calls, QStringList{"document()"});
}

TEST(AttributedStringVisitor, PassesNodePropertiesToTheStyler) {
    auto styler = std::make_shared<RecordingStyler>();
    // Each expected call is searched for anywhere in the recorded list, so their order is not
    // checked here.
    rendered("### h\n\n```js\nx\n```\n\n[l](/u \"t\") ![i](/p)\n\n> > q\n\n10. x", LoomOptions::none(),
             styler);
    // Suffixes carry the heading level, the fence info, the link title then destination (nil for a
    // missing title), 1 for the inner quote of two, and 3 for the item whose prefix "10." is three
    // characters.
    for (const QString& call : {u"heading(h\u2029|3)"_qs, u"codeBlock(x\u2029|js)"_qs, u"link(l|t,/u)"_qs,
                                u"image(i|nil,/p)"_qs, u"blockQuote(q|1)"_qs, u"item(10.\tx|3)"_qs}) {
        EXPECT_TRUE(styler->calls.contains(call)) << call.toStdString();
    }
}

TEST(AttributedStringVisitor, UsesTheBuilderGeneratorsAndABulletWhenOneRunsDry) {
    class OnePrefix : public ListItemPrefixGenerator {
    public:
        // std::exchange returns the old flag and sets it, so only the first call yields "(a)" and
        // later calls yield nullopt.
        std::optional<QString> next() override {
            return std::exchange(used_, true) ? std::nullopt : std::optional<QString>(QStringLiteral("(a)"));
        }

    private:
        bool used_ = false;
    };
    LoomResult<std::shared_ptr<Document>> document =
        LoomASTRenderer::parseDocument(QStringLiteral("- x\n- y"), LoomOptions::none());
    // The third argument builds one generator per list in place of the default.
    AttributedStringVisitor visitor(std::make_shared<RecordingStyler>(), LoomOptions::none(),
                                    [](List&) { return std::make_unique<OnePrefix>(); });
    // The first item takes the generator's "(a)"; the second finds the generator dry and falls
    // back to a bullet.
    EXPECT_EQ(accept(**document, visitor).string(), u"(a)\tx\u2029\u2022\ty"_qs);
    EXPECT_EQ(visitor.openListCount(), 0u);
}

TEST(StaticListItemPrefixGenerator, NumbersFromTheStartOrRepeatsTheBullet) {
    // Ordered from 98: the count of 3 gives 98, 99 and 100, each with a full stop, and then
    // nullopt.
    StaticListItemPrefixGenerator ordered(List::ListType::ordered(98), 3, 4);
    EXPECT_EQ(ordered.next(), QStringLiteral("98."));
    EXPECT_EQ(ordered.next(), QStringLiteral("99."));
    EXPECT_EQ(ordered.next(), QStringLiteral("100."));
    EXPECT_EQ(ordered.next(), std::nullopt);
    // A bullet list repeats the bullet once per item, here twice, and then stops.
    StaticListItemPrefixGenerator bullet(List::ListType::bullet(), 2, 0);
    EXPECT_EQ(bullet.next(), QStringLiteral("\u2022"));
    EXPECT_EQ(bullet.next(), QStringLiteral("\u2022"));
    EXPECT_EQ(bullet.next(), std::nullopt);
}

// A hundred thousand '>' nest one quote that deep. Rendering with the real LoomStyler must finish
// and leave one stripe location per level on the text.
TEST(AttributedStringVisitor, HundredThousandNestedQuotesRenderWithOneStripePerLevel) {
    constexpr int kLevels = 100000;
    LoomResult<AttributedString> text =
        Loom(QString(kLevels, QLatin1Char('>')) + QStringLiteral(" deep"))
            .markdownToAttributedString(LoomOptions::none(),
                                        std::make_shared<LoomStyler>(testConfiguration()));
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(text->string(), QStringLiteral("deep"));
    const auto stripe = QuoteStripeAttribute::from(*text->attribute(quoteStripeAttributeName(), 0));
    ASSERT_TRUE(stripe.has_value());
    EXPECT_EQ(stripe->locations.size(), static_cast<std::size_t>(kLevels));
}

TEST(DebugVisitor, OneParagraphDocumentIsThreeLines) {
    LoomResult<std::shared_ptr<Document>> document =
        LoomASTRenderer::parseDocument(QStringLiteral("Hello"), LoomOptions::none());
    DebugVisitor visitor;
    // Each level indents four spaces before U+21B3, and a text node adds its content after a dash.
    EXPECT_EQ(accept(**document, visitor),
              u"Document\n    \u21B3 Paragraph\n        \u21B3 Text - Hello\n"_qs);
    EXPECT_EQ(visitor.depth(), 0);
}

TEST(DebugVisitor, OutlinesEveryNodeAndCanBeReused) {
    // One visitor is used on two documents in turn. Its depth must be back at zero after each, or
    // the second outline would start indented.
    DebugVisitor visitor;
    LoomResult<std::shared_ptr<Document>> empty =
        LoomASTRenderer::parseDocument(QString(), LoomOptions::none());
    EXPECT_EQ(accept(**empty, visitor), QStringLiteral("Document\n"));
    LoomResult<std::shared_ptr<Document>> document = LoomASTRenderer::parseDocument(
        QStringLiteral("> - *a*\n\n```\ncode\n```\n\n<p>\n\n---"), LoomOptions::none());
    // Lists show their type and tightness, and code and HTML blocks show their content with
    // newlines escaped as \n. A missing fence info prints nil, and the HTML block keeps only its
    // first line, since the blank line ends it.
    EXPECT_EQ(accept(**document, visitor),
              u"Document\n"
              u"    \u21B3 Block Quote\n"
              u"        \u21B3 List - type: Bullet, isTight: true\n"
              u"            \u21B3 Item\n"
              u"                \u21B3 Paragraph\n"
              u"                    \u21B3 Emphasis\n"
              u"                        \u21B3 Text - a\n"
              u"    \u21B3 Code Block - fenceInfo: nil, content: code\\n\n"
              u"    \u21B3 Html Block - content: <p>\\n\n"
              u"    \u21B3 Thematic Break\n"_qs);
    EXPECT_EQ(visitor.depth(), 0);
}

}  // namespace
}  // namespace loom
