#include "Application/Shell/CommandPalette.h"

#include <QPointer>

#include "Application/Shell/ActionRegistry.h"
#include "Application/Shell/CommandPickerWindowController.h"
#include "Application/Shell/Selectors.h"

namespace scrivloom {

CommandPalette::CommandPalette(ActionRegistry& actions) : actions_(actions) {
    actions.add(selectors::kQuickCommand, ActionRules::doing([this] { quickCommand(false); }));
    actions.add(selectors::kQuickRunScript, ActionRules::doing([this] { quickCommand(true); }));
}

CommandPalette::~CommandPalette() = default;

CommandPickerWindowController& CommandPalette::commandPickerWindowController() {
    if (!commandPickerWindowController_) {
        commandPickerWindowController_ = std::make_unique<CommandPickerWindowController>();
        // The rows follow the rules of the menu items.
        commandPickerWindowController_->refusal = [&actions = actions_](const CommandItem& item) {
            return actions.refusal(item.selector);
        };
    }
    return *commandPickerWindowController_;
}

void CommandPalette::quickCommand(bool onlyShowScripts) {
    CommandPickerWindowController& palette = commandPickerWindowController();
    palette.onlyShowScripts = onlyShowScripts;
    palette.showWindow();
    QPointer<CommandPalette> weakSelf(this);
    palette.didSelectCommand = [weakSelf](std::optional<CommandItem> item) {
        if (!weakSelf || !item) {
            return;
        }
        weakSelf->performPick(*item);
    };
}

RunOutcome CommandPalette::performPick(const CommandItem& item) {
    return actions_.perform(RunRequest::forNote(item.selector, item.name));
}

}  // namespace scrivloom
