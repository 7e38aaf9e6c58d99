/*
 * Gives each cmark node an object view that reads lazily from the cmark tree and caches what it
 * reads. Children are wrapped through the owning Document on first request. Nesting depth is
 * computed once and then shared along the ancestor chain. Sibling and child walks call cmark
 * directly without making node objects.
 */
#include "Loom/BaseNode.h"

#include <cmark.h>

#include "Loom/Document.h"

namespace loom {

BaseNode::BaseNode(cmark_node* node, NodeType type, Document* document, BaseNode* parent)
    : cmarkNode_(node), type_(type), document_(document), parent_(parent) {}

BaseNode::~BaseNode() = default;

ChildSequence::Iterator& ChildSequence::Iterator::operator++() {
    node = cmark_node_next(node);
    return *this;
}

ChildSequence::Iterator ChildSequence::begin() const {
    return Iterator{cmark_node_first_child(node)};
}

const std::vector<BaseNode*>& BaseNode::children() {
    // Built once; a null from wrap ends the list there, so any children after an unknown-type
    // child are left out.
    if (!children_) {
        std::vector<BaseNode*> made;
        for (cmark_node* child : ChildSequence{cmarkNode_}) {
            BaseNode* wrapped = document_->wrap(child, this);
            if (wrapped == nullptr) {
                break;
            }
            made.push_back(wrapped);
        }
        children_ = std::move(made);
    }
    return *children_;
}

int BaseNode::nestDepth() {
    if (nestDepth_) {
        return *nestDepth_;
    }
    // Walk up only as far as the nearest ancestor whose depth is known, then
    // fill in every same-type node on the way: a deep chain of quotes is
    // counted once, not once per quote.
    std::vector<BaseNode*> chain{this};
    int base = 0;
    for (BaseNode* ancestor = parent_; ancestor != nullptr; ancestor = ancestor->parent_) {
        if (ancestor->type_ != type_) {
            continue;
        }
        if (ancestor->nestDepth_) {
            base = *ancestor->nestDepth_ + 1;
            break;
        }
        chain.push_back(ancestor);
    }
    // Assigns outermost first. For three nested quotes with no known depth, the chain is this,
    // middle, outer, so outer gets 0, middle 1 and this 2. If the middle already had 1, the chain
    // is this alone and it gets 2.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        (*it)->nestDepth_ = base++;
    }
    return *nestDepth_;
}

bool BaseNode::hasNextSibling() const {
    return cmark_node_next(cmarkNode_) != nullptr;
}

std::optional<QString> optionalText(const char* text) {
    if (text == nullptr || *text == '\0') {
        return std::nullopt;
    }
    return QString::fromUtf8(text);
}

QString describe(const std::optional<QString>& text) {
    return text ? *text : QStringLiteral("nil");
}

}  // namespace loom
