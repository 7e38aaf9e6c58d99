#include "Application/Shell/CommandActions.h"

#include "Application/Commands/PasteAroundLines.h"
#include "Application/Integrations/ServiceCommands.h"
#include "Application/Shell/ActionRegistry.h"
#include "Application/Shell/ActionTable.h"
#include "Application/Shell/CommandPalette.h"
#include "Application/Shell/CommandRunner.h"
#include "Application/Shell/Selectors.h"
#include "Application/Shell/UnavailableHere.h"
#include "Platform/AppKit/Pasteboard.h"

namespace scrivloom {

void addCommandActions(ActionRegistry& actions, CommandRunner& runner, const CommandPalette& palette) {
    for (const Action& row : actionTable()) {
        if (actions.action(row.selector) == nullptr) {
            actions.add(row.selector, ActionRules::doing(
                                          [&runner, &row] { runner.runCommand(row.makeCommand(), row.kind); })
                                          .unavailableWhile(unavailableHere(row.selector))
                                          .startingRun());
        }
    }
    // A run of its own, so that it has its own history entry instead of
    // rewriting the entry of whichever run came before.
    for (const auto& [selector, place] : {std::pair{selectors::kPasteAfterEachLine, LinePlace::After},
                                          std::pair{selectors::kPasteBeforeEachLine, LinePlace::Before}}) {
        actions.add(selector, ActionRules::doing([&runner, place = place] {
                                  if (const auto clipboard = platform::Pasteboard::general().string()) {
                                      runner.runCommand(
                                          std::make_shared<ZPasteAroundLines>(*clipboard, place),
                                          CompletionKind::AlwaysQuiet);
                                  }
                              }).startingRun());
    }
    actions.add(selectors::kRepeatLastCommand,
                ActionRules::doing([&runner] { runner.repeatLastCommand(); })
                    .enabledWhile([&runner] { return runner.lastCommand() != nullptr; })
                    .titled([&runner]() -> std::optional<QString> {
                        if (!runner.lastCommand()) {
                            return std::nullopt;
                        }
                        return QStringLiteral("Repeat ") + runner.lastCommand()->name();
                    })
                    .startingRun());
    actions.add(selectors::kRunThirdPartyService,
                ActionRules::doing([&runner, &palette] {
                    auto command = std::make_shared<ZRunThirdPartyService>();
                    if (const auto& theCommandTuple = palette.theCommandTuple()) {
                        command->thirdPartyServiceName = theCommandTuple->name;
                    }
                    // A failure brings the sentence that says why.
                    runner.runCommand(std::move(command), CompletionKind::SuccessDecides);
                }).startingRun());
}

}  // namespace scrivloom
