#pragma once

#include <QString>

#include "Loom/Visitor.h"

namespace loom {

// Prints a document as an indented outline for inspection: one line per node,
// four spaces per level, "↳ " before every node but the document, then the
// node's description and a line feed. Reusable: the depth is 0 between walks.
class DebugVisitor : public Visitor<QString> {
public:
    DebugVisitor() = default;

    int depth() const { return depth_; }

    void enter(BaseNode& node) override;

    Result visitDocument(Document& node, Results children) override;
    Result visitBlockQuote(BlockQuote& node, Results children) override;
    Result visitList(List& node, Results children) override;
    Result visitItem(Item& node, Results children) override;
    Result visitCodeBlock(CodeBlock& node, Results children) override;
    Result visitHtmlBlock(HtmlBlock& node, Results children) override;
    Result visitCustomBlock(CustomBlock& node, Results children) override;
    Result visitParagraph(Paragraph& node, Results children) override;
    Result visitHeading(Heading& node, Results children) override;
    Result visitThematicBreak(ThematicBreak& node, Results children) override;
    Result visitText(Text& node, Results children) override;
    Result visitSoftBreak(SoftBreak& node, Results children) override;
    Result visitLineBreak(LineBreak& node, Results children) override;
    Result visitCode(Code& node, Results children) override;
    Result visitHtmlInline(HtmlInline& node, Results children) override;
    Result visitCustomInline(CustomInline& node, Results children) override;
    Result visitEmphasis(Emphasis& node, Results children) override;
    Result visitStrong(Strong& node, Results children) override;
    Result visitLink(Link& node, Results children) override;
    Result visitImage(Image& node, Results children) override;

private:
    // The node's line followed by its children's lines; leaves have none.
    QString outline(const BaseNode& node, const Results& children);

    int depth_ = 0;
};

}  // namespace loom
