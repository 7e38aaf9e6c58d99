#pragma once

class QWidget;

namespace scrivloom {

class ActionRegistry;
class NotePane;

// Adds to `actions` the front editor's own actions (ActionRules::onEditor):
// selecting the caret's line, word or paragraph, the font size a step up,
// down or back to the default, going to a line, and the line actions of
// its view (LineActions.h: bold, italic, indenting the caret's line with
// spaces or as a bulleted or dashed item, outdenting it), which edit
// through the view's one edit entry and are refused there, as a typed key
// is, while the note or the view takes no edit.
void addEditorActions(ActionRegistry& actions);

// Offers `actions` on `editor` shown in `window`: the line actions, which
// no menu shows, take their keys there, and the context menu of the
// editor's view shows the application's editing items (editingMenuItems).
// For as long as the window and the registry live.
void offerEditorActions(const ActionRegistry& actions, QWidget& window, NotePane& editor);

}  // namespace scrivloom
