// Note's loading of a text: the first and the last lines at once, the whole
// document built on a worker (DocumentBuild.h) and taken in their place,
// with the person's edits of the lines shown made meanwhile
// (LoadingEdits.h).
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

#include "Application/Editor/DocumentBuild.h"
#include "Application/Editor/Note.h"
#include "Application/Editor/NoteMirror.h"
#include "Application/Editor/ScrivloomLayoutManager.h"

namespace scrivloom {

void Note::load(const QString& text, std::function<void()> loaded) {
    finishPuttingIn();
    // An empty document may still hold the texts of replacements made in it.
    if (!document_->isEmpty() || replacedInDocument_ > 0) {
        document_->clear();
        replacedInDocument_ = 0;
    }
    lines_.setLineBreak(lineBreakOf(text));
    // The text opened with is no edit; nor are its first lines, which undo
    // must not take out.
    document_->setUndoRedoEnabled(false);
    loading_ = std::make_unique<Loading>(
        Loading{text, 0, std::move(loaded), nullptr, false, std::nullopt, false, QTextBlock(), 0, 0});
    // The worker starts before the lines are counted and the first ones put
    // in here: its build is what the note waits for (a count of a 50 MB
    // note's lines alone takes 60 ms).
    const bool buildsRest = firstLinesEnd(text) < text.size();
    if (buildsRest) {
        buildRest();
    }
    loading_->lines = linesOf(text);
    // Whoever the news wakes meets the note as far as it is in: the whole
    // document must not take the place of one that has no lines yet.
    loading_->puttingIn = true;
    emit loadingChanged();
    QTextCursor cursor(document_);
    const qsizetype first = putFirstLines(lines_, cursor, text);
    // The note's end, where the caret of a note just opened is and where
    // Control+End goes, shows at once too: the lines between follow the
    // first ones once the whole document is built.
    const qsizetype last = lastLinesStart(text, first);
    if (last < text.size()) {
        const int at = cursor.position();
        lines_.insert(cursor, QStringView(text).sliced(last));
        loading_->lastLines = document_->findBlock(at);
        const QStringView between = QStringView(text).sliced(first, last - first);
        loading_->between = between.size() - between.count(u"\r\n");
        loading_->linesBetween = linesOf(between);
    }
    loading_->puttingIn = false;
    if (!buildsRest) {
        endLoading();
        return;
    }
    // The person may edit the lines shown while the rest is built: those
    // edits are undo steps, which the whole document takes again.
    loading_->edits.emplace(text.first(first), text.sliced(last), loading_->between);
    document_->setUndoRedoEnabled(true);
}

void Note::buildRest() {
    loading_->build = std::make_unique<DocumentBuild>(
        loading_->text, buildSettings(lineBreak(), true), [note = QPointer<Note>(this)] {
            if (note != nullptr && note->loading_ && !note->loading_->puttingIn) {
                note->takeBuiltDocument();
            }
        });
}

void Note::finishLoading() {
    // Taking the whole document in tells the view, which tells whoever
    // follows the selection, who reads the note: taking it again from there
    // would take a document already let go.
    if (loading_ && !loading_->puttingIn) {
        takeBuiltDocument();
    }
}

int Note::lineCountWhenLoaded() const {
    return loading_ ? loading_->lines : lines_.lineCount();
}

bool Note::takesEditAt(const QTextCursor& cursor) const {
    if (!loading_) {
        return true;
    }
    if (cursor.document() != document_) {
        return false;
    }
    const QTextBlock last = loading_->lastLines;
    if (!last.isValid()) {
        return cursor.selectionEnd() < lastLineStart();
    }
    // Away from the line on each side of the lines to come: a key deletes at
    // most across the line break beside its caret.
    const QTextBlock after = lines_.lineEnd(last).next();
    return cursor.selectionEnd() < lines_.lineStart(last.previous()).position() ||
           (after.isValid() && cursor.selectionStart() >= after.position());
}

bool Note::spansLinesToCome(int from, int to) const {
    const QTextBlock last = loading_ ? loading_->lastLines : QTextBlock();
    return last.isValid() && from < last.position() && to >= last.position();
}

qsizetype Note::offsetOf(int position) const {
    const QTextBlock last = loading_ ? loading_->lastLines : QTextBlock();
    return lines_.offsetOf(position) +
           (last.isValid() && position >= last.position() ? loading_->between : 0);
}

int Note::positionOf(qsizetype offset) const {
    const QTextBlock last = loading_ ? loading_->lastLines : QTextBlock();
    if (!last.isValid()) {
        return lines_.positionOf(offset);
    }
    const qsizetype lastAt = lines_.offsetOf(last.position());
    if (offset < lastAt) {
        return lines_.positionOf(offset);
    }
    return lines_.positionOf(std::max(lastAt, offset - loading_->between));
}

int Note::lineNumberOf(const QTextBlock& block) const {
    const QTextBlock last = loading_ ? loading_->lastLines : QTextBlock();
    return lines_.lineNumber(block) +
           (last.isValid() && block.position() >= last.position() ? loading_->linesBetween : 0);
}

bool Note::isEditedWhileLoading() const {
    return loading_ && loading_->edits && loading_->edits->changesText();
}

bool Note::showsRange(qsizetype start, qsizetype length) const {
    const QTextBlock last = loading_->lastLines;
    if (!last.isValid()) {
        return start + length <= lines_.offsetOf(lastLineStart());
    }
    const qsizetype lastAt = lines_.offsetOf(last.position());
    return start + length <= lastAt || start >= lastAt + loading_->between;
}

int Note::lastLineStart() const {
    return lines_.lineStart(document_->lastBlock()).position();
}

QString Note::firstLinesText() const {
    const QTextBlock last = loading_->lastLines;
    return lines_.text(0, last.isValid() ? last.position() : document_->characterCount() - 1, lineBreak());
}

QString Note::lastLinesText() const {
    const QTextBlock last = loading_->lastLines;
    return last.isValid() ? lines_.text(last.position(), document_->characterCount() - 1, lineBreak())
                          : QString();
}

void Note::takeBuiltDocument() {
    loading_->puttingIn = true;
    DocumentBuild::Built built = loading_->build->take();
    emit aboutToReplaceDocument();
    QTextDocument* previous = document_;
    built.document->setParent(this);
    // The whole document holds the text weighed, once it has the edits.
    const std::optional<std::uint64_t> weighed = weighedBytes_;
    const std::uint64_t putInSince = unitsPutInSince_;
    // The block belongs to the document let go below.
    loading_->lastLines = QTextBlock();
    adopt(Document{built.document, built.layout, built.lines, built.mirror, std::nullopt, std::nullopt});
    if (loading_->edits) {
        document_->setUndoRedoEnabled(true);
        loading_->edits->replay(lines_);
    }
    weighedBytes_ = weighed;
    unitsPutInSince_ = putInSince;
    emit documentReplaced();
    delete previous;
    loading_->puttingIn = false;
    endLoading();
}

void Note::endLoading() {
    const std::function<void()> loaded = std::move(loading_->loaded);
    const bool edited = isEditedWhileLoading();
    // The text read IS the note's text: it is kept as the known text, never
    // taken back out of the document. One the person edited meanwhile is
    // taken out on a worker, as after any edit.
    const QString text = std::move(loading_->text);
    loading_.reset();
    document_->setUndoRedoEnabled(true);
    if (edited) {
        readyTextSoon();
    } else {
        know(text);
    }
    emit loadingChanged();
    emit changed();
    if (loaded) {
        loaded();
    }
    // The edits made while it loaded are changes to save, which whoever
    // `loaded` told hears now.
    if (edited) {
        emit changed();
    }
}

void Note::followLoadingEdit() {
    if (loading_ && loading_->edits && !loading_->puttingIn) {
        loading_->edits->follow(document_->availableUndoSteps(), loading_->steppingHistory, firstLinesText(),
                                lastLinesText());
    }
}

}  // namespace scrivloom
