#pragma once

#include <QObject>
#include <memory>
#include <optional>

#include "Application/Commands/CommandItem.h"

namespace scrivloom {

class ActionRegistry;
class CommandPickerWindowController;

// The command palette as the shell uses it: its window, made on first use,
// and the entry picked last (theCommandTuple), which the actions that run an
// entry by its name (a script, another program's service) read. Owned by the
// application delegate; the actions it performs picks through outlive it.
// Main thread only.
class CommandPalette : public QObject {
    Q_OBJECT

public:
    // Adds `quickCommand:` and `quickRunScript:` to `actions`.
    explicit CommandPalette(ActionRegistry& actions);
    ~CommandPalette() override;

    // Made on first use and kept as long as the palette.
    CommandPickerWindowController& commandPickerWindowController();
    // Opens the palette (`quickCommand:`, or `quickRunScript:` with only the
    // scripts listed); a pick goes to performPick.
    void quickCommand(bool onlyShowScripts);
    // A pick, from this palette or one opened on outside text: `item`
    // becomes theCommandTuple and its action runs. False when no action
    // took it (an unknown selector, one that is refused now).
    bool performPick(const CommandItem& item);

    // The entry picked last; nothing before the first pick.
    const std::optional<CommandItem>& theCommandTuple() const { return theCommandTuple_; }

private:
    const ActionRegistry& actions_;
    std::optional<CommandItem> theCommandTuple_;
    std::unique_ptr<CommandPickerWindowController> commandPickerWindowController_;
};

}  // namespace scrivloom
