#pragma once

namespace scrivloom {

class ActionRegistry;
class CommandRunner;

// Adds to `actions` one action per command row of the action table whose
// selector has none yet (a row whose item performs one of the application's
// own actions, added before, only counts its command and offers it in the
// palette), and the other actions that start a run through `runner`: the
// pastes around each line, the repeat of the last command and the run of
// the other program's filter a palette pick names. Each runs on the text of
// the request it is performed for and answers whether a run started. Also
// cancelling the run under way ("cancelOperation:", Escape), enabled only
// while one is. `runner` outlives the actions.
void addCommandActions(ActionRegistry& actions, CommandRunner& runner);

}  // namespace scrivloom
