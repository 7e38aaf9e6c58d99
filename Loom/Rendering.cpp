/*
 * Implements the rendering entry points. The text formats share parseAndRender, which parses with
 * cmark inside an arena and leaves the choice of format to renderCmarkText. LaTeX, groff and
 * CommonMark pass their width, while HTML and XML use 0. The tree-based paths go through
 * LoomASTRenderer instead. One attributed-string overload wraps the HTML output in a style element
 * and hands it to attributedStringFromHTML; the other walks a parsed Document with an
 * AttributedStringVisitor driven by the caller's Styler.
 */
#include "Loom/Rendering.h"

#include <cmark.h>

#include "Loom/AttributedStringVisitor.h"
#include "Loom/CmarkArena.h"
#include "Loom/Document.h"
#include "Loom/HtmlImport.h"
#include "Loom/LoomTextRenderers.h"

namespace loom::rendering {

namespace {

// Parses and renders in one go inside an arena: the tree and cmark's buffers
// never leave this call, so they are released as a whole, before the
// rendered text is decoded.
LoomResult<QString> parseAndRender(const QString& markdown, LoomOptions options, TextFormat format,
                                   std::int32_t width = 0) {
    // Declared outside the arena's scope so the rendering kept by arena.keep() outlives the arena
    // itself.
    CmarkArena::Kept rendered;
    {
        CmarkArena arena;
        // options.rawValue goes to cmark as its option bits; the parser allocates from the arena.
        cmark_parser* parser = cmark_parser_new_with_mem(options.rawValue, arena.mem());
        {
            // The tree holds copies of what it needs: the UTF-8 source goes
            // before the rendering, the largest part.
            const QByteArray bytes = markdown.toUtf8();
            cmark_parser_feed(parser, bytes.constData(), static_cast<size_t>(bytes.size()));
        }
        cmark_node* root = cmark_parser_finish(parser);
        // The root stays usable after the parser is freed, and freeing it here releases the
        // parser's buffers before rendering starts.
        cmark_parser_free(parser);
        // A null root is reported as markdownToASTError for every text format.
        if (root == nullptr) {
            return LoomErrors::markdownToASTError;
        }
        // The tree goes before the text is decoded: the two are never held together.
        rendered = arena.keep(renderCmarkText(format, root, options, width));
    }
    // Decoding runs after the arena is gone and works on the kept bytes only.
    return decodeCmarkText(rendered.get());
}

}  // namespace

const QString kDefaultStylesheet =
    QStringLiteral("* {font-family: Helvetica } code, pre { font-family: Menlo }");

LoomResult<CmarkTree> markdownToAST(const QString& markdown, LoomOptions options) {
    return LoomASTRenderer::parse(markdown, options);
}

LoomResult<QString> markdownToHTML(const QString& markdown, LoomOptions options) {
    return parseAndRender(markdown, options, TextFormat::html);
}

LoomResult<QString> markdownToXML(const QString& markdown, LoomOptions options) {
    return parseAndRender(markdown, options, TextFormat::xml);
}

LoomResult<QString> markdownToLaTeX(const QString& markdown, LoomOptions options, std::int32_t width) {
    return parseAndRender(markdown, options, TextFormat::latex, width);
}

LoomResult<QString> markdownToGroff(const QString& markdown, LoomOptions options, std::int32_t width) {
    return parseAndRender(markdown, options, TextFormat::groff, width);
}

LoomResult<QString> markdownToCommonMark(const QString& markdown, LoomOptions options, std::int32_t width) {
    return parseAndRender(markdown, options, TextFormat::commonMark, width);
}

LoomResult<platform::AttributedString> markdownToAttributedString(const QString& markdown,
                                                                  LoomOptions options,
                                                                  const std::optional<QString>& stylesheet) {
    LoomResult<QString> html = markdownToHTML(markdown, options);
    if (!html) {
        return html.error();
    }
    // value_or replaces only an absent stylesheet; an empty one is used as given. Example: no
    // stylesheet and "*a*" give "<style>* {font-family: Helvetica } code, pre { font-family: Menlo
    // }</style>" followed by "<p><em>a</em></p>".
    const QString page = QStringLiteral("<style>") + stylesheet.value_or(kDefaultStylesheet) +
                         QStringLiteral("</style>") + *html;
    return attributedStringFromHTML(page);
}

LoomResult<platform::AttributedString> markdownToAttributedString(const QString& markdown,
                                                                  LoomOptions options,
                                                                  std::shared_ptr<Styler> styling) {
    LoomResult<std::shared_ptr<Document>> document = LoomASTRenderer::parseDocument(markdown, options);
    if (!document) {
        return document.error();
    }
    AttributedStringVisitor visitor(std::move(styling), options);
    // The result holds a shared pointer to the Document, hence the double dereference; the styler
    // was moved into the visitor.
    return accept(**document, visitor);
}

}  // namespace loom::rendering
