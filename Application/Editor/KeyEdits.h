#pragma once

#include <QTextBlockFormat>
#include <QTextCursor>
#include <functional>
#include <optional>

class QKeyEvent;

namespace scrivloom {

class NoteLines;

// The note's side of the keys typed into it: which keys edit, and the edits
// made for them with the mending the note's lines need (NoteLines.h): a
// block that lost the format saying what its separator stands for gets it
// back, a block an edit made too long is cut again, and a deleting key
// beside a silent separator deletes the character beyond it. Main thread
// only; nothing here fails.

// Whether a key deletes text.
bool isDeletion(const QKeyEvent* event);
// Whether a key asks to change the text (typing, deleting, pasting,
// undoing), as opposed to moving, selecting or copying, which a read-only
// view still does.
bool asksToEdit(const QKeyEvent* event);
// Whether a key types a character (a printable one or a tab).
bool typesCharacter(const QKeyEvent* event);

// What a key that edits puts in place of the caret's selection, in a note
// whose own line break is `lineBreak`: the characters it types, the line
// break (a line separator for the key that asks for one), or nothing for a
// key that deletes.
QString textOfKey(const QKeyEvent* event, const QString& lineBreak);

// Before a deleting key: with `caret` beside a silent separator, the caret
// moved across it, so that the key deletes the character beyond it rather
// than the separator alone; nothing when it stays.
std::optional<QTextCursor> stepOverSilentSeparator(const QTextCursor& caret, const QKeyEvent* event);

// Whether an edit of `caret`'s selection that adds up to `added` units (or
// `deletes`) may need mending after it: it removes a selection that loses a
// block's format, or it may leave a block longer than an edit may make it.
bool mayNeedMending(const QTextCursor& caret, qsizetype added, bool deletes);

// The edit a key makes on the caret's selection when the view makes it
// itself (mayNeedMending): typing, Backspace, Delete or Cut; nothing for
// another key. Cut's copy is the caller's.
std::optional<std::function<void(QTextCursor&)>> editOfKey(const QKeyEvent* event);

// Makes `edit` on `cursor`'s selection with its mending, as one undo step:
// the document undoes a step only as far back as its edit block began, and
// the text edit's own handling of a key cannot run inside one (it lays out
// the caret's block before the document has). `cursor` ends where the edit
// ends.
void editAndMend(NoteLines& lines, QTextCursor& cursor, const std::function<void(QTextCursor&)>& edit);

// After an edit of any other kind, as an undo step of its own: puts back
// the format `lost` by removing a selection from `selectionStart` (see
// NoteLines::formatLostByRemoving), and cuts `caretBlock` again when the
// edit made it too long.
void mendAfterEdit(NoteLines& lines, const QTextBlock& caretBlock,
                   const std::optional<QTextBlockFormat>& lost, int selectionStart);

}  // namespace scrivloom
