#include <QPointer>

#include "Application/Pipelines/VisualEditorWindowController.h"
#include "Application/Pipelines/ZRunScript.h"
#include "Application/Shell/ActionTable.h"
#include "Application/Shell/AppDelegate.h"
#include "Application/Shell/CommandPalette.h"
#include "Application/Shell/CommandPickerWindowController.h"
#include "Application/Shell/CommandRunner.h"
#include "Application/Shell/ScriptActions.h"
#include "Application/Shell/Selectors.h"

namespace scrivloom {

namespace {

// Whether a run of `kind` that fails without text shows the user nothing.
bool isQuietAboutFailureWithoutText(CompletionKind kind) {
    return finishArguments(kind, std::nullopt, false).quiet;
}

}  // namespace

ZRunPipeline::StepCommand AppDelegate::pipelineCommand(const CommandItem& item) {
    if (item.selector == selectors::kRunScriptTuple) {
        for (const ScriptManager::JSScript& script : ScriptManager::shared().scripts()) {
            if (script.name() == item.name) {
                return {std::make_shared<ZRunScript>(script),
                        isQuietAboutFailureWithoutText(ScriptActions::kScriptRunKind)};
            }
        }
        return {};
    }
    if (const Action* action = actionForSelector(item.selector)) {
        return {action->makeCommand(), isQuietAboutFailureWithoutText(action->kind)};
    }
    return {};
}

VisualEditorWindowController& AppDelegate::visualEditorWindowController() {
    if (!visualEditorWindowController_) {
        QPointer<AppDelegate> weakSelf(this);
        PipelineEditorHooks hooks;
        hooks.openCommandPalette = [weakSelf](std::function<void(std::optional<CommandItem>)> onPick) {
            if (!weakSelf) {
                return;
            }
            CommandPickerWindowController& palette = weakSelf->palette().commandPickerWindowController();
            palette.onlyShowScripts = false;
            palette.showWindow();
            // Showing the palette clears the flag, so it is set afterwards.
            palette.pipelineWindowIsFrontmost = true;
            palette.raise();
            palette.activateWindow();
            palette.didSelectCommandForNewNode = std::move(onPick);
        };
        hooks.runPipeline = [weakSelf](std::shared_ptr<Command> pipeline) {
            // The Run button is off while runs wait; a run started anyway
            // would cost that run, or the rearranged order, its result.
            if (weakSelf && !weakSelf->runner().runWaits()) {
                // Its steps may be scripts.
                weakSelf->scripts().saveNoteBeforeScript();
                // A failed pipeline carries its own message.
                weakSelf->runner().runCommand(std::move(pipeline), CompletionKind::AlwaysQuiet);
            }
        };
        hooks.makeCommand = &AppDelegate::pipelineCommand;
        visualEditorWindowController_ = std::make_unique<VisualEditorWindowController>(std::move(hooks));
        VisualEditorWindowController* window = visualEditorWindowController_.get();
        window->setRunPending(runner_->runWaits());
        connect(runner_.get(), &CommandRunner::runsWaitChanged, window,
                &VisualEditorWindowController::setRunPending);
    }
    return *visualEditorWindowController_;
}

void AppDelegate::showPipelineEditor() {
    VisualEditorWindowController& editor = visualEditorWindowController();
    editor.show();
    editor.raise();
    editor.activateWindow();
}

}  // namespace scrivloom
