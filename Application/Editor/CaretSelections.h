#pragma once

namespace scrivloom {

class NoteTextView;

// The Edit menu's selections around the caret of `view`: its line as the
// view lays it out, its word, or its paragraph (the note's line, with its
// line break when it has one). Main thread only.
void selectCaretLine(NoteTextView& view);
void selectCaretWord(NoteTextView& view);
void selectCaretParagraph(NoteTextView& view);

}  // namespace scrivloom
