#pragma once

#include <utility>
#include <vector>

#include "Loom/BaseNode.h"
#include "Loom/Document.h"
#include "Loom/Nodes.h"

namespace loom {

// A walker over the syntax tree that makes one Result per node.
//
// The walk visits children before their parent: a node's visit operation
// receives the results of its children, in document order, and returns the
// node's own. enter() is called on the way down, before a node's children
// are walked, for walkers that keep state per level (a stack of list
// numberings, an indentation depth).
//
// The walk is iterative, so documents nested a hundred thousand levels deep
// do not exhaust the stack.
template <class R>
class Visitor {
public:
    using Result = R;
    using Results = std::vector<R>;

    virtual ~Visitor() = default;

    virtual void enter(BaseNode&) {}

    virtual R visitDocument(Document& node, Results children) = 0;
    virtual R visitBlockQuote(BlockQuote& node, Results children) = 0;
    virtual R visitList(List& node, Results children) = 0;
    virtual R visitItem(Item& node, Results children) = 0;
    virtual R visitCodeBlock(CodeBlock& node, Results children) = 0;
    virtual R visitHtmlBlock(HtmlBlock& node, Results children) = 0;
    virtual R visitCustomBlock(CustomBlock& node, Results children) = 0;
    virtual R visitParagraph(Paragraph& node, Results children) = 0;
    virtual R visitHeading(Heading& node, Results children) = 0;
    virtual R visitThematicBreak(ThematicBreak& node, Results children) = 0;
    virtual R visitText(Text& node, Results children) = 0;
    virtual R visitSoftBreak(SoftBreak& node, Results children) = 0;
    virtual R visitLineBreak(LineBreak& node, Results children) = 0;
    virtual R visitCode(Code& node, Results children) = 0;
    virtual R visitHtmlInline(HtmlInline& node, Results children) = 0;
    virtual R visitCustomInline(CustomInline& node, Results children) = 0;
    virtual R visitEmphasis(Emphasis& node, Results children) = 0;
    virtual R visitStrong(Strong& node, Results children) = 0;
    virtual R visitLink(Link& node, Results children) = 0;
    virtual R visitImage(Image& node, Results children) = 0;
};

// Calls the visit operation that matches the node's class, with the results of its children.
template <class R>
R dispatch(BaseNode& node, Visitor<R>& visitor, std::vector<R> children) {
    switch (node.type()) {
        case NodeType::document:
            return visitor.visitDocument(static_cast<Document&>(node), std::move(children));
        case NodeType::blockQuote:
            return visitor.visitBlockQuote(static_cast<BlockQuote&>(node), std::move(children));
        case NodeType::list:
            return visitor.visitList(static_cast<List&>(node), std::move(children));
        case NodeType::item:
            return visitor.visitItem(static_cast<Item&>(node), std::move(children));
        case NodeType::codeBlock:
            return visitor.visitCodeBlock(static_cast<CodeBlock&>(node), std::move(children));
        case NodeType::htmlBlock:
            return visitor.visitHtmlBlock(static_cast<HtmlBlock&>(node), std::move(children));
        case NodeType::customBlock:
            return visitor.visitCustomBlock(static_cast<CustomBlock&>(node), std::move(children));
        case NodeType::paragraph:
            return visitor.visitParagraph(static_cast<Paragraph&>(node), std::move(children));
        case NodeType::heading:
            return visitor.visitHeading(static_cast<Heading&>(node), std::move(children));
        case NodeType::thematicBreak:
            return visitor.visitThematicBreak(static_cast<ThematicBreak&>(node), std::move(children));
        case NodeType::text:
            return visitor.visitText(static_cast<Text&>(node), std::move(children));
        case NodeType::softBreak:
            return visitor.visitSoftBreak(static_cast<SoftBreak&>(node), std::move(children));
        case NodeType::lineBreak:
            return visitor.visitLineBreak(static_cast<LineBreak&>(node), std::move(children));
        case NodeType::code:
            return visitor.visitCode(static_cast<Code&>(node), std::move(children));
        case NodeType::htmlInline:
            return visitor.visitHtmlInline(static_cast<HtmlInline&>(node), std::move(children));
        case NodeType::customInline:
            return visitor.visitCustomInline(static_cast<CustomInline&>(node), std::move(children));
        case NodeType::emphasis:
            return visitor.visitEmphasis(static_cast<Emphasis&>(node), std::move(children));
        case NodeType::strong:
            return visitor.visitStrong(static_cast<Strong&>(node), std::move(children));
        case NodeType::link:
            return visitor.visitLink(static_cast<Link&>(node), std::move(children));
        case NodeType::image:
            return visitor.visitImage(static_cast<Image&>(node), std::move(children));
        case NodeType::none:
            break;
    }
    // Node objects exist only for the twenty types above.
    return R();
}

// Walks the subtree of `node` with `visitor` and returns the node's result.
template <class R>
R accept(BaseNode& node, Visitor<R>& visitor) {
    struct Frame {
        BaseNode* node;
        std::size_t nextChild = 0;
        std::vector<R> results;
    };
    std::vector<Frame> stack;
    visitor.enter(node);
    stack.push_back(Frame{&node, 0, {}});
    for (;;) {
        Frame& top = stack.back();
        const std::vector<BaseNode*>& children = top.node->children();
        if (top.nextChild < children.size()) {
            BaseNode* child = children[top.nextChild++];
            visitor.enter(*child);
            stack.push_back(Frame{child, 0, {}});
            continue;
        }
        R result = dispatch(*top.node, visitor, std::move(top.results));
        stack.pop_back();
        if (stack.empty()) {
            return result;
        }
        stack.back().results.push_back(std::move(result));
    }
}

// The results of the children of `node`, in document order.
template <class R>
std::vector<R> visitChildren(BaseNode& node, Visitor<R>& visitor) {
    std::vector<R> results;
    for (BaseNode* child : node.children()) {
        results.push_back(accept(*child, visitor));
    }
    return results;
}

}  // namespace loom
