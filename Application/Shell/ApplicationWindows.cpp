/*
 * Builds the application's own windows and the three actions that show them: the constructor adds
 * the settings, About and pipeline editor actions to the registry, and each action's closure calls
 * back into this object. The About window controller is made at construction. The settings window
 * and the pipeline editor are made on first use and then kept. The pipeline editor gets hooks that
 * open the command palette for new nodes, run a finished pipeline through the shared runner, and
 * turn a palette entry into a step through pipelineCommand. Its Run state follows the runner's
 * waiting runs through a signal connection.
 */
#include "Application/Shell/ApplicationWindows.h"

#include <QPointer>

#include "Application/Pipelines/VisualEditorWindowController.h"
#include "Application/Pipelines/ZRunScript.h"
#include "Application/Shell/AboutWindowController.h"
#include "Application/Shell/ActionRegistry.h"
#include "Application/Shell/ActionTable.h"
#include "Application/Shell/CommandPalette.h"
#include "Application/Shell/CommandPickerWindowController.h"
#include "Application/Shell/CommandRunner.h"
#include "Application/Shell/OutsideRequests.h"
#include "Application/Shell/PrefsWindowController.h"
#include "Application/Shell/ScriptActions.h"
#include "Application/Shell/Selectors.h"
#include "Platform/AppKit/WindowPlacement.h"

namespace scrivloom {

namespace {

// Whether a run of `kind` that fails without text shows the user nothing.
bool isQuietAboutFailureWithoutText(CompletionKind kind) {
    // The quiet flag comes from the same finishArguments call a real run of `kind` makes, given no
    // text. This keeps a pipeline step exactly as quiet about such a failure as its own run would
    // be.
    return finishArguments(kind, std::nullopt, false).quiet;
}

}  // namespace

ApplicationWindows::ApplicationWindows(ActionRegistry& actions, CommandRunner& runner,
                                       CommandPalette& palette, ScriptActions& scripts,
                                       const OutsideRequests& outside, std::function<NotePane*()> frontEditor)
    : runner_(&runner),
      palette_(&palette),
      scripts_(&scripts),
      outside_(&outside),
      frontEditor_(std::move(frontEditor)),
      aboutWindowController_(std::make_unique<AboutWindowController>()) {
    // Control with a comma on every desktop, besides what this one's own
    // convention gives, which on several desktops is nothing.
    QList<QKeySequence> settingsKeys{QKeySequence(Qt::CTRL | Qt::Key_Comma)};
    // Ctrl+Comma stays first, and the desktop's own Preferences bindings are added after it. A
    // binding the desktop already gives as Ctrl+Comma is skipped, so the key is not listed twice.
    for (const QKeySequence& key : QKeySequence::keyBindings(QKeySequence::Preferences)) {
        if (!settingsKeys.contains(key)) {
            settingsKeys.append(key);
        }
    }
    actions.add(selectors::kShowPreferencesWindow, ActionRules::doing([this] {
                                                       showPreferencesWindow();
                                                   }).shownAs(QObject::tr("Settings…"), settingsKeys));
    actions.add(selectors::kAbout,
                ActionRules::doing([this] { about(); }).shownAs(QObject::tr("About Scrivloom")));
    actions.add(selectors::kShowPipelineEditor,
                ActionRules::doing([this] { showPipelineEditor(); }).shownAs(QObject::tr("Pipeline Editor")));
}

ApplicationWindows::~ApplicationWindows() = default;

PrefsWindowController& ApplicationWindows::prefsWindowController() {
    if (!prefsWindowController_) {
        prefsWindowController_ = std::make_unique<PrefsWindowController>();
        // The closure copies the pointer and answers the bindings anew on each call. The settings
        // window therefore sees the current hot keys, not those at creation.
        prefsWindowController_->hotKeyBindings = [outside = outside_] { return &outside->hotKeyBindings(); };
    }
    return *prefsWindowController_;
}

void ApplicationWindows::showPreferencesWindow() {
    NotePane* editor = frontEditor_();
    // With no front editor, the window is shown with a null parent window.
    prefsWindowController().showWindow(editor != nullptr ? editor->hostWindow() : nullptr);
}

void ApplicationWindows::about() {
    aboutWindowController_->showWindow();
}

ZRunPipeline::StepCommand ApplicationWindows::pipelineCommand(const CommandItem& item) {
    // Scripts are matched by name in the manager's list, and the first script with that name wins.
    // A script tuple whose name matches no script gives an empty step command and does not fall
    // through to the action table.
    if (item.selector == selectors::kRunScriptTuple) {
        for (const ScriptManager::JSScript& script : ScriptManager::shared().scripts()) {
            if (script.name() == item.name) {
                return {std::make_shared<ZRunScript>(script),
                        isQuietAboutFailureWithoutText(ScriptActions::kScriptRunKind)};
            }
        }
        return {};
    }
    // Any other selector goes through the action table; an unknown selector also gives the empty
    // step command.
    if (const Action* action = actionForSelector(item.selector)) {
        return {action->makeCommand(), isQuietAboutFailureWithoutText(action->kind)};
    }
    return {};
}

VisualEditorWindowController& ApplicationWindows::visualEditorWindowController() {
    if (!visualEditorWindowController_) {
        // The hooks live in the editor window, so each hook checks this weak pointer and does
        // nothing once this object is gone.
        QPointer<ApplicationWindows> weakSelf(this);
        PipelineEditorHooks hooks;
        hooks.openCommandPalette = [weakSelf](std::function<void(std::optional<CommandItem>)> onPick) {
            if (!weakSelf) {
                return;
            }
            // Its rows are greyed as for the note, whose runs the pipeline joins.
            CommandPickerWindowController& palette = weakSelf->palette_->open(
                [](const CommandItem& item) { return RunRequest::forNote(item.selector, item.name); });
            // Showing the palette clears the flag, so it is set afterwards.
            palette.pipelineWindowIsFrontmost = true;
            palette.raise();
            palette.activateWindow();
            palette.didSelectCommandForNewNode = std::move(onPick);
        };
        hooks.runPipeline = [weakSelf](std::shared_ptr<Command> pipeline) {
            // The Run button is off while runs wait; a run started anyway
            // would cost that run, or the rearranged order, its result.
            if (weakSelf && !weakSelf->runner_->runWaits()) {
                // Its steps may be scripts.
                weakSelf->scripts_->saveNoteBeforeScript();
                // A failed pipeline carries its own message.
                weakSelf->runner_->runCommand(std::move(pipeline), CompletionKind::AlwaysQuiet);
            }
        };
        // A static member, so this hook needs no object and no weak check.
        hooks.makeCommand = &ApplicationWindows::pipelineCommand;
        visualEditorWindowController_ = std::make_unique<VisualEditorWindowController>(std::move(hooks));
        VisualEditorWindowController* window = visualEditorWindowController_.get();
        // The current state is set before the connection is made, so the editor starts in step and
        // then follows each change. The connection's context is the window, so it ends with the
        // window.
        window->setRunPending(runner_->runWaits());
        connect(runner_, &CommandRunner::runsWaitChanged, window,
                &VisualEditorWindowController::setRunPending);
    }
    return *visualEditorWindowController_;
}

void ApplicationWindows::showPipelineEditor() {
    VisualEditorWindowController& editor = visualEditorWindowController();
    // Over the note's window it works on, each time it opens.
    if (!editor.isVisible()) {
        NotePane* front = frontEditor_();
        platform::placeCentredOver(editor, front != nullptr ? front->hostWindow() : nullptr);
    }
    editor.show();
    editor.raise();
    editor.activateWindow();
}

}  // namespace scrivloom
