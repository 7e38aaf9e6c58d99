#include "Application/Shell/WindowActions.h"

#include <QWidget>

#include "Application/Commands/Settings.h"
#include "Application/Shell/ActionRegistry.h"
#include "Application/Shell/CommandRunner.h"
#include "Application/Shell/Selectors.h"
#include "Application/Shell/WindowController.h"

namespace scrivloom {

namespace {

bool rearranging(const ActionContext& context) {
    return context.window->isReorderingText();
}

// Why the history list stays closed while the table covers the note.
QString historyWhileRearranging() {
    return QObject::tr(
        "The paragraphs of the note are being rearranged, so the history list stays closed. "
        "Try again once the new order is saved or cancelled.");
}

// The window's member `action`, run on the front window.
ActionRules windowDoing(void (WindowController::*action)()) {
    return ActionRules::onWindow([action](WindowController& window, QObject*) { (window.*action)(); });
}

}  // namespace

void addWindowActions(ActionRegistry& actions, const CommandRunner& runner) {
    actions.add(selectors::kToggleLinkMode, windowDoing(&WindowController::toggleLinkMode)
                                                .shownAs(QObject::tr("Link Mode"))
                                                .checkedBy(settings::linkMode()));
    actions.add(selectors::kToggleWindowFloat, windowDoing(&WindowController::toggleWindowFloat)
                                                   .shownAs(QObject::tr("Float on Top"))
                                                   .checkedBy(settings::floatWindow()));
    actions.add(selectors::kToggleInfoSidebar,
                windowDoing(&WindowController::toggleInfoSidebar).shownAs(QObject::tr("Show/Hide Info")));
    // A run under way writes its result into the note when it ends: the
    // table must not cover the note meanwhile, or saving the new order would
    // write over that result (or the result over the new order).
    actions.add(selectors::kRearrangeText, windowDoing(&WindowController::rearrangeText)
                                               .shownAs(QObject::tr("Rearrange Text"))
                                               .enabledIn([&runner](const ActionContext& context) {
                                                   return rearranging(context) || !runner.isRunPending();
                                               }));
    actions.add(selectors::kSaveReorder, windowDoing(&WindowController::saveReorder));
    actions.add(selectors::kCancelReorder, windowDoing(&WindowController::cancelReorder)
                                               .shownAs(QObject::tr("Cancel Rearranging"))
                                               .enabledIn(rearranging));
    // Its previews and restores would go under the rearranging table.
    actions.add(selectors::kShowHistory,
                ActionRules::onWindow([](WindowController& window, QObject* sender) {
                    window.showHistory(qobject_cast<QWidget*>(sender));
                }).refusedIn([](const ActionContext& context) -> std::optional<QString> {
                    if (rearranging(context)) {
                        return historyWhileRearranging();
                    }
                    return std::nullopt;
                }));
}

}  // namespace scrivloom
