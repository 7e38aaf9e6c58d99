#include "Application/Editor/TypedKeys.h"

#include <QKeyEvent>
#include <QTextBlock>
#include <utility>

#include "Application/Editor/KeyEdits.h"
#include "Application/Editor/NoteTextView.h"

namespace scrivloom {

TypedKeys::TypedKeys(NoteTextView& view, std::function<void(QKeyEvent*)> toolkit)
    : view_(view), toolkit_(std::move(toolkit)) {}

void TypedKeys::press(QKeyEvent* event) {
    // A character typed is none of the keys below, and matching a key
    // against the platform's bindings, on every key typed, costs more than
    // the rest of these checks: it is left out for one.
    const bool types = typesCharacter(event);
    if (!types && !asksToEdit(event)) {
        move(event);
        return;
    }
    event->accept();
    if (!types && event->matches(QKeySequence::Undo)) {
        view_.undo();
    } else if (!types && event->matches(QKeySequence::Redo)) {
        view_.redo();
    } else if (!types && event->matches(QKeySequence::Paste)) {
        view_.paste();
    } else if (!types && event->matches(QKeySequence::Cut)) {
        view_.cut();
    } else {
        edit(event, types);
    }
}

void TypedKeys::edit(QKeyEvent* event, bool types) {
    NoteLines& lines = view_.lines();
    // A deleting key beside a silent separator deletes the character beyond it.
    const QTextCursor caret = view_.textCursor();
    const QTextCursor at = stepOverSilentSeparator(caret, event).value_or(caret);
    // What the key puts in, weighed before it is made.
    const Note::Puts puts = [&lines, event] { return textOfKey(event, lines.lineBreak()); };
    // A line break typed inside a long line must start a line of its own,
    // not another block of that line, and one typed in a line written with
    // another break gets the note's own.
    if ((lines.hasJoinedBlocks() || lines.hasOtherBreaks()) &&
        event->matches(QKeySequence::InsertParagraphSeparator)) {
        view_.editAtCaret([&lines](QTextCursor& cursor) { lines.insertLineBreak(cursor); }, puts, at);
        return;
    }
    const bool deletes = !types && isDeletion(event);
    if (mayNeedMending(at, event->text().size(), deletes)) {
        if (const auto edit = editOfKey(event)) {
            view_.editAtCaret(*edit, puts, at);
            return;
        }
    }
    // The rest the toolkit types itself, faster than an edit made here.
    view_.editByPerson(
        [this, at] {
            view_.setTextCursor(at);
            return at;
        },
        [this, event](QTextCursor& cursor) {
            toolkit_(event);
            cursor = view_.textCursor();
        },
        puts, Note::Making::ByToolkit);
}

void TypedKeys::move(QKeyEvent* event) {
    const int before = view_.textCursor().position();
    toolkit_(event);
    // A move by one character that only crossed a silent separator moved
    // nowhere in the note: it goes on by one more.
    const bool movesByCharacter =
        event->matches(QKeySequence::MoveToNextChar) || event->matches(QKeySequence::MoveToPreviousChar) ||
        event->matches(QKeySequence::SelectNextChar) || event->matches(QKeySequence::SelectPreviousChar);
    const int after = view_.textCursor().position();
    if (movesByCharacter && after != before &&
        view_.lines().offsetOf(after) == view_.lines().offsetOf(before)) {
        toolkit_(event);
    }
}

}  // namespace scrivloom
