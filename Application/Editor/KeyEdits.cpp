/*
 * Sorts key events into edits and non-edits, builds the cursor edits for the keys the view can
 * make itself, and applies the note's line mending around edits. editOfKey and editAndMend make a
 * key's edit and its mending one undo step; mendAfterEdit mends after any other edit as a step of
 * its own. stepOverSilentSeparator moves the caret before a deleting key so that the key reaches a
 * real character.
 */
#include "Application/Editor/KeyEdits.h"

#include <QKeyEvent>
#include <QTextBlock>
#include <QTextDocument>

#include "Application/Editor/NoteLines.h"

namespace scrivloom {

bool isDeletion(const QKeyEvent* event) {
    // Backspace counts by key alone, with any modifier but Control; Control+Backspace counts only
    // if it matches one of the platform deletion bindings that follow.
    return (event->key() == Qt::Key_Backspace && !event->modifiers().testFlag(Qt::ControlModifier)) ||
           event->matches(QKeySequence::Delete) || event->matches(QKeySequence::DeleteStartOfWord) ||
           event->matches(QKeySequence::DeleteEndOfWord) || event->matches(QKeySequence::DeleteEndOfLine) ||
           event->matches(QKeySequence::DeleteCompleteLine);
}

bool typesCharacter(const QKeyEvent* event) {
    const QString typed = event->text();
    // Only the first character is tested; a tab passes though it is not printable, while Return's
    // text is a control character and falls to the separator bindings in textOfKey.
    return !typed.isEmpty() && (typed.front().isPrint() || typed.front() == u'\t');
}

bool asksToEdit(const QKeyEvent* event) {
    if (isDeletion(event)) {
        return true;
    }
    for (const QKeySequence::StandardKey edit :
         {QKeySequence::Paste, QKeySequence::Cut, QKeySequence::Undo, QKeySequence::Redo,
          QKeySequence::InsertParagraphSeparator, QKeySequence::InsertLineSeparator}) {
        if (event->matches(edit)) {
            return true;
        }
    }
    // A Control or Meta chord that matched none of the edit bindings above is a shortcut, not
    // typing, even when it carries text.
    if (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) {
        return false;
    }
    return typesCharacter(event);
}

QString textOfKey(const QKeyEvent* event, const QString& lineBreak) {
    if (typesCharacter(event)) {
        return event->text();
    }
    if (event->matches(QKeySequence::InsertParagraphSeparator)) {
        return lineBreak;
    }
    if (event->matches(QKeySequence::InsertLineSeparator)) {
        return QString(QChar::LineSeparator);
    }
    return QString();
}

std::optional<QTextCursor> stepOverSilentSeparator(const QTextCursor& caret, const QKeyEvent* event) {
    // With a selection, the key deletes the selection itself, so the caret stays where it is.
    if (caret.hasSelection()) {
        return std::nullopt;
    }
    // Deleting a silent separator would only join two blocks: the key
    // deletes the character on the other side of it instead.
    const QTextBlock block = caret.block();
    const bool backspace = event->key() == Qt::Key_Backspace && event->modifiers() == Qt::NoModifier;
    QTextCursor moved = caret;
    if (backspace && caret.atBlockStart() && NoteLines::continuesLine(block) &&
        NoteLines::joinedBy(block).isNull()) {
        // Example: blocks "abc" and "def" silently joined, caret at 4 (the start of "def"); moving
        // it to 3 makes Backspace delete the c at 2.
        moved.setPosition(caret.position() - 1);
        return moved;
    }
    // Matching the key against the platform's bindings costs more than the
    // rest, on every key typed: it is asked last.
    if (caret.atBlockEnd() && NoteLines::continuesLine(block.next()) &&
        NoteLines::joinedBy(block.next()).isNull() && event->matches(QKeySequence::Delete)) {
        moved.setPosition(caret.position() + 1);
        return moved;
    }
    return std::nullopt;
}

bool mayNeedMending(const QTextCursor& caret, qsizetype added, bool deletes) {
    if (NoteLines::formatLostByRemoving(caret)) {
        return true;
    }
    const QTextDocument* document = caret.document();
    const QTextBlock first = document->findBlock(caret.selectionStart());
    const QTextBlock last = document->findBlock(caret.selectionEnd());
    // Removing a selection over several blocks, or a deletion at a block's
    // edge, joins blocks: the length they come to is not worth working out.
    const bool joins =
        first != last || (deletes && !caret.hasSelection() && (caret.atBlockStart() || caret.atBlockEnd()));
    // length() - 1 leaves out the separator. Text the edit would remove is not subtracted, so this
    // can answer yes for an edit that stays short, but not no for one that makes its block too
    // long.
    return joins || first.length() - 1 + added > NoteLines::kLongestBlock;
}

std::optional<std::function<void(QTextCursor&)>> editOfKey(const QKeyEvent* event) {
    const bool backspace = event->key() == Qt::Key_Backspace && event->modifiers() == Qt::NoModifier;
    const bool forward = event->matches(QKeySequence::Delete);
    const bool cut = event->matches(QKeySequence::Cut);
    const bool types = !backspace && !forward && !cut && typesCharacter(event);
    if (!backspace && !forward && !cut && !types) {
        return std::nullopt;
    }
    return [text = types ? event->text() : QString(), backspace, forward](QTextCursor& cursor) {
        if (!text.isEmpty()) {
            cursor.insertText(text);
        } else if (cursor.hasSelection()) {
            cursor.removeSelectedText();
        } else if (backspace) {
            cursor.deletePreviousChar();
        } else if (forward) {
            cursor.deleteChar();
        }
    };
}

void editAndMend(NoteLines& lines, QTextCursor& cursor, const std::function<void(QTextCursor&)>& edit) {
    // Both are read before the edit, which removes the blocks the format and the start are taken
    // from.
    const std::optional<QTextBlockFormat> lost = NoteLines::formatLostByRemoving(cursor);
    const int selectionStart = cursor.selectionStart();
    cursor.beginEditBlock();
    edit(cursor);
    if (lost) {
        lines.putBackFormat(selectionStart, *lost);
    }
    // The block the cursor ends in is the one the edit can have lengthened.
    lines.cutLongBlock(cursor.block());
    cursor.endEditBlock();
}

void mendAfterEdit(NoteLines& lines, const QTextBlock& caretBlock,
                   const std::optional<QTextBlockFormat>& lost, int selectionStart) {
    const bool tooLong = caretBlock.length() - 1 > NoteLines::kLongestBlock;
    if (!lost && !tooLong) {
        return;
    }
    // A fresh cursor's edit block groups both mending steps into one undo step, apart from the
    // edit before it.
    QTextCursor step(lines.document());
    step.beginEditBlock();
    if (lost) {
        lines.putBackFormat(selectionStart, *lost);
    }
    lines.cutLongBlock(caretBlock);
    step.endEditBlock();
}

}  // namespace scrivloom
