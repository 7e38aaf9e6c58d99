#pragma once

namespace scrivloom {

class ActionRegistry;

// Adds to `actions` the standard editing items of the Edit menu ("undo:",
// "redo:", "cut:", "copy:", "paste:", "selectAll:"). Each acts on the text
// field that has the keyboard focus (the note, or the field of a prompt or
// of the palette) as its key would there, and only while that field allows
// it; their items follow the focus, the field's text, selection and undo
// steps, and the clipboard as they change. Main thread only.
void addEditingActions(ActionRegistry& actions);

}  // namespace scrivloom
