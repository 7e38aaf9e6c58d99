#pragma once

namespace scrivloom {

class ActionRegistry;

// Adds to `actions` the front editor's own actions (ActionRules::onEditor):
// selecting the caret's line, word or paragraph, the font size a step up,
// down or back to the default, and going to a line.
void addEditorActions(ActionRegistry& actions);

}  // namespace scrivloom
