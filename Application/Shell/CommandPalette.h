#pragma once

#include <QObject>
#include <functional>
#include <memory>

#include "Application/Commands/CommandItem.h"
#include "Application/Shell/RunRequest.h"

namespace scrivloom {

class ActionRegistry;
class CommandPickerWindowController;

// The command palette as the shell uses it: its window, made on first use,
// and the picks made in it, each performed as a request that carries the
// entry's name to the actions that run an entry by its name (a script,
// another program's filter). Owned by the application delegate; the actions
// it performs picks through outlive it. Main thread only.
class CommandPalette : public QObject {
    Q_OBJECT

public:
    // Adds `quickCommand:` and `quickRunScript:` to `actions`.
    explicit CommandPalette(ActionRegistry& actions);
    ~CommandPalette() override;

    // Made on first use and kept as long as the palette.
    CommandPickerWindowController& commandPickerWindowController();
    // What a pick of `item` asks for, in one opening of the palette.
    using RequestFor = std::function<RunRequest(const CommandItem& item)>;
    // Opens the palette for picks that `requestFor` makes requests of: every
    // entry is listed (only the scripts with `onlyShowScripts`), and a row is
    // greyed, with the reason as its tooltip, while its request would be
    // refused. Nothing of an earlier opening stays; the caller then says
    // where a pick goes (didSelectCommand, didSelectCommandForNewNode).
    CommandPickerWindowController& open(RequestFor requestFor, bool onlyShowScripts = false);
    // Opens the palette on the note (`quickCommand:`, or `quickRunScript:`
    // with only the scripts listed); a pick goes to performPick.
    void quickCommand(bool onlyShowScripts);
    // A pick in the application's window: the entry's action runs on the
    // note with the entry's name; answers what became of it.
    RunOutcome performPick(const CommandItem& item);

private:
    const ActionRegistry& actions_;
    std::unique_ptr<CommandPickerWindowController> commandPickerWindowController_;
};

}  // namespace scrivloom
