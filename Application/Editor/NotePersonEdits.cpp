// Note's door for the edits the person makes in the view that shows it.
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "Application/Editor/KeyEdits.h"
#include "Application/Editor/Note.h"

namespace scrivloom {

std::optional<QString> Note::editByPerson(const std::function<QTextCursor()>& caret,
                                          const std::function<void(QTextCursor&)>& make, const Puts& puts,
                                          Making making) {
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
    // Weighed before it is made: made and taken back, the edit would end
    // what was left to redo, and a long paste would leave its text and
    // layout in the document's buffer, which only grows while its history
    // is on.
    if (std::optional<QString> refused = weighBefore(cursor, puts())) {
        return refused;
    }
    if (making == Making::Within) {
        editAndMend(lines_, cursor, make);
        return std::nullopt;
    }
    const std::optional<QTextBlockFormat> lost = NoteLines::formatLostByRemoving(cursor);
    const int selectionStart = cursor.selectionStart();
    const int revision = document_->revision();
    make(cursor);
    if (document_->revision() != revision) {
        mendAfterEdit(lines_, cursor.block(), lost, selectionStart);
    }
    return std::nullopt;
}

std::optional<QString> Note::weighBefore(const QTextCursor& cursor, QStringView puts) {
    // Taking text out alone never makes the note larger.
    if (puts.isEmpty() || surelyFits(puts.size())) {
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
