#include <gtest/gtest.h>

#include <numeric>

#include "Loom/AttributedStringVisitor.h"
#include "Loom/CmarkArena.h"
#include "Loom/Loom.h"
#include "Loom/LoomDefaultStyle.h"

namespace loom {
namespace {

constexpr int kLevels = 100000;

// Counts nodes, so that walking a huge tree builds nothing big.
class NodeCounter : public Visitor<qint64> {
public:
    qint64 sum(const Results& children) {
        return std::accumulate(children.begin(), children.end(), qint64{1});
    }
    qint64 visitDocument(Document&, Results c) override { return sum(c); }
    qint64 visitBlockQuote(BlockQuote&, Results c) override { return sum(c); }
    qint64 visitList(List&, Results c) override { return sum(c); }
    qint64 visitItem(Item&, Results c) override { return sum(c); }
    qint64 visitCodeBlock(CodeBlock&, Results c) override { return sum(c); }
    qint64 visitHtmlBlock(HtmlBlock&, Results c) override { return sum(c); }
    qint64 visitCustomBlock(CustomBlock&, Results c) override { return sum(c); }
    qint64 visitParagraph(Paragraph&, Results c) override { return sum(c); }
    qint64 visitHeading(Heading&, Results c) override { return sum(c); }
    qint64 visitThematicBreak(ThematicBreak&, Results c) override { return sum(c); }
    qint64 visitText(Text&, Results c) override { return sum(c); }
    qint64 visitSoftBreak(SoftBreak&, Results c) override { return sum(c); }
    qint64 visitLineBreak(LineBreak&, Results c) override { return sum(c); }
    qint64 visitCode(Code&, Results c) override { return sum(c); }
    qint64 visitHtmlInline(HtmlInline&, Results c) override { return sum(c); }
    qint64 visitCustomInline(CustomInline&, Results c) override { return sum(c); }
    qint64 visitEmphasis(Emphasis&, Results c) override { return sum(c); }
    qint64 visitStrong(Strong&, Results c) override { return sum(c); }
    qint64 visitLink(Link&, Results c) override { return sum(c); }
    qint64 visitImage(Image&, Results c) override { return sum(c); }
};

qint64 countNodes(const QString& markdown) {
    LoomResult<std::shared_ptr<Document>> document =
        LoomASTRenderer::parseDocument(markdown, LoomOptions::none());
    EXPECT_TRUE(document.ok());
    NodeCounter counter;
    return accept(**document, counter);
}

TEST(DeepInput, HundredThousandNestedQuotesRenderEverywhere) {
    const Loom loom(QString(kLevels, QLatin1Char('>')) + QStringLiteral(" a *b*"));
    EXPECT_TRUE(loom.markdownToHTML(LoomOptions::none())->endsWith(QStringLiteral("</blockquote>\n")));
    EXPECT_TRUE(loom.markdownToXML(LoomOptions::none()).ok());
    EXPECT_TRUE(loom.markdownToCommonMark(LoomOptions::none(), 0).ok());
    EXPECT_EQ(countNodes(loom.markdownString), kLevels + 5);
    const LoomResult<platform::AttributedString> styled = loom.markdownToAttributedString(
        LoomOptions::none(), std::make_shared<LoomStyler>(defaultStylerConfiguration()));
    EXPECT_EQ(styled->string(), QStringLiteral("a b"));
}

TEST(DeepInput, HundredThousandNestedListsRenderAndWalk) {
    const Loom loom(QStringLiteral("- ").repeated(kLevels) + QStringLiteral("a"));
    EXPECT_TRUE(loom.markdownToHTML(LoomOptions::none())->endsWith(QStringLiteral("</ul>\n")));
    EXPECT_TRUE(loom.markdownToLaTeX(LoomOptions::none(), 0).ok());
    EXPECT_EQ(countNodes(loom.markdownString), 2 * qint64{kLevels} + 3);
}

// A long document meets every edge of the parse's arena (CmarkArena): its
// tree, some thirty bytes a byte of Markdown, fills the first block and goes
// on through blocks of each next size (63 MB in all), a freed small
// allocation serves the next of its size, and one code block's text outgrows
// the arena's small allocations and is grown outside it. An overrun at any of
// those edges fails here; a larger input meets no other, it only takes longer
// (under the sanitizers, minutes on a busy machine).
TEST(DeepInput, ADocumentThroughTheArenasBlocksRendersAndWalks) {
    const QString block = QStringLiteral(
        "## Heading with *emphasis*\n\nA paragraph with **strong**, `code`, [a link](http://example.com) "
        "and\n"
        "a soft break.\n\n> quoted\n> > twice\n\n- item one\n- item two\n\n```\ncode block\n```\n\n");
    const QString codeLine = QStringLiteral("a long code block line\n");
    const QString longCode = codeLine.repeated(int(4 * CmarkArena::kLargeAllocation / codeLine.size()));
    constexpr qsizetype kSize = 2 * 1024 * 1024;
    const int copies = static_cast<int>(kSize / block.size()) + 1;
    const Loom loom(block.repeated(copies) + QStringLiteral("```\n") + longCode + QStringLiteral("```\n"));
    const LoomResult<QString> html = loom.markdownToHTML(LoomOptions::none());
    ASSERT_TRUE(html.ok());
    EXPECT_EQ(html->count(QStringLiteral("<h2>")), copies);
    EXPECT_TRUE(html->endsWith(QStringLiteral("<pre><code>") + longCode + QStringLiteral("</code></pre>\n")));
    EXPECT_EQ(countNodes(loom.markdownString), qint64{copies} * 30 + 2);
}

}  // namespace
}  // namespace loom
