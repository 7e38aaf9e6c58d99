/*
 * Builds the outline bottom-up. On the way down, enter raises the depth. Each visitX is called
 * once its children's results exist and passes to outline, which lowers the depth again and puts
 * the node's line before the child lines already built.
 */
#include "Loom/DebugVisitor.h"

namespace loom {

void DebugVisitor::enter(BaseNode&) {
    // Children are described one level deeper than their parent.
    ++depth_;
}

QString DebugVisitor::outline(const BaseNode& node, const Results& children) {
    // Undoes this node's enter, so the document sits at depth 0: a block quote under it is
    // indented 4 spaces and a paragraph inside that quote 8.
    --depth_;
    QString text(depth_ * 4, QLatin1Char(' '));
    // Only the root goes without the arrow mark.
    if (node.type() != NodeType::document) {
        text += QStringLiteral("\u21B3 ");
    }
    text += node.description();
    text += QLatin1Char('\n');
    // Children come in the order the visitor hands them over, each already ending with its line
    // feed.
    for (const QString& child : children) {
        text += child;
    }
    return text;
}

// Every node type is treated alike; only description differs from type to type.
QString DebugVisitor::visitDocument(Document& node, Results children) {
    return outline(node, children);
}
QString DebugVisitor::visitBlockQuote(BlockQuote& node, Results children) {
    return outline(node, children);
}
QString DebugVisitor::visitList(List& node, Results children) {
    return outline(node, children);
}
QString DebugVisitor::visitItem(Item& node, Results children) {
    return outline(node, children);
}
QString DebugVisitor::visitCodeBlock(CodeBlock& node, Results children) {
    return outline(node, children);
}
QString DebugVisitor::visitHtmlBlock(HtmlBlock& node, Results children) {
    return outline(node, children);
}
QString DebugVisitor::visitCustomBlock(CustomBlock& node, Results children) {
    return outline(node, children);
}
QString DebugVisitor::visitParagraph(Paragraph& node, Results children) {
    return outline(node, children);
}
QString DebugVisitor::visitHeading(Heading& node, Results children) {
    return outline(node, children);
}
QString DebugVisitor::visitThematicBreak(ThematicBreak& node, Results children) {
    return outline(node, children);
}
QString DebugVisitor::visitText(Text& node, Results children) {
    return outline(node, children);
}
QString DebugVisitor::visitSoftBreak(SoftBreak& node, Results children) {
    return outline(node, children);
}
QString DebugVisitor::visitLineBreak(LineBreak& node, Results children) {
    return outline(node, children);
}
QString DebugVisitor::visitCode(Code& node, Results children) {
    return outline(node, children);
}
QString DebugVisitor::visitHtmlInline(HtmlInline& node, Results children) {
    return outline(node, children);
}
QString DebugVisitor::visitCustomInline(CustomInline& node, Results children) {
    return outline(node, children);
}
QString DebugVisitor::visitEmphasis(Emphasis& node, Results children) {
    return outline(node, children);
}
QString DebugVisitor::visitStrong(Strong& node, Results children) {
    return outline(node, children);
}
QString DebugVisitor::visitLink(Link& node, Results children) {
    return outline(node, children);
}
QString DebugVisitor::visitImage(Image& node, Results children) {
    return outline(node, children);
}

}  // namespace loom
