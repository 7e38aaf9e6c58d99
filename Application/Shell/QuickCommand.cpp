/*
 * Makes the command picker on first use and runs the command picked in it.
 */
#include <QPointer>

#include "Application/Shell/AppDelegate.h"
#include "Application/Shell/CommandPickerWindowController.h"

namespace scrivloom {

CommandPickerWindowController& AppDelegate::commandPickerWindowController() {
    if (!commandPickerWindowController_) {
        commandPickerWindowController_ = std::make_unique<CommandPickerWindowController>();
    }
    return *commandPickerWindowController_;
}

void AppDelegate::quickCommand(bool onlyShowScripts) {
    CommandPickerWindowController& palette = commandPickerWindowController();
    palette.onlyShowScripts = onlyShowScripts;
    palette.showWindow();
    // The callback holds a guarded pointer, so nothing runs once the delegate is gone or when no
    // command was picked.
    QPointer<AppDelegate> weakSelf(this);
    palette.didSelectCommand = [weakSelf](std::optional<CommandItem> item) {
        if (!weakSelf || !item) {
            return;
        }
        // The picked item is kept before `perform`, so the command that runs can read it.
        weakSelf->theCommandTuple = item;
        weakSelf->perform(item->selector);
    };
}

}  // namespace scrivloom
