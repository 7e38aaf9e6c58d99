#include "Loom/LoomASTRenderer.h"

#include <cmark.h>

#include "Loom/Document.h"

namespace loom {

void CmarkNodeDeleter::operator()(cmark_node* node) const {
    cmark_node_free(node);
}

LoomResult<CmarkTree> LoomASTRenderer::parse(const QString& markdown, LoomOptions options) {
    // The full byte length goes to cmark: text after an embedded NUL is parsed
    // too (cmark makes the NUL a U+FFFD) instead of being cut off.
    const QByteArray bytes = markdown.toUtf8();
    CmarkTree tree(
        cmark_parse_document(bytes.constData(), static_cast<size_t>(bytes.size()), options.rawValue));
    if (!tree) {
        return LoomErrors::markdownToASTError;
    }
    return tree;
}

LoomResult<std::shared_ptr<Document>> LoomASTRenderer::parseDocument(const QString& markdown,
                                                                     LoomOptions options) {
    LoomResult<CmarkTree> tree = parse(markdown, options);
    if (!tree) {
        return tree.error();
    }
    if (cmark_node_get_type(tree->get()) != CMARK_NODE_DOCUMENT) {
        return LoomErrors::astRenderingError;
    }
    return std::make_shared<Document>(std::move(tree).value());
}

}  // namespace loom
