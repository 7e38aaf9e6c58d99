#pragma once

#include <QFont>
#include <QString>
#include <functional>
#include <memory>

#include "Application/Editor/NoteLines.h"
#include "Application/Editor/ShownPlace.h"

class QTextDocument;

namespace scrivloom {

class DocumentBuild;
class NoteHighlighter;
class ScrivloomLayoutManager;

// An earlier text shown in the note's place (NoteTextView::showPreview), in
// a document of its own with its own layout, highlighting and lines, which
// keeps no undo history, and the place the note was shown at, to be shown
// at again. A long text comes in as a note's does: its first lines at once,
// the whole once a worker has built it (DocumentBuild.h). The note's own
// document is only put aside meanwhile: nothing here touches it. Main
// thread only.
class NotePreview {
public:
    // What the preview's document takes from the note's.
    struct Looks {
        const QTextDocument* like = nullptr;
        QFont font;
        qreal lineHeightMultiple = 1;
        bool detectsLinks = false;
    };

    // Makes the document of `text` with its first lines in; for a long text
    // a worker builds the whole, and `built` runs on the main queue once it
    // has, for takeWhole(). `notePlace` is where the note was shown.
    NotePreview(const QString& text, const Looks& looks, const ShownPlace& notePlace,
                std::function<void()> built);
    ~NotePreview();
    NotePreview(const NotePreview&) = delete;
    NotePreview& operator=(const NotePreview&) = delete;

    // The document shown, with its layout, highlighter and lines. Owned by
    // whoever shows it (the view parents it), which lets it go.
    QTextDocument* document() const { return document_; }
    NoteHighlighter* highlighter() const { return highlighter_; }
    NoteLines& lines() { return lines_; }
    // The text of a range of offsets, with the same line breaks.
    QString textIn(qsizetype start, qsizetype length) const;
    const ShownPlace& notePlace() const { return notePlace_; }
    // The rest of a long text is still being built.
    bool isLoading() const { return build_ != nullptr; }
    // The lines of the whole text.
    int lineCount() const { return lineCount_; }
    // The whole document (waiting for the worker if need be), which takes
    // the first lines' place here; the one it replaces is handed back, for
    // the caller to let go once it shows the new one.
    QTextDocument* takeWhole();

private:
    QTextDocument* document_ = nullptr;
    NoteHighlighter* highlighter_ = nullptr;
    NoteLines lines_{nullptr};
    bool detectsLinks_ = false;
    int lineCount_ = 0;
    ShownPlace notePlace_;
    std::unique_ptr<DocumentBuild> build_;
};

}  // namespace scrivloom
