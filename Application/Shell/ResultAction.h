#pragma once

namespace scrivloom {

// What becomes of the result of a run on the note: the person's choice,
// stored under settings::defaultAction() as each value's number, so the
// numbers stay as they are. A run on a selection works on the selection
// where a run on the whole note works on the whole text.
enum class ResultAction {
    // The stored value is none of the others: the note and the clipboard
    // stay as they are and no sound plays.
    Nothing = -1,
    // The result takes the text's place. Absent reads as this.
    Replace = 0,
    // The result goes to the clipboard; the note stays as it is.
    CopyToClipboard = 1,
    // The result goes after the text, on a line of its own for a whole note.
    InsertAfter = 2,
    // The result goes before the text, on a line of its own for a whole note.
    InsertBefore = 3,
};

}  // namespace scrivloom
