/*
 * Turns a cmark tree into text in one of five formats. renderCmarkText picks the cmark render call
 * for the format, decodeCmarkText checks the returned buffer and decodes it as UTF-8, and each
 * renderer's static render joins the two through decodeRendered, which frees cmark's buffer
 * whether decoding succeeds or fails. HTML and XML take no width, so their renderers pass 0.
 */
#include "Loom/LoomTextRenderers.h"

#include <cmark.h>

#include <QStringDecoder>
#include <cstdlib>
#include <cstring>

namespace loom {

namespace {

// Takes a buffer cmark allocated with the default allocator, decodes it and frees it.
LoomResult<QString> decodeRendered(char* buffer) {
    LoomResult<QString> text = decodeCmarkText(buffer);
    // The decoded QString holds its own characters, so the buffer can go before the result is
    // returned.
    std::free(buffer);
    return text;
}

}  // namespace

char* renderCmarkText(TextFormat format, cmark_node* node, LoomOptions options, std::int32_t width) {
    switch (format) {
        case TextFormat::html:
            return cmark_render_html(node, options.rawValue);
        case TextFormat::xml:
            return cmark_render_xml(node, options.rawValue);
        case TextFormat::latex:
            return cmark_render_latex(node, options.rawValue, width);
        case TextFormat::groff:
            return cmark_render_man(node, options.rawValue, width);
        case TextFormat::commonMark:
            return cmark_render_commonmark(node, options.rawValue, width);
    }
    // Reached only for a value outside the five enumerators; the null then makes decodeCmarkText
    // report astRenderingError.
    return nullptr;
}

LoomResult<QString> decodeCmarkText(const char* buffer) {
    if (buffer == nullptr) {
        return LoomErrors::astRenderingError;
    }
    // A decoder replaces invalid bytes with replacement characters; hasError below is what turns
    // them into a failure instead.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // strlen stops at the first NUL, so only text up to it is decoded.
    QString text = decoder.decode(QByteArrayView(buffer, static_cast<qsizetype>(std::strlen(buffer))));
    if (decoder.hasError()) {
        return LoomErrors::astRenderingError;
    }
    return text;
}

LoomResult<QString> LoomHTMLRenderer::render(cmark_node* node, LoomOptions options) {
    return decodeRendered(renderCmarkText(TextFormat::html, node, options, 0));
}

LoomResult<QString> LoomXMLRenderer::render(cmark_node* node, LoomOptions options) {
    return decodeRendered(renderCmarkText(TextFormat::xml, node, options, 0));
}

LoomResult<QString> LoomLaTeXRenderer::render(cmark_node* node, LoomOptions options, std::int32_t width) {
    return decodeRendered(renderCmarkText(TextFormat::latex, node, options, width));
}

LoomResult<QString> LoomGroffRenderer::render(cmark_node* node, LoomOptions options, std::int32_t width) {
    return decodeRendered(renderCmarkText(TextFormat::groff, node, options, width));
}

LoomResult<QString> LoomCommonMarkRenderer::render(cmark_node* node, LoomOptions options,
                                                   std::int32_t width) {
    return decodeRendered(renderCmarkText(TextFormat::commonMark, node, options, width));
}

}  // namespace loom
