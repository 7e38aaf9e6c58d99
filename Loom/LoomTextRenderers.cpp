#include "Loom/LoomTextRenderers.h"

#include <cmark.h>

#include <QStringDecoder>
#include <cstdlib>
#include <cstring>

namespace loom {

namespace {

// Takes ownership of a buffer cmark allocated and decodes it.
LoomResult<QString> decodeRendered(char* buffer) {
    if (buffer == nullptr) {
        return LoomErrors::astRenderingError;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(QByteArrayView(buffer, static_cast<qsizetype>(std::strlen(buffer))));
    std::free(buffer);
    if (decoder.hasError()) {
        return LoomErrors::astRenderingError;
    }
    return text;
}

}  // namespace

LoomResult<QString> LoomHTMLRenderer::render(cmark_node* node, LoomOptions options) {
    return decodeRendered(cmark_render_html(node, options.rawValue));
}

LoomResult<QString> LoomXMLRenderer::render(cmark_node* node, LoomOptions options) {
    return decodeRendered(cmark_render_xml(node, options.rawValue));
}

LoomResult<QString> LoomLaTeXRenderer::render(cmark_node* node, LoomOptions options, std::int32_t width) {
    return decodeRendered(cmark_render_latex(node, options.rawValue, width));
}

LoomResult<QString> LoomGroffRenderer::render(cmark_node* node, LoomOptions options, std::int32_t width) {
    return decodeRendered(cmark_render_man(node, options.rawValue, width));
}

LoomResult<QString> LoomCommonMarkRenderer::render(cmark_node* node, LoomOptions options,
                                                   std::int32_t width) {
    return decodeRendered(cmark_render_commonmark(node, options.rawValue, width));
}

}  // namespace loom
