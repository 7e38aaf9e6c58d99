#pragma once

#include <memory>
#include <vector>

#include "Loom/BaseNode.h"
#include "Loom/LoomASTRenderer.h"

namespace loom {

// The root of a parsed Markdown document. It owns the whole cmark tree and
// every node object made from it, and frees both when it goes: nodes never
// outlive the tree they point into. Freeing is iterative, so trees of any
// depth are released without deep recursion.
class Document : public BaseNode {
public:
    // Takes a tree whose root is a document node (LoomASTRenderer::parseDocument checks that).
    explicit Document(CmarkTree tree);
    ~Document() override;

    QString description() const override;

    // The node object for `node`, a child of `parent`, of the class that its
    // cmark type names, owned by this document; null for a type outside 1 to 20.
    BaseNode* wrap(cmark_node* node, BaseNode* parent);

private:
    // Declared first so that the node objects are destroyed before the tree.
    CmarkTree tree_;
    std::vector<std::unique_ptr<BaseNode>> nodes_;
};

}  // namespace loom
