#pragma once

namespace scrivloom {

class ActionRegistry;
class CommandPalette;
class CommandRunner;

// Adds to `actions` one action per command row of the action table whose
// selector has none yet (a row whose item performs one of the application's
// own actions, added before, only counts its command and offers it in the
// palette), and the other actions that start a run through `runner`: the
// pastes around each line, the repeat of the last command and the run of
// the service the palette's pick names. `runner` and `palette` outlive the
// actions.
void addCommandActions(ActionRegistry& actions, CommandRunner& runner, const CommandPalette& palette);

}  // namespace scrivloom
