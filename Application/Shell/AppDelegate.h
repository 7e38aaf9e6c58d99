#pragma once

#include <QObject>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "Application/Commands/ShellServices.h"
#include "Application/Editor/NotePane.h"
#include "Application/Shell/ActionRegistry.h"
#include "Application/Shell/ApplicationWindows.h"
#include "Application/Shell/CommandPalette.h"
#include "Application/Shell/FrontWindow.h"
#include "Application/Shell/LaunchSteps.h"
#include "Application/Shell/MainMenu.h"
#include "Application/Shell/OutsideRequests.h"
#include "Application/Shell/PreviewerStream.h"
#include "Application/Shell/PromptSheets.h"
#include "Application/Shell/ScreenTextCapture.h"
#include "Application/Shell/ScriptActions.h"
#include "Application/Shell/Termination.h"
#include "Platform/Foundation/UserDefaults.h"

namespace platform {
class SoftwareUpdater;
}  // namespace platform

namespace scrivloom {

class ApplicationActions;
class CommandRunner;
class DataHelper;

// The application delegate: one per process, made before the main window and
// kept until the process ends. It runs the launch, follows activation and
// ends the application, and owns the objects that do the rest: the runner,
// the actions that menus, the palette and outside requests perform by
// selector, and the objects that hold the application's state. It is the
// shell the runner hands every command it runs (Command::shell), the
// editor's sheet host and what the menu bar acts through. Main thread only.
class AppDelegate : public QObject, public ShellServices, public MenuSources {
    Q_OBJECT

public:
    AppDelegate();
    ~AppDelegate() override;
    // The installed delegate, or null before one is made.
    static AppDelegate* shared();

    // ----- What the delegate owns; each lives as long as the delegate

    // Starts commands, one at a time, and applies their results.
    CommandRunner& runner() { return *runner_; }
    const CommandRunner& runner() const { return *runner_; }
    // The application's one set of actions, one per selector: every command
    // of the action table, the application's own actions, the front
    // window's and its editor's, the editing items and quitting, with their
    // enabled, checked and title rules, resolved against the front window
    // and its editor. Their QActions are kept current as runs, the note's
    // hold, previews, settings and the front window change.
    const ActionRegistry& actions() const override { return *actions_; }
    // Runs `selector`'s action for `sender`; false when there is none.
    // While runs wait, a selector that starts one does nothing (and answers
    // true).
    bool perform(std::string_view selector, QObject* sender = nullptr) {
        return actions_->perform(selector, sender);
    }
    // An item that starts a run is disabled while runs wait.
    MenuItemState validateMenuItem(std::string_view selector) const { return actions_->state(selector); }
    CommandPalette& palette() { return *palette_; }
    ScriptActions& scripts() override { return *scripts_; }
    OutsideRequests& outsideRequests() { return *outside_; }
    ScreenTextCapture& screenCapture() { return *screenCapture_; }
    PreviewerStream& previewerStream() { return *previewerStream_; }
    ApplicationWindows& windows() { return *windows_; }

    // ----- The front editor and its window

    // The front window, its editor and the actions that follow them.
    FrontWindow& frontWindow() { return front_; }
    NotePane* currentTextEditorViewController() override { return front_.editor(); }
    // Shows the front editor's window and brings the application forward.
    void showMainWindow();
    // Prompt sheets go on the front editor's window.
    bool beginSheet(const std::shared_ptr<InputWindowController>& sheet) override;
    void endSheet(const std::shared_ptr<InputWindowController>& sheet) override;

    // ----- Launch

    // Later parts of the application hook into the launch here.
    LaunchSteps& launchSteps() { return launchSteps_; }
    // The launch sequence, in order: defaults (registerDefaultSettings),
    // telemetry, appearance, launch count (countLaunch), notifications,
    // custom links, update check, hot keys, Dock icon, Services.
    void applicationDidFinishLaunching();
    void bindShortcuts();
    // Prints the registration's outcome and keeps it (nothing until then).
    void didRegisterForRemoteNotifications(bool registered);
    std::optional<bool> remoteNotificationsRegistered() const { return remoteNotificationsRegistered_; }
    // The application was started without a file to open: the main window
    // shows. Answers false (no untitled document is made).
    bool applicationOpenUntitledFile();

    // ----- Activation and quit

    // Ends the application: the quit action, a signal, the session's end.
    Termination& termination() { return *termination_; }
    // The note's sync: DataHelper::shared() unless replaced (tests).
    DataHelper& dataHelper();
    void setDataHelper(DataHelper* helper) { dataHelper_ = helper; }
    // Calls the two handlers below as the application gains and loses focus.
    void observeApplicationState();
    // True until the first activation.
    bool isLaunching() const { return isLaunching_; }
    // Brings the window forward (settings::showOnActivate()) and pulls the
    // note; the first activation after launch, the one the palette caused
    // for an outside text, a preview on show and a screen capture stop it early.
    void applicationDidBecomeActive();
    // Hides the window (settings::hideOnDeactivate()) and, with sync ready,
    // saves unsaved changes unless a preview is shown. Nothing during a capture.
    void applicationDidResignActive();

private:
    // Made first and gone last: every other object may ask it.
    FrontWindow front_;
    DataHelper* dataHelper_ = nullptr;
    bool isLaunching_ = true;
    std::optional<bool> remoteNotificationsRegistered_;
    LaunchSteps launchSteps_;
    std::unique_ptr<platform::SoftwareUpdater> updater_;
    std::vector<platform::UserDefaults::ObservationToken> shortcutObservations_;
    PromptSheets sheets_;
    // Made before the actions, whose rules ask it whether runs wait; the
    // objects below use both and go before them.
    std::unique_ptr<CommandRunner> runner_;
    std::unique_ptr<ActionRegistry> actions_;
    std::unique_ptr<CommandPalette> palette_;
    std::unique_ptr<OutsideRequests> outside_;
    std::unique_ptr<ScreenTextCapture> screenCapture_;
    std::unique_ptr<PreviewerStream> previewerStream_;
    std::unique_ptr<ApplicationActions> applicationActions_;
    std::unique_ptr<ScriptActions> scripts_;
    std::unique_ptr<ApplicationWindows> windows_;
    std::unique_ptr<Termination> termination_;
};

}  // namespace scrivloom
