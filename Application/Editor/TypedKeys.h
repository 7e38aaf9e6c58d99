#pragma once

#include <functional>

class QKeyEvent;

namespace scrivloom {

class NoteTextView;

// The keys pressed in the note's view. A key that edits (typing, deleting,
// a line break, cut, paste, undo, redo) goes to the note through the view's
// one edit entry (NoteTextView::editByPerson), which refuses it with a sign
// when the note or the view takes no edit; the others (moving, selecting,
// copying) are the toolkit's, except that a move by one character that only
// crosses a silent separator goes on by one more. A child of nothing: the
// view owns it. Main thread only.
class TypedKeys {
public:
    // `toolkit` is the toolkit editor's own handling of a key.
    TypedKeys(NoteTextView& view, std::function<void(QKeyEvent*)> toolkit);

    // Handles `event`, which the view got: the whole note is in already.
    void press(QKeyEvent* event);

private:
    // A key that types, deletes or breaks the line.
    void edit(QKeyEvent* event, bool types);
    // A key that changes no text.
    void move(QKeyEvent* event);

    NoteTextView& view_;
    std::function<void(QKeyEvent*)> toolkit_;
};

}  // namespace scrivloom
