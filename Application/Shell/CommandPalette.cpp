#include "Application/Shell/CommandPalette.h"

#include <QPointer>

#include "Application/Shell/ActionRegistry.h"
#include "Application/Shell/CommandPickerWindowController.h"
#include "Application/Shell/Selectors.h"

namespace scrivloom {

CommandPalette::CommandPalette(ActionRegistry& actions) : actions_(actions) {
    actions.add(selectors::kQuickCommand,
                ActionRules::doing([this] {
                    quickCommand(false);
                }).shownAs(QObject::tr("Quick Command…"), {QKeySequence(Qt::CTRL | Qt::Key_K)}));
    // It opens the palette of scripts first: one ellipsis, as every item
    // that asks. Control-R already repeats the last command, so its key adds
    // Alt.
    actions.add(
        selectors::kQuickRunScript,
        ActionRules::doing([this] {
            quickCommand(true);
        }).shownAs(QStringLiteral("Run Script\u2026"), {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_R)}));
}

CommandPalette::~CommandPalette() = default;

CommandPickerWindowController& CommandPalette::commandPickerWindowController() {
    if (!commandPickerWindowController_) {
        commandPickerWindowController_ = std::make_unique<CommandPickerWindowController>();
    }
    return *commandPickerWindowController_;
}

CommandPickerWindowController& CommandPalette::open(RequestFor requestFor, bool onlyShowScripts) {
    CommandPickerWindowController& palette = commandPickerWindowController();
    // The rows follow the rules of the requests their picks make: those of
    // the menu items for the note, those of a run that leaves the note alone
    // for outside text.
    palette.refusal = [&actions = actions_, requestFor = std::move(requestFor)](const CommandItem& item) {
        return actions.refusal(requestFor(item));
    };
    palette.onlyShowScripts = onlyShowScripts;
    palette.showWindow();
    return palette;
}

void CommandPalette::quickCommand(bool onlyShowScripts) {
    CommandPickerWindowController& palette =
        open([](const CommandItem& item) { return RunRequest::forNote(item.selector, item.name); },
             onlyShowScripts);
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
