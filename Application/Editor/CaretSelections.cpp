/*
 * Sets the view's selection around its caret. The laid-out row comes from moving to the start and
 * end of the line, the word is the one Qt finds under the cursor, and the note's line comes from
 * the view's NoteLines.
 */
#include "Application/Editor/CaretSelections.h"

#include <QTextBlock>
#include <QTextCursor>

#include "Application/Editor/NoteTextView.h"

namespace scrivloom {

void selectCaretLine(NoteTextView& view) {
    QTextCursor cursor = view.textCursor();
    cursor.movePosition(QTextCursor::StartOfLine);
    cursor.movePosition(QTextCursor::EndOfLine, QTextCursor::KeepAnchor);
    view.setTextCursor(cursor);
}

void selectCaretWord(NoteTextView& view) {
    QTextCursor cursor = view.textCursor();
    cursor.select(QTextCursor::WordUnderCursor);
    view.setTextCursor(cursor);
}

void selectCaretParagraph(NoteTextView& view) {
    const NoteLines& lines = view.lines();
    const QTextBlock block = view.textCursor().block();
    const QTextBlock last = lines.lineEnd(block);
    QTextCursor cursor(view.document());
    cursor.setPosition(lines.lineStart(block).position());
    // The paragraph with its line break, when it has one.
    const QTextBlock next = last.next();
    // A QTextBlock's length counts its closing separator, so for the last block, position + length
    // − 1 stops just before it, at the document's end.
    cursor.setPosition(next.isValid() ? next.position() : last.position() + last.length() - 1,
                       QTextCursor::KeepAnchor);
    view.setTextCursor(cursor);
}

}  // namespace scrivloom
