/*
 * Holds a parsed cmark tree and the wrapper objects made for its nodes. The Document takes
 * ownership of the tree. wrap turns each cmark_node into an object of the class that matches its
 * cmark type and keeps it in nodes_, so the raw pointer it returns stays valid for as long as the
 * document lives.
 */
#include "Loom/Document.h"

#include <cmark.h>

#include "Loom/Nodes.h"

namespace loom {

namespace {

// One concrete class per NodeType; none and document give null, so wrap never makes a second
// document object.
std::unique_ptr<BaseNode> make(NodeType type, cmark_node* node, Document* document, BaseNode* parent) {
    switch (type) {
        case NodeType::blockQuote:
            return std::make_unique<BlockQuote>(node, type, document, parent);
        case NodeType::list:
            return std::make_unique<List>(node, type, document, parent);
        case NodeType::item:
            return std::make_unique<Item>(node, type, document, parent);
        case NodeType::codeBlock:
            return std::make_unique<CodeBlock>(node, type, document, parent);
        case NodeType::htmlBlock:
            return std::make_unique<HtmlBlock>(node, type, document, parent);
        case NodeType::customBlock:
            return std::make_unique<CustomBlock>(node, type, document, parent);
        case NodeType::paragraph:
            return std::make_unique<Paragraph>(node, type, document, parent);
        case NodeType::heading:
            return std::make_unique<Heading>(node, type, document, parent);
        case NodeType::thematicBreak:
            return std::make_unique<ThematicBreak>(node, type, document, parent);
        case NodeType::text:
            return std::make_unique<Text>(node, type, document, parent);
        case NodeType::softBreak:
            return std::make_unique<SoftBreak>(node, type, document, parent);
        case NodeType::lineBreak:
            return std::make_unique<LineBreak>(node, type, document, parent);
        case NodeType::code:
            return std::make_unique<Code>(node, type, document, parent);
        case NodeType::htmlInline:
            return std::make_unique<HtmlInline>(node, type, document, parent);
        case NodeType::customInline:
            return std::make_unique<CustomInline>(node, type, document, parent);
        case NodeType::emphasis:
            return std::make_unique<Emphasis>(node, type, document, parent);
        case NodeType::strong:
            return std::make_unique<Strong>(node, type, document, parent);
        case NodeType::link:
            return std::make_unique<Link>(node, type, document, parent);
        case NodeType::image:
            return std::make_unique<Image>(node, type, document, parent);
        case NodeType::none:
        case NodeType::document:
            break;
    }
    // A second document inside a tree cannot happen: only the root has that type.
    return nullptr;
}

}  // namespace

// The base class is built before tree_, so tree.get() is read before the tree is moved in.
Document::Document(CmarkTree tree)
    : BaseNode(tree.get(), NodeType::document, this, nullptr), tree_(std::move(tree)) {}

Document::~Document() = default;

// The text DebugVisitor prints on the root's line.
QString Document::description() const {
    return QStringLiteral("Document");
}

BaseNode* Document::wrap(cmark_node* node, BaseNode* parent) {
    // The cmark type number is taken directly as the NodeType value; a null node counts as 0 and
    // is refused below.
    const int type = node == nullptr ? 0 : static_cast<int>(cmark_node_get_type(node));
    if (type < 1 || type > 20) {
        return nullptr;
    }
    std::unique_ptr<BaseNode> made = make(static_cast<NodeType>(type), node, this, parent);
    if (!made) {
        return nullptr;
    }
    // The vector holds unique_ptrs, so growing it moves only pointers, and nodes returned earlier
    // keep their addresses.
    nodes_.push_back(std::move(made));
    return nodes_.back().get();
}

}  // namespace loom
