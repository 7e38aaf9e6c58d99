#include "Application/Shell/CommandActions.h"

#include <tuple>

#include "Application/Commands/PasteAroundLines.h"
#include "Application/Integrations/ServiceCommands.h"
#include "Application/Shell/ActionRegistry.h"
#include "Application/Shell/ActionTable.h"
#include "Application/Shell/CommandRunner.h"
#include "Application/Shell/Selectors.h"
#include "Application/Shell/UnavailableHere.h"
#include "Platform/AppKit/Pasteboard.h"

namespace scrivloom {

void addCommandActions(ActionRegistry& actions, CommandRunner& runner) {
    for (const Action& row : actionTable()) {
        if (actions.action(row.selector) == nullptr) {
            actions.add(row.selector, ActionRules::running([&runner, &row](const RunRequest& request) {
                                          return runner.runCommand(row.makeCommand(), row.kind, request);
                                      })
                                          .shownAs(shownTitle(row))
                                          .unavailableWhile(unavailableHere(row.selector))
                                          .startingRun());
        }
    }
    // A run of its own, so that it has its own history entry instead of
    // rewriting the entry of whichever run came before.
    const std::tuple<const char*, LinePlace, QString> pastes[] = {
        {selectors::kPasteAfterEachLine, LinePlace::After, QObject::tr("Paste After Each Line")},
        {selectors::kPasteBeforeEachLine, LinePlace::Before, QObject::tr("Paste Before Each Line")}};
    for (const auto& [selector, place, title] : pastes) {
        actions.add(selector, ActionRules::running([&runner, place = place](const RunRequest& request) {
                                  const auto clipboard = platform::Pasteboard::general().string();
                                  if (!clipboard) {
                                      return false;
                                  }
                                  auto paste = std::make_shared<ZPasteAroundLines>(*clipboard, place);
                                  return runner.runCommand(std::move(paste), CompletionKind::AlwaysQuiet,
                                                           request);
                              })
                                  .shownAs(title)
                                  .startingRun());
    }
    actions.add(selectors::kRepeatLastCommand,
                ActionRules::running(
                    [&runner](const RunRequest& request) { return runner.repeatLastCommand(request); })
                    .shownAs(QObject::tr("Repeat"), {QKeySequence(Qt::CTRL | Qt::Key_R)})
                    .enabledWhile([&runner] { return runner.lastCommand() != nullptr; })
                    .titled([&runner]() -> std::optional<QString> {
                        if (!runner.lastCommand()) {
                            return std::nullopt;
                        }
                        return QStringLiteral("Repeat ") + runner.lastCommand()->name();
                    })
                    .startingRun());
    // Enabled only while a run is under way, so that otherwise Escape goes
    // to whatever has the keyboard, as it always did.
    actions.add(selectors::kCancelOperation,
                ActionRules::doing([&runner] { runner.cancelRun(); })
                    .shownAs(QObject::tr("Cancel"), {QKeySequence(Qt::Key_Escape)})
                    .enabledWhile([&runner] { return runner.isRunPending(); }));
    actions.add(selectors::kRunThirdPartyService,
                ActionRules::running([&runner](const RunRequest& request) {
                    auto command = std::make_shared<ZRunThirdPartyService>();
                    // The filter the picked entry names; a request without a
                    // name (a key) names none, and the run says so.
                    if (!request.name.isEmpty()) {
                        command->thirdPartyServiceName = request.name;
                    }
                    // A failure brings the sentence that says why.
                    return runner.runCommand(std::move(command), CompletionKind::SuccessDecides, request);
                }).startingRun());
}

}  // namespace scrivloom
