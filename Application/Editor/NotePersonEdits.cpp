// Note's door for the edits the person makes in the view that shows it.
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "Application/Editor/KeyEdits.h"
#include "Application/Editor/Note.h"

namespace scrivloom {

std::optional<QString> Note::editByPerson(const std::function<QTextCursor()>& caret,
                                          const std::function<void(QTextCursor&)>& make, Making making,
                                          QStringView added) {
    finishPuttingIn();
    if (std::optional<QString> refused = refusal()) {
        return refused;
    }
    QTextCursor cursor = caret();
    // Weighed only near the limit: a key on a long note reads no text.
    if (mayExceed(length() + added.size(), largestText) && !surelyFits(added)) {
        const QString current = text();
        weighedBytes_ = noteBytes(current);
        unitsPutInSince_ = 0;
        const qsizetype start = lines_.offsetOf(cursor.selectionStart());
        const qsizetype end = lines_.offsetOf(cursor.selectionEnd());
        if (auto refused = oversizeRefusal(current, textIn(start, end - start), added, weighedBytes_)) {
            return refused;
        }
    }
    switch (making) {
        case Making::Within:
            editAndMend(lines_, cursor, make);
            break;
        case Making::ByToolkit: {
            const std::optional<QTextBlockFormat> lost = NoteLines::formatLostByRemoving(cursor);
            const int selectionStart = cursor.selectionStart();
            const int revision = document_->revision();
            make(cursor);
            if (document_->revision() != revision) {
                mendAfterEdit(lines_, cursor.block(), lost, selectionStart);
            }
            break;
        }
        case Making::Unmended:
            make(cursor);
            break;
    }
    return std::nullopt;
}

}  // namespace scrivloom
