#pragma once

#include <QList>

class QAction;

namespace scrivloom {

class ActionRegistry;

// Adds to `actions` the standard editing items of the Edit menu ("undo:",
// "redo:", "cut:", "copy:", "paste:", "selectAll:"), and the note's
// "delete:", which only its context menu shows. Each acts on the text
// field that has the keyboard focus (the note, or the field of a prompt or
// of the palette) as its key would there, and only while that field allows
// it; their items follow the focus, the field's text, selection and undo
// steps, and the clipboard as they change. Main thread only.
void addEditingActions(ActionRegistry& actions);

// The items of the note's context menu, from `actions`: Undo, Redo, Cut,
// Copy, Paste, Delete and Select All, a null between groups. The note's view
// edits through its own slots for each, as for its keys.
QList<QAction*> editingMenuItems(const ActionRegistry& actions);

}  // namespace scrivloom
