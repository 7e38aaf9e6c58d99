/*
 * Builds a preview document for an earlier text. The constructor sets up a document with history
 * off, the note's looks, a layout and a highlighter, then puts in the first lines. When text
 * remains, a DocumentBuild gets the whole text, the same settings and `built`. takeWhole() then
 * swaps in the built document and lines and hands back the first document.
 */
#include "Application/Editor/NotePreview.h"

#include <QTextCursor>
#include <QTextDocument>

#include "Application/Editor/DocumentBuild.h"
#include "Application/Editor/NoteHighlighter.h"
#include "Application/Editor/NoteReplacement.h"
#include "Application/Editor/ScrivloomLayoutManager.h"

namespace scrivloom {

NotePreview::NotePreview(const QString& text, const Looks& looks, const ShownPlace& notePlace,
                         std::function<void()> built)
    : detectsLinks_(looks.detectsLinks), lineCount_(linesOf(text)), notePlace_(notePlace) {
    // Its first lines go in before it is shown, so that the view follows
    // none of the edits that build them; the whole of a 10 MB text put in
    // at once held the window most of a second.
    document_ = new QTextDocument;
    // With history off, the document keeps no undo record of the lines put in.
    document_->setUndoRedoEnabled(false);
    document_->setDocumentMargin(looks.like->documentMargin());
    document_->setDefaultFont(looks.font);
    document_->setDefaultTextOption(looks.like->defaultTextOption());
    auto* layout = new ScrivloomLayoutManager(document_);
    layout->lineHeightMultiple = looks.lineHeightMultiple;
    document_->setDocumentLayout(layout);
    highlighter_ = new NoteHighlighter(document_);
    highlighter_->setDetectsLinks(detectsLinks_);
    lines_ = NoteLines(document_);
    // The line break comes from the text itself, so textIn gives lines back as they were written.
    lines_.setLineBreak(lineBreakOf(text));
    QTextCursor cursor(document_);
    // putFirstLines answers how many units it put in, and fewer than the text's size leaves the
    // rest to the build.
    if (putFirstLines(lines_, cursor, text) < text.size()) {
        const DocumentBuild::Settings settings{
            document_->documentMargin(), looks.font,         document_->defaultTextOption(),
            looks.lineHeightMultiple,    lines_.lineBreak(), false};
        build_ = std::make_unique<DocumentBuild>(text, settings, std::move(built));
    }
}

NotePreview::~NotePreview() = default;

QString NotePreview::textIn(qsizetype start, qsizetype length) const {
    // Turns positions where each break counts one into document positions.
    return lines_.text(lines_.positionOf(start), lines_.positionOf(start + length), lines_.lineBreak());
}

QTextDocument* NotePreview::takeWhole() {
    // Needs a build under way; build_ is reset, so a second call finds none.
    DocumentBuild::Built whole = build_->take();
    build_.reset();
    // The first document goes back to the caller, not deleted here; the whole one gets its own
    // highlighter with the same link setting.
    QTextDocument* first = document_;
    document_ = whole.document;
    lines_ = whole.lines;
    highlighter_ = new NoteHighlighter(document_);
    highlighter_->setDetectsLinks(detectsLinks_);
    return first;
}

}  // namespace scrivloom
