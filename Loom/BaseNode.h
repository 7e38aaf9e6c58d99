#pragma once

#include <QString>
#include <cstddef>
#include <optional>
#include <vector>

struct cmark_node;

namespace loom {

class Document;

// The cmark node types, numbered as cmark numbers them; `none` is what cmark
// reports for no node.
enum class NodeType : int {
    none = 0,
    document = 1,
    blockQuote = 2,
    list = 3,
    item = 4,
    codeBlock = 5,
    htmlBlock = 6,
    customBlock = 7,
    paragraph = 8,
    heading = 9,
    thematicBreak = 10,
    text = 11,
    softBreak = 12,
    lineBreak = 13,
    code = 14,
    htmlInline = 15,
    customInline = 16,
    emphasis = 17,
    strong = 18,
    link = 19,
    image = 20,
};

// One node of a parsed Markdown document: a read-only object view of one cmark
// node. Every node belongs to the Document it was walked from: the Document
// owns the cmark tree and every node object made from it, so a node (and a
// pointer to it) is valid exactly as long as its Document lives. Callers keep
// the Document (a shared pointer) while they use any of its descendants.
//
// What a node reads from cmark it reads on first use and keeps; the cmark tree
// is never changed. One thread at a time may use a tree.
class BaseNode {
public:
    virtual ~BaseNode();
    BaseNode(const BaseNode&) = delete;
    BaseNode& operator=(const BaseNode&) = delete;

    // The wrapped cmark node; never null.
    cmark_node* cmarkNode() const { return cmarkNode_; }
    NodeType type() const { return type_; }

    // The node's children in document order, made on first read and kept. The
    // walk stops at the first child of a type this library does not know.
    const std::vector<BaseNode*>& children();

    // How many ancestors have this node's own type: 0 for a top-level block, 1
    // for a list inside an item of another list. Computed on first read.
    int nestDepth();

    // True when the cmark node has a next sibling.
    bool hasNextSibling() const;

    // The node whose children hold this one; null for the document.
    BaseNode* parent() const { return parent_; }

    // The one-line description used by the debug outline.
    virtual QString description() const = 0;

    // Made only by the Document that owns the tree (see Document::wrap).
    BaseNode(cmark_node* node, NodeType type, Document* document, BaseNode* parent);

private:
    friend class Document;

    cmark_node* cmarkNode_;
    NodeType type_;
    Document* document_;
    BaseNode* parent_;
    std::optional<std::vector<BaseNode*>> children_;
    std::optional<int> nestDepth_;
};

// The cmark children of one cmark node, in order, walked without making node
// objects. It cannot tell its length in advance (its estimate is 0).
struct ChildSequence {
    cmark_node* node;

    struct Iterator {
        cmark_node* node;
        cmark_node* operator*() const { return node; }
        Iterator& operator++();
        bool operator==(const Iterator&) const = default;
    };

    Iterator begin() const;
    Iterator end() const { return Iterator{nullptr}; }
    static constexpr std::size_t underestimatedCount() { return 0; }
};

// The node protocol of the tree: every node is a BaseNode.
using Node = BaseNode;

// Optional text read from cmark: absent for a null pointer or an empty string.
std::optional<QString> optionalText(const char* text);

// An optional text as the debug outline shows it: "nil" when absent.
QString describe(const std::optional<QString>& text);

}  // namespace loom
