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

}  // namespace

void addWindowActions(ActionRegistry& actions, const CommandRunner& runner) {
    actions.add(selectors::kToggleLinkMode, ActionRules::onWindow([](WindowController& window, QObject*) {
                                                window.toggleLinkMode();
                                            }).checkedBy(settings::linkMode()));
    actions.add(selectors::kToggleWindowFloat, ActionRules::onWindow([](WindowController& window, QObject*) {
                                                   window.toggleWindowFloat();
                                               }).checkedBy(settings::floatWindow()));
    actions.add(selectors::kToggleInfoSidebar, ActionRules::onWindow([](WindowController& window, QObject*) {
                    window.toggleInfoSidebar();
                }));
    // A run under way writes its result into the note when it ends: the
    // table must not cover the note meanwhile, or saving the new order would
    // write over that result (or the result over the new order).
    actions.add(selectors::kRearrangeText, ActionRules::onWindow([](WindowController& window, QObject*) {
                                               window.rearrangeText();
                                           }).enabledIn([&runner](const ActionContext& context) {
        return rearranging(context) || !runner.isRunPending();
    }));
    actions.add(selectors::kSaveReorder,
                ActionRules::onWindow([](WindowController& window, QObject*) { window.saveReorder(); }));
    actions.add(selectors::kCancelReorder, ActionRules::onWindow([](WindowController& window, QObject*) {
                                               window.cancelReorder();
                                           }).enabledIn(rearranging));
    // Its previews and restores would go under the rearranging table.
    actions.add(selectors::kShowHistory,
                ActionRules::onWindow([](WindowController& window, QObject* sender) {
                    window.showHistory(qobject_cast<QWidget*>(sender));
                }).enabledIn([](const ActionContext& context) { return !rearranging(context); }));
}

}  // namespace scrivloom
