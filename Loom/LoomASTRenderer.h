#pragma once

#include <QString>
#include <memory>

#include "Loom/LoomErrors.h"
#include "Loom/LoomOptions.h"

struct cmark_node;

namespace loom {

class Document;

// Frees a whole cmark tree (cmark_node_free) when its owner goes.
struct CmarkNodeDeleter {
    void operator()(cmark_node* node) const;
};
// A parsed cmark tree owned by whoever holds it.
using CmarkTree = std::unique_ptr<cmark_node, CmarkNodeDeleter>;

// Markdown text to a cmark tree.
struct LoomASTRenderer {
    // Parses the whole of `markdown` as UTF-8, NUL characters included (cmark
    // turns each into U+FFFD), with the raw options word. Fails with
    // markdownToASTError when cmark returns no tree.
    static LoomResult<CmarkTree> parse(const QString& markdown, LoomOptions options);

    // As parse(), then wraps the root as a Document, which owns the tree from
    // then on. A root that is not a document node fails with astRenderingError.
    static LoomResult<std::shared_ptr<Document>> parseDocument(const QString& markdown, LoomOptions options);
};

}  // namespace loom
