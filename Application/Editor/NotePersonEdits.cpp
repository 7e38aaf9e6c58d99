// Note's door for the edits the person makes in the view that shows it.
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "Application/Editor/KeyEdits.h"
#include "Application/Editor/Note.h"

namespace scrivloom {
namespace {

// Takes the document back, or forward again, a step at a time until its
// history stands at `steps` (QTextDocument::availableUndoSteps).
void stepHistoryTo(QTextDocument* document, int steps) {
    for (int at = document->availableUndoSteps(); at != steps;) {
        at > steps ? document->undo() : document->redo();
        if (document->availableUndoSteps() == at) {
            return;
        }
        at = document->availableUndoSteps();
    }
}

}  // namespace

std::optional<QString> Note::editByPerson(const std::function<QTextCursor()>& caret,
                                          const std::function<void(QTextCursor&)>& make, Making making,
                                          std::optional<QStringView> puts) {
    finishReplacement();
    if (std::optional<QString> refused = refusal()) {
        return refused;
    }
    QTextCursor cursor = caret();
    // An edit beside the lines still to come of a text loading acts on the
    // whole note; the caret is asked again, in the whole document.
    if (!takesEditAt(cursor)) {
        finishLoading();
        cursor = caret();
    }
    if (making == Making::Unmended) {
        if (loading_) {
            loading_->steppingHistory = true;
        }
        make(cursor);
        if (loading_) {
            loading_->steppingHistory = false;
        }
        return std::nullopt;
    }
    // Weighed once before its first edit, while its text is likely the one
    // known (a loaded note's is), rather than taken out after the edit.
    if (!weighedBytes_ && mayExceed(length(), largestText)) {
        weigh();
    }
    // Made and taken back, a long paste would leave its text and layout in
    // the document's buffer, which only grows while its history is on.
    if (puts) {
        if (std::optional<QString> refused = weighBefore(cursor, *puts)) {
            return refused;
        }
    }
    int stepsBefore = document_->availableUndoSteps();
    if (making == Making::Within) {
        editAndMend(lines_, cursor, make);
    } else {
        const std::optional<QTextBlockFormat> lost = NoteLines::formatLostByRemoving(cursor);
        const int selectionStart = cursor.selectionStart();
        const int revision = document_->revision();
        // The toolkit joins a key to the typing before it in one undo step:
        // near the limit the key starts a step of its own, so that a refused
        // one is taken back alone.
        if (!surelyFits(kToolkitEditUnits)) {
            document_->setModified(false);
        }
        make(cursor);
        if (document_->revision() != revision) {
            // Joined all the same (longer than any key): it can be taken
            // back only with the step it joined.
            if (document_->availableUndoSteps() == stepsBefore && stepsBefore > 0) {
                --stepsBefore;
            }
            mendAfterEdit(lines_, cursor.block(), lost, selectionStart);
        }
    }
    return weighEdit(stepsBefore);
}

std::optional<QString> Note::weighBefore(const QTextCursor& cursor, QStringView puts) {
    if (surelyFits(puts.size())) {
        return std::nullopt;
    }
    const std::uint64_t before = weighedBytes_ && unitsPutInSince_ == 0 ? *weighedBytes_ : weigh();
    const std::uint64_t added = noteBytes(puts);
    if (before + added <= largestText) {
        return std::nullopt;
    }
    const std::uint64_t removed =
        cursor.hasSelection()
            ? noteBytes(lines_.text(cursor.selectionStart(), cursor.selectionEnd(), lineBreak()))
            : 0;
    const std::uint64_t after = before - removed + added;
    if (after <= largestText || after <= before) {
        return std::nullopt;
    }
    return oversizeChangeRefusal(after, largestText);
}

std::optional<QString> Note::weighEdit(int stepsBefore) {
    if (surelyFits(0)) {
        return std::nullopt;
    }
    const std::uint64_t after = weigh();
    if (after <= largestText) {
        return std::nullopt;
    }
    // Past the limit: what the note held before tells whether the edit made
    // it larger, or cut down a note that was past it already.
    const int stepsAfter = document_->availableUndoSteps();
    stepHistoryTo(document_, stepsBefore);
    const std::uint64_t before = weigh();
    if (after <= before) {
        stepHistoryTo(document_, stepsAfter);
        weighedBytes_ = after;
        unitsPutInSince_ = 0;
        return std::nullopt;
    }
    // Nothing refused is left to redo.
    document_->clearUndoRedoStacks(QTextDocument::RedoStack);
    return oversizeChangeRefusal(after, largestText);
}

std::uint64_t Note::weigh() {
    // A text still loading is weighed as loaded, with the lines shown as
    // they are now: taking it whole would wait for the rest of it.
    if (loading_ && loading_->edits) {
        weighedBytes_ = loading_->edits->bytesOf(loading_->text);
    } else {
        weighedBytes_ = noteBytes(text());
    }
    unitsPutInSince_ = 0;
    return *weighedBytes_;
}

}  // namespace scrivloom
