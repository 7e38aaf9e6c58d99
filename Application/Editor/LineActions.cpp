/*
 * Turns the pure edits of LineEdits into undoable edits of the view's note. Each action hands
 * apply a plan that reads the note and answers a MarkEdit, or nothing. apply runs that plan inside
 * view_.editByPerson, maps the edit's note offsets to document positions through NoteLines,
 * inserts its text there and may then move the caret. Indent and outdent go through lineEdit,
 * which cuts out the logical line around a position and shifts the line-relative edit back to note
 * offsets; swipe picks between them by direction and modifiers.
 */
#include "Application/Editor/LineActions.h"

#include <QTextBlock>

#include "Application/Editor/NoteTextView.h"

namespace scrivloom {

LineActions::LineActions(NoteTextView& view) : QObject(&view), view_(view) {}

bool LineActions::apply(const std::function<std::optional<MarkEdit>()>& plan, bool placesCaret) {
    std::optional<MarkEdit> planned;
    // The first callback calls plan and turns its edit into a cursor over the range to replace;
    // the second inserts the planned text there; the third answers that text. All three share
    // planned, which the code after the call reads too. With no plan, the cursor spans the empty
    // range at offset 0 and nothing is inserted.
    const bool made = view_.editByPerson(
        [this, &plan, &planned] {
            planned = plan();
            const TextEdit edit = planned ? planned->edit : TextEdit{};
            const NoteLines& lines = view_.lines();
            QTextCursor cursor(view_.document());
            cursor.setPosition(lines.positionOf(edit.location));
            cursor.setPosition(lines.positionOf(edit.location + edit.length), QTextCursor::KeepAnchor);
            return cursor;
        },
        [this, &planned](QTextCursor& cursor) {
            if (planned) {
                view_.lines().insert(cursor, planned->edit.text);
            }
        },
        [&planned] { return planned ? planned->edit.text : QString(); });
    // With no edit made or none planned, the caret stays where it is and indentLine and
    // outdentLine do not mark the note dirty.
    if (!made || !planned) {
        return false;
    }
    if (placesCaret) {
        QTextCursor moved(view_.document());
        // The caret is a note offset, so it goes through positionOf like the edit's ends.
        moved.setPosition(view_.lines().positionOf(planned->caret));
        view_.setTextCursor(moved);
    }
    return true;
}

void LineActions::wrapSelection(QStringView marker) {
    apply(
        [this, marker] {
            const NoteLines& lines = view_.lines();
            const QTextCursor cursor = view_.textCursor();
            const QString selected =
                lines.text(cursor.selectionStart(), cursor.selectionEnd(), QStringLiteral("\n"));
            // The selection's ends are document positions; offsetOf turns them into note offsets,
            // so a line break counts as one in the length, as it does in the selected text joined
            // with "\n".
            const qsizetype start = lines.offsetOf(cursor.selectionStart());
            return std::optional(scrivloom::wrapSelection(
                start, lines.offsetOf(cursor.selectionEnd()) - start, selected, marker));
        },
        true);
}

void LineActions::indentLine(std::optional<qsizetype> position, IndentStyle style) {
    const bool made = apply(
        [this, position, style]() -> std::optional<MarkEdit> {
            if (view_.swipePositive) {
                view_.swipePositive();
            }
            // An indent always has an edit, so the optional is never empty here. Its caret is left
            // at 0 and goes unused, because placesCaret is false.
            return MarkEdit{*lineEdit(position, style)};
        },
        false);
    if (made && view_.shouldMarkDirty) {
        view_.shouldMarkDirty();
    }
}

void LineActions::outdentLine(std::optional<qsizetype> position) {
    const bool made = apply(
        [this, position]() -> std::optional<MarkEdit> {
            if (view_.swipeNegative) {
                view_.swipeNegative();
            }
            // A line that starts with none of the outdent prefixes gives no edit, and apply then
            // returns false.
            if (const std::optional<TextEdit> edit = lineEdit(position, std::nullopt)) {
                return MarkEdit{*edit};
            }
            return std::nullopt;
        },
        false);
    if (made && view_.shouldMarkDirty) {
        view_.shouldMarkDirty();
    }
}

std::optional<TextEdit> LineActions::lineEdit(std::optional<qsizetype> position,
                                              std::optional<IndentStyle> style) const {
    const NoteLines& lines = view_.lines();
    const int at = static_cast<int>(position.value_or(view_.textCursor().position()));
    const QTextBlock block = view_.document()->findBlock(at);
    const QTextBlock first = lines.lineStart(block);
    const QTextBlock last = lines.lineEnd(block);
    const qsizetype start = lines.offsetOf(first.position());
    // The line may span several blocks (lineStart to lineEnd); its text runs to the end of the
    // last block, without that block's terminator.
    const QString line =
        lines.text(first.position(), last.position() + last.length() - 1, QStringLiteral("\n"));
    // Example: a line whose first block starts at note offset 120, with `at` at offset 125, gives
    // offset 5. indentLine answers location 0, which the shift below makes 120.
    const qsizetype offset = lines.offsetOf(at) - start;
    std::optional<TextEdit> edit = style ? std::optional(scrivloom::indentLine(line, offset, *style))
                                         : scrivloom::outdentLine(line, offset);
    if (edit) {
        edit->location += start;
    }
    return edit;
}

void LineActions::swipe(int position, qreal horizontalDelta, Qt::KeyboardModifiers modifiers) {
    if (horizontalDelta > 0) {
        outdentLine(position);
    } else if (horizontalDelta < 0) {
        // Shift wins over Control when both are held; a zero delta does nothing.
        const IndentStyle style = modifiers.testFlag(Qt::ShiftModifier)     ? IndentStyle::DashItem
                                  : modifiers.testFlag(Qt::ControlModifier) ? IndentStyle::BulletItem
                                                                            : IndentStyle::Spaces;
        indentLine(position, style);
    }
}

}  // namespace scrivloom
