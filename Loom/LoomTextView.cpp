/*
 * Keeps a QTextEdit in step with a styled string. setString shows the raw Markdown, then render
 * parses it, styles it through an AttributedStringVisitor with the view's styler and shows the
 * result through display, which writes storage_ and fills the QTextDocument. renderedSource_
 * records which Markdown storage_ renders, and filling_ marks the view's own fills so the
 * contentsChanged handler takes only edits as new plain text. paintEvent draws the layout
 * manager's decorations beneath and above QTextEdit's own glyphs.
 */
#include "Loom/LoomTextView.h"

#include <QPaintEvent>
#include <QScrollBar>

#include "Loom/AttributedStringVisitor.h"
#include "Loom/Document.h"
#include "Loom/TextDocumentBridge.h"

namespace loom {

LoomTextView::LoomTextView(std::shared_ptr<Styler> styler, std::unique_ptr<LoomLayoutManager> layoutManager,
                           QWidget* parent)
    : QTextEdit(parent), styler_(std::move(styler)), layoutManager_(std::move(layoutManager)) {
    // Pasted or dropped text arrives as plain text, like the plain copy the edit handler keeps.
    setAcceptRichText(false);
    // Typing changes the text under the decorations, so from then on the view
    // holds what was typed as plain text.
    connect(document(), &QTextDocument::contentsChanged, this, [this] {
        // Without this check each fill by display would overwrite storage_ with its own plain text
        // and drop every style.
        if (!filling_) {
            storage_ = platform::AttributedString(toPlainText());
            renderedSource_.reset();
        }
    });
}

LoomTextView::LoomTextView(std::shared_ptr<Styler> styler, QWidget* parent)
    : LoomTextView(std::move(styler), std::make_unique<LoomLayoutManager>(), parent) {}

QString LoomTextView::string() const {
    return storage_.string();
}

void LoomTextView::setString(const QString& markdown) {
    // Only the Markdown last rendered counts: a new string that merely reads
    // like the text shown ("Title" after "# Title") still has to be rendered.
    if (renderedSource_ == markdown) {
        return;
    }
    display(platform::AttributedString(markdown));
    // Cleared so render parses the new Markdown now in storage_, not the source of the previous
    // rendering; if rendering fails it stays empty and the plain Markdown remains.
    renderedSource_.reset();
    render();
}

std::optional<LoomErrors> LoomTextView::render() {
    // While storage_ holds a rendering, its string is the rendered text: after "# Title" it reads
    // "Title", and parsing that again would lose the heading.
    const QString source = renderedSource_.value_or(storage_.string());
    LoomResult<std::shared_ptr<Document>> document =
        LoomASTRenderer::parseDocument(source, LoomOptions::none());
    if (!document) {
        return document.error();
    }
    AttributedStringVisitor visitor(styler_, LoomOptions::none());
    display(accept(**document, visitor));
    // Recorded only after a successful parse.
    renderedSource_ = source;
    return std::nullopt;
}

void LoomTextView::display(platform::AttributedString text) {
    storage_ = std::move(text);
    filling_ = true;
    fillDocument(*document(), storage_);
    filling_ = false;
}

void LoomTextView::paintEvent(QPaintEvent* event) {
    // Negative scroll offsets, so decorations move with the text: scrolled 40 px down, origin y is
    // -40.
    const QPointF origin(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    const std::vector<LineFragment> fragments = lineFragments(*document());
    const platform::TextRange drawn{0, storage_.length()};
    {
        // Scoped so this painter ends before QTextEdit opens its own on the viewport; a widget
        // allows one active painter at a time.
        QPainter painter(viewport());
        layoutManager_->drawUnderGlyphs(painter, storage_, fragments, drawn, origin);
    }
    QTextEdit::paintEvent(event);
    QPainter painter(viewport());
    layoutManager_->drawOverGlyphs(painter, storage_, fragments, drawn, origin);
}

LoomDebugTextView::LoomDebugTextView(std::shared_ptr<Styler> styler, QWidget* parent)
    : LoomTextView(std::move(styler), std::make_unique<LoomDebugLayoutManager>(), parent) {}

}  // namespace loom
