#include "Loom/Rendering.h"

#include "Loom/AttributedStringVisitor.h"
#include "Loom/Document.h"
#include "Loom/HtmlImport.h"
#include "Loom/LoomTextRenderers.h"

namespace loom::rendering {

namespace {

template <class Render>
LoomResult<QString> parseAndRender(const QString& markdown, LoomOptions options, Render render) {
    LoomResult<CmarkTree> tree = LoomASTRenderer::parse(markdown, options);
    if (!tree) {
        return tree.error();
    }
    return render(tree->get());
}

}  // namespace

const QString kDefaultStylesheet =
    QStringLiteral("* {font-family: Helvetica } code, pre { font-family: Menlo }");

LoomResult<CmarkTree> markdownToAST(const QString& markdown, LoomOptions options) {
    return LoomASTRenderer::parse(markdown, options);
}

LoomResult<QString> markdownToHTML(const QString& markdown, LoomOptions options) {
    return parseAndRender(markdown, options,
                          [&](cmark_node* root) { return LoomHTMLRenderer::render(root, options); });
}

LoomResult<QString> markdownToXML(const QString& markdown, LoomOptions options) {
    return parseAndRender(markdown, options,
                          [&](cmark_node* root) { return LoomXMLRenderer::render(root, options); });
}

LoomResult<QString> markdownToLaTeX(const QString& markdown, LoomOptions options, std::int32_t width) {
    return parseAndRender(markdown, options,
                          [&](cmark_node* root) { return LoomLaTeXRenderer::render(root, options, width); });
}

LoomResult<QString> markdownToGroff(const QString& markdown, LoomOptions options, std::int32_t width) {
    return parseAndRender(markdown, options,
                          [&](cmark_node* root) { return LoomGroffRenderer::render(root, options, width); });
}

LoomResult<QString> markdownToCommonMark(const QString& markdown, LoomOptions options, std::int32_t width) {
    return parseAndRender(markdown, options, [&](cmark_node* root) {
        return LoomCommonMarkRenderer::render(root, options, width);
    });
}

LoomResult<platform::AttributedString> markdownToAttributedString(const QString& markdown,
                                                                  LoomOptions options,
                                                                  const std::optional<QString>& stylesheet) {
    LoomResult<QString> html = markdownToHTML(markdown, options);
    if (!html) {
        return html.error();
    }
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
    return accept(**document, visitor);
}

}  // namespace loom::rendering
