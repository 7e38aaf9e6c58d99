#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

#include "Application/Editor/LineEdits.h"

namespace scrivloom {

class NoteTextView;

// The text view's editing actions on the caret's line and selection: bold
// and italic marks around the selection, and indenting or outdenting a line
// (LineEdits.h), for the application's actions (the editor's, in the one
// action registry) and for swipes. Each is one undoable edit of the note,
// made through the view's one edit entry (NoteTextView::editByPerson) and
// saved like typing; refused there with a sign, as a typed key is, while
// the note or the view takes no edit. A child of the view it acts on; main
// thread only.
class LineActions : public QObject {
public:
    explicit LineActions(NoteTextView& view);

    // Wraps the selection in `marker`; with nothing selected inserts the
    // pair with the caret between.
    void wrapSelection(QStringView marker);
    // Indents or outdents the line that holds the document position
    // `position` (the caret's when nothing).
    void indentLine(std::optional<qsizetype> position, IndentStyle style);
    void outdentLine(std::optional<qsizetype> position);
    // A horizontal swipe over the document position `position`: to the
    // left indents the line there (Shift: as a dashed item, Control: as a
    // bulleted one), to the right outdents it.
    void swipe(int position, qreal horizontalDelta, Qt::KeyboardModifiers modifiers);

private:
    // The edit `plan` answers once the note is whole and takes edits
    // (nothing: none to make), then made, with the caret put where it says
    // (nothing: the caret stays with its text). Whether an edit was made.
    bool apply(const std::function<std::optional<MarkEdit>()>& plan, bool placesCaret);
    // The edit an indent (`style`) or an outdent (nothing) of the line at
    // `position` makes.
    std::optional<TextEdit> lineEdit(std::optional<qsizetype> position,
                                     std::optional<IndentStyle> style) const;

    NoteTextView& view_;
};

}  // namespace scrivloom
