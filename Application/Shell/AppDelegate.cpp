/*
 * Builds the application delegate and ties its parts together. The constructor makes the updater,
 * the sheet host, the runner and the action registry first. It then makes the palette, outside
 * requests, screen capture, previewer stream, application actions, scripts and windows, each given
 * the registry or runner and lambdas that look up the front editor through front_ when called. It
 * registers its own actions, the command, window, editor and editing actions and quitting, then
 * installs itself as shared(). The destructor stops the front window following and uninstalls
 * itself.
 */
#include "Application/Shell/AppDelegate.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QWidget>

#include "Application/Commands/Settings.h"
#include "Application/Shell/ApplicationActions.h"
#include "Application/Shell/CommandActions.h"
#include "Application/Shell/CommandRunner.h"
#include "Application/Shell/Docker.h"
#include "Application/Shell/EditingActions.h"
#include "Application/Shell/EditorActions.h"
#include "Application/Shell/GlobalHotKeys.h"
#include "Application/Shell/ScrivloomApplication.h"
#include "Application/Shell/Selectors.h"
#include "Application/Shell/WindowActions.h"
#include "Platform/AppKit/ApplicationControl.h"
#include "Platform/AppKit/SoftwareUpdater.h"

namespace scrivloom {

namespace {

// A function-local static, so the pointer starts null before any delegate exists; shared() reads
// it, and the constructor and destructor write it through the returned reference.
AppDelegate*& installedDelegate() {
    static AppDelegate* delegate = nullptr;
    return delegate;
}

// Handed to the updater as a function, not a value, so the setting is read whenever the updater
// calls it; an unset feed gives an empty string.
std::string updateFeedAddress() {
    return settings::updateFeedURL().get().value_or(std::string());
}

// What the global hot keys do, each holding `delegate` weakly.
HotKeyActions hotKeyActionsOf(AppDelegate& delegate) {
    // The QPointer turns null when the delegate is destroyed, so a hot key pressed after that does
    // nothing.
    QPointer<AppDelegate> weakSelf(&delegate);
    HotKeyActions actions;
    actions.showMainWindow = [weakSelf] {
        if (weakSelf) {
            weakSelf->showMainWindow();
        }
    };
    actions.captureScreen = [weakSelf] {
        if (weakSelf) {
            weakSelf->perform(selectors::kOCRScreen);
        }
    };
    actions.transformClipboard = [weakSelf] {
        // While a run is pending the clipboard hot key is dropped rather than starting a second
        // transform.
        if (weakSelf && !weakSelf->runner().isRunPending()) {
            weakSelf->outsideRequests().quickClipboardActionFromHotKey();
        }
    };
    return actions;
}

}  // namespace

// Members are built in declaration order, so runner_ exists before the refusal lambdas of actions_
// can call it. Every lambda captures only this and asks front_ at call time, so it reaches
// whichever editor is in front then.
AppDelegate::AppDelegate()
    : updater_(std::make_unique<platform::SoftwareUpdater>(QCoreApplication::applicationVersion(),
                                                           updateFeedAddress)),
      sheets_([this]() -> QWidget* {
          // With no front editor a sheet gets a null parent window.
          NotePane* editor = front_.editor();
          return editor != nullptr ? editor->hostWindow() : nullptr;
      }),
      runner_(std::make_unique<CommandRunner>([this] { return front_.editor(); }, *this)),
      actions_(std::make_unique<ActionRegistry>(
          ActionRefusals{[this](const RunRequest& request) { return runner_->runRefusal(request); },
                         [this] { return runner_->changeRefusal(); }},
          [this] { return front_.actionContext(); })) {
    // Copies of these two go to the objects below, which the delegate owns, so the captured this
    // outlives them.
    const auto frontEditorOfThis = [this] { return front_.editor(); };
    const auto showMainWindowOfThis = [this] { showMainWindow(); };
    // The application's own actions first: two catalogue rows perform one.
    palette_ = std::make_unique<CommandPalette>(*actions_);
    outside_ = std::make_unique<OutsideRequests>(*runner_, *palette_, *actions_, frontEditorOfThis,
                                                 showMainWindowOfThis);
    screenCapture_ =
        std::make_unique<ScreenTextCapture>(*runner_, *actions_, frontEditorOfThis, showMainWindowOfThis);
    previewerStream_ = std::make_unique<PreviewerStream>(*actions_, frontEditorOfThis);
    applicationActions_ = std::make_unique<ApplicationActions>(*actions_, *runner_, *updater_,
                                                               frontEditorOfThis, showMainWindowOfThis);
    scripts_ = std::make_unique<ScriptActions>(*runner_, *actions_, frontEditorOfThis);
    // Made after the palette, scripts and outside requests, whose references it takes.
    windows_ = std::make_unique<ApplicationWindows>(*actions_, *runner_, *palette_, *scripts_, *outside_,
                                                    frontEditorOfThis);
    actions_->add("showMainWindow:", ActionRules::doing([this] { showMainWindow(); }));
    actions_->add("shortcutsDidChange", ActionRules::doing([this] { bindShortcuts(); }));
    addCommandActions(*actions_, *runner_);
    addWindowActions(*actions_, *runner_);
    addEditorActions(*actions_);
    addEditingActions(*actions_);
    // Made after outside_, which it takes, and calls dataHelper() at each use rather than keeping
    // one helper.
    termination_ = std::make_unique<Termination>(
        frontEditorOfThis, [this]() -> DataHelper& { return dataHelper(); }, showMainWindowOfThis, *outside_);
    // The one way out that every other takes too (Termination::terminate).
    // From every window of the application, not only the main one: the
    // history list is a popup that takes the keyboard while it is open.
    actions_
        ->add(selectors::kTerminate, ActionRules::doing(&ScrivloomApplication::requestQuit)
                                         .shownAs(QObject::tr("Quit Scrivloom"), {QKeySequence::Quit})
                                         .keyedEverywhere())
        .setMenuRole(QAction::QuitRole);
    // Called after every add above, with the registry and the runner complete.
    front_.keepCurrent(*actions_, *runner_);
    // Installed only once its parts are built, so shared() never returns a half-made delegate.
    installedDelegate() = this;
    // Hot keys are bound when the launch runs this step, not during construction; their bindings
    // go to outside_.
    launchSteps_.bindShortcuts = [this] {
        outside_->setHotKeyBindings(bindGlobalHotKeys(hotKeyActionsOf(*this)));
    };
    launchSteps_.setIcon = &Docker::setIcon;
}

AppDelegate::~AppDelegate() {
    // The rules read objects that go before the registry: nothing may ask
    // them from here on (the windows close as their owners go).
    front_.stopFollowing();
    // Drops every connection from the application object to this delegate, so no application
    // signal reaches it while its members are destroyed.
    disconnect(qApp, nullptr, this, nullptr);
    // Cleared only while it still points here, so destroying some other delegate leaves the
    // installed one in place.
    if (installedDelegate() == this) {
        installedDelegate() = nullptr;
    }
}

AppDelegate* AppDelegate::shared() {
    return installedDelegate();
}

bool AppDelegate::beginSheet(const std::shared_ptr<InputWindowController>& sheet) {
    return sheets_.begin(sheet);
}

void AppDelegate::endSheet(const std::shared_ptr<InputWindowController>& sheet) {
    sheets_.end(sheet);
}

void AppDelegate::showMainWindow() {
    // Without a front editor nothing is activated.
    if (NotePane* editor = currentTextEditorViewController()) {
        platform::ApplicationControl::activateIgnoringOtherApps(editor->hostWindow());
    }
}

}  // namespace scrivloom
