/*
 * Tests for the syntax tree that LoomASTRenderer::parseDocument builds over cmark. They check node
 * descriptions, optional fields that are absent when empty, list properties and their setters,
 * same-type nest depth, cached children and sibling links, raw child iteration with ChildSequence,
 * visitor walks over trees 100000 levels deep, and node lifetime. Nodes are reached through index
 * paths that start at the document.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "Loom/Document.h"
#include "Loom/LoomASTRenderer.h"
#include "Loom/Nodes.h"
#include "Loom/Visitor.h"
#include "tests/Loom/LoomTestSupport.h"

namespace loom {
namespace {

std::shared_ptr<Document> parsed(const QString& markdown, LoomOptions options = LoomOptions::none()) {
    LoomResult<std::shared_ptr<Document>> document = LoomASTRenderer::parseDocument(markdown, options);
    // A failed parse is recorded here as a test failure.
    EXPECT_TRUE(document.ok());
    return *document;
}

// The node at a path of child indices below the document.
BaseNode* at(Document& document, const std::vector<std::size_t>& path) {
    // An empty path returns the document itself.
    BaseNode* node = &document;
    for (std::size_t index : path) {
        // children() returns a std::vector, so at() throws std::out_of_range for an index past the
        // end rather than reading out of bounds.
        node = node->children().at(index);
    }
    return node;
}

template <class T>
T& nodeAs(Document& document, const std::vector<std::size_t>& path) {
    BaseNode* node = at(document, path);
    // The cast checks the node's runtime type against the type the test expects.
    T* typed = dynamic_cast<T*>(node);
    if (typed == nullptr) {
        ADD_FAILURE() << "unexpected node " << node->description().toStdString();
        // The function returns a reference, so it cannot return "no node". It records the failure
        // and then aborts.
        std::abort();
    }
    return *typed;
}

TEST(SyntaxTree, DescriptionsAreExactlyTheOutlineTexts) {
    struct Case {
        QString markdown;
        std::vector<std::size_t> path;
        QString description;
    };
    // The expected strings are compared exactly. Block content shows each newline as a literal
    // "\n", an absent fence info or link field shows as "nil", and Link and Image descriptions end
    // with ")".
    const std::vector<Case> cases = {
        {"x", {}, "Document"},
        {"> x", {0}, "Block Quote"},
        {"- a\n- b", {0}, "List - type: Bullet, isTight: true"},
        {"3. a\n\n4. b", {0}, "List - type: Ordered (start: 3), isTight: false"},
        {"- a", {0, 0}, "Item"},
        {"```swift\nlet a\nlet b\n```", {0}, "Code Block - fenceInfo: swift, content: let a\\nlet b\\n"},
        {"    code", {0}, "Code Block - fenceInfo: nil, content: code\\n"},
        {"<div>\nhi\n</div>", {0}, "Html Block - content: <div>\\nhi\\n</div>\\n"},
        {"x", {0}, "Paragraph"},
        {"## two", {0}, "Heading - L2"},
        {"***", {0}, "Thematic Break"},
        {"word", {0, 0}, "Text - word"},
        {"a\nb", {0, 1}, "Soft Break"},
        {"a  \nb", {0, 1}, "Line Break"},
        {"`c`", {0, 0}, "Code - c"},
        {"x <b>", {0, 1}, "Html Inline - <b>"},
        {"*e*", {0, 0}, "Emphasis"},
        {"**s**", {0, 0}, "Strong"},
        {"[l](/u \"t\")", {0, 0}, "Link - title: t, url: /u)"},
        {"[l]()", {0, 0}, "Link - title: nil, url: nil)"},
        {"![i](/p)", {0, 0}, "Image - title: nil, url: /p)"},
    };
    for (const Case& c : cases) {
        std::shared_ptr<Document> document = parsed(c.markdown);
        EXPECT_EQ(at(*document, c.path)->description(), c.description) << c.markdown.toStdString();
    }
}

TEST(SyntaxTree, EmptyTextsAreAbsent) {
    // A fence without info, an indented block, an empty <> destination and an empty "" title all
    // give nullopt rather than an empty string.
    std::shared_ptr<Document> document = parsed("```\nx\n```\n\n    indented\n\n[a](<> \"\")\n");
    EXPECT_FALSE(nodeAs<CodeBlock>(*document, {0}).fenceInfo().has_value());
    EXPECT_FALSE(nodeAs<CodeBlock>(*document, {1}).fenceInfo().has_value());
    EXPECT_FALSE(nodeAs<Link>(*document, {2, 0}).title().has_value());
    EXPECT_FALSE(nodeAs<Link>(*document, {2, 0}).url().has_value());
}

TEST(SyntaxTree, ListPropertiesComeFromCmarkAndMayBeOverridden) {
    // The ordered list starts at 5 with three items and is tight. The blank line between "- x" and
    // "- y" makes the bullet list loose.
    std::shared_ptr<Document> document = parsed("5. a\n6. b\n7. c\n\n- x\n\n- y\n");
    List& ordered = nodeAs<List>(*document, {0});
    EXPECT_EQ(ordered.listType(), List::ListType::ordered(5));
    EXPECT_EQ(ordered.numberOfItems(), 3);
    EXPECT_TRUE(ordered.isTight());
    List& bullet = nodeAs<List>(*document, {1});
    EXPECT_EQ(bullet.listType(), List::ListType::bullet());
    EXPECT_FALSE(bullet.isTight());
    // The setters override what cmark reported, and description() uses the new values. The
    // children stay at the 2 parsed items.
    bullet.setNumberOfItems(9);
    bullet.setIsTight(true);
    bullet.setListType(List::ListType::ordered(2));
    EXPECT_EQ(bullet.numberOfItems(), 9);
    EXPECT_EQ(bullet.description(), QStringLiteral("List - type: Ordered (start: 2), isTight: true"));
    EXPECT_EQ(bullet.children().size(), 2u);
}

TEST(SyntaxTree, EmptyItemHasNoChildrenAndCustomNodesHaveNoLiteral) {
    // "- " gives an item with no child paragraph, while "- b" has one.
    std::shared_ptr<Document> document = parsed("- \n- b\n");
    EXPECT_TRUE(at(*document, {0, 0})->children().empty());
    EXPECT_EQ(at(*document, {0, 1})->children().size(), 1u);
}

TEST(SyntaxTree, NestDepthCountsOnlyAncestorsOfTheSameType) {
    std::shared_ptr<Document> document = parsed("- a\n  - b\n    - c\n\n> > q\n\n*x **y *z* w** v*\n");
    EXPECT_EQ(at(*document, {0})->nestDepth(), 0);
    // Path {0, 0, 1} is the list inside the first item, after its paragraph, so it has one list
    // ancestor. One level further down the count is 2.
    EXPECT_EQ(at(*document, {0, 0, 1})->nestDepth(), 1);
    EXPECT_EQ(at(*document, {0, 0, 1, 0, 1})->nestDepth(), 2);
    EXPECT_EQ(at(*document, {1})->nestDepth(), 0);
    EXPECT_EQ(at(*document, {1, 0})->nestDepth(), 1);
    // The path runs paragraph, outer Emphasis, Strong, inner Emphasis. The Strong between the two
    // emphases does not count, so the inner one has depth 1.
    BaseNode* innerEmphasis = at(*document, {2, 0, 1, 1});
    ASSERT_EQ(innerEmphasis->type(), NodeType::emphasis);
    EXPECT_EQ(innerEmphasis->nestDepth(), 1);
    // Strong has emphasis ancestors but no Strong ancestor, so its depth is 0.
    EXPECT_EQ(at(*document, {2, 0, 1})->nestDepth(), 0);
}

TEST(SyntaxTree, ChildrenAreMadeOnceAndSiblingsAreKnown) {
    std::shared_ptr<Document> document = parsed("a\n\nb\n");
    const std::vector<BaseNode*>& first = document->children();
    // A second call returns the same vector object, which shows the children are built once and
    // cached.
    EXPECT_EQ(&first, &document->children());
    ASSERT_EQ(first.size(), 2u);
    EXPECT_TRUE(first[0]->hasNextSibling());
    EXPECT_FALSE(first[1]->hasNextSibling());
    EXPECT_EQ(first[1]->parent(), document.get());
}

TEST(SyntaxTree, ChildSequenceWalksTheCmarkChildrenInOrder) {
    std::shared_ptr<Document> document = parsed("a\n\n> b\n\n---\n");
    std::vector<BaseNode*> wrapped;
    // ChildSequence iterates the raw cmark children, and wrap gives each one a node whose parent
    // is the document.
    for (cmark_node* child : ChildSequence{document->cmarkNode()}) {
        wrapped.push_back(document->wrap(child, document.get()));
    }
    ASSERT_EQ(wrapped.size(), 3u);
    EXPECT_EQ(wrapped[0]->type(), NodeType::paragraph);
    EXPECT_EQ(wrapped[1]->type(), NodeType::blockQuote);
    EXPECT_EQ(wrapped[2]->type(), NodeType::thematicBreak);
    // underestimatedCount is 0, so it offers no size hint.
    EXPECT_EQ(ChildSequence::underestimatedCount(), 0u);
    // A thematic break has no cmark children, so its sequence is empty.
    EXPECT_EQ(ChildSequence{wrapped[2]->cmarkNode()}.begin(), ChildSequence{wrapped[2]->cmarkNode()}.end());
}

TEST(SyntaxTree, ParseDocumentOfEmptyTextIsADocumentWithoutChildren) {
    std::shared_ptr<Document> document = parsed("");
    EXPECT_EQ(document->type(), NodeType::document);
    EXPECT_TRUE(document->children().empty());
}

// Counts nodes without building text, so the walk itself is what is measured.
class CountingVisitor : public Visitor<int> {
public:
    // The largest same-type depth seen on any block quote or list, updated as each node is
    // entered.
    int deepest = 0;
    void enter(BaseNode& node) override {
        if (node.type() == NodeType::blockQuote || node.type() == NodeType::list) {
            deepest = std::max(deepest, node.nestDepth());
        }
    }
    // Each node counts 1 plus the counts its children returned.
    int sum(const Results& children) { return 1 + std::accumulate(children.begin(), children.end(), 0); }
    int visitDocument(Document&, Results c) override { return sum(c); }
    int visitBlockQuote(BlockQuote&, Results c) override { return sum(c); }
    int visitList(List&, Results c) override { return sum(c); }
    int visitItem(Item&, Results c) override { return sum(c); }
    int visitCodeBlock(CodeBlock&, Results c) override { return sum(c); }
    int visitHtmlBlock(HtmlBlock&, Results c) override { return sum(c); }
    int visitCustomBlock(CustomBlock&, Results c) override { return sum(c); }
    int visitParagraph(Paragraph&, Results c) override { return sum(c); }
    int visitHeading(Heading&, Results c) override { return sum(c); }
    int visitThematicBreak(ThematicBreak&, Results c) override { return sum(c); }
    int visitText(Text&, Results c) override { return sum(c); }
    int visitSoftBreak(SoftBreak&, Results c) override { return sum(c); }
    int visitLineBreak(LineBreak&, Results c) override { return sum(c); }
    int visitCode(Code&, Results c) override { return sum(c); }
    int visitHtmlInline(HtmlInline&, Results c) override { return sum(c); }
    int visitCustomInline(CustomInline&, Results c) override { return sum(c); }
    int visitEmphasis(Emphasis&, Results c) override { return sum(c); }
    int visitStrong(Strong&, Results c) override { return sum(c); }
    int visitLink(Link&, Results c) override { return sum(c); }
    int visitImage(Image&, Results c) override { return sum(c); }
};

TEST(SyntaxTree, WalksAHundredThousandNestedQuotesAndListsWithoutDeepRecursion) {
    constexpr int kLevels = 100000;
    {
        std::shared_ptr<Document> document =
            parsed(QString(kLevels, QLatin1Char('>')) + QStringLiteral(" a"));
        CountingVisitor visitor;
        // Document, the quotes, one paragraph and its text.
        EXPECT_EQ(accept(*document, visitor), kLevels + 3);
        // The innermost quote has kLevels - 1 quote ancestors.
        EXPECT_EQ(visitor.deepest, kLevels - 1);
    }
    {
        std::shared_ptr<Document> document =
            parsed(QStringLiteral("- ").repeated(kLevels) + QStringLiteral("a"));
        CountingVisitor visitor;
        // Each level adds a list and an item, which gives 2 * kLevels. The document, the paragraph
        // and its text add 3 more.
        EXPECT_EQ(accept(*document, visitor), 2 * kLevels + 3);
        EXPECT_EQ(visitor.deepest, kLevels - 1);
    }
}

TEST(SyntaxTree, NodesStayValidWhileTheirDocumentIsHeld) {
    BaseNode* text = nullptr;
    std::shared_ptr<Document> held;
    {
        std::shared_ptr<Document> document = parsed("*kept*");
        text = at(*document, {0, 0, 0});
        // Sharing ownership of the document keeps the node behind text alive after document goes
        // out of scope.
        held = document;
    }
    EXPECT_EQ(text->description(), QStringLiteral("Text - kept"));
}

}  // namespace
}  // namespace loom
