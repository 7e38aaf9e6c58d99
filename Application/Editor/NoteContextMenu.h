#pragma once

class QMenu;
class QPoint;

namespace scrivloom {

class NoteTextView;

// The context menu of the note's view, at `position` (viewport
// coordinates): the items the view's owner gives (NoteTextView::menuItems:
// the application's editing actions), or else the view's own Undo, Redo,
// Cut, Copy, Paste, Delete and Select All (named "edit-undo", "edit-redo",
// "edit-cut", "edit-copy", "edit-paste", "edit-delete", "select-all"), each
// greyed while it cannot act. Every item edits through the view's slots,
// and so through its one edit entry, as its key does. The menu is the
// caller's to show, and goes when it closes; main thread only.
QMenu* makeNoteContextMenu(NoteTextView& view);

}  // namespace scrivloom
