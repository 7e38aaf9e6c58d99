#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Application/Commands/Command.h"
#include "Application/Commands/CommandItem.h"
#include "Application/Commands/ShellServices.h"
#include "Application/Pipelines/ZRunPipeline.h"
#include "Application/Shell/ActionRegistry.h"
#include "Application/Shell/CommandPalette.h"
#include "Application/Shell/CompletionKind.h"
#include "Application/Shell/GlobalHotKeys.h"
#include "Application/Shell/LaunchSteps.h"
#include "Application/Shell/NoteEditing.h"
#include "Application/Shell/OutsideRequests.h"
#include "Application/Shell/PreviewerStream.h"
#include "Application/Shell/ScreenTextCapture.h"
#include "Application/Shell/ScriptActions.h"
#include "Platform/Foundation/UserDefaults.h"

class QMenu;
class QWidget;

namespace platform {
class Pasteboard;
class SoftwareUpdater;
}  // namespace platform

namespace scrivloom {

class DataHelper;
struct Action;
class AboutWindowController;
class CommandRunner;
class VisualEditorWindowController;
class PrefsWindowController;
class InputSheet;

// The application delegate: one per process, made before the main window and
// kept until the process ends. It owns the runner that starts every command
// (menu actions, palette picks, outside requests, repeat) and applies each
// result, and performs the actions that start them. It is the shell that
// commands reach through ShellServices::current(). Main thread only.
class AppDelegate : public QObject, public ShellServices {
    Q_OBJECT

public:
    AppDelegate();
    ~AppDelegate() override;

    // The installed delegate, or null before one is made.
    static AppDelegate* shared();

    // ----- The objects that hold the application's state

    OutsideRequests& outsideRequests() { return *outside_; }
    ScreenTextCapture& screenCapture() { return *screenCapture_; }
    PreviewerStream& previewerStream() { return *previewerStream_; }
    // True until the first activation.
    bool isLaunching() const { return isLaunching_; }

    // ----- The front editor

    // The editor of the first window whose content is the editor split view,
    // in the application's window order; null when no window holds one.
    NoteEditing* currentTextEditorViewController() override;
    // Replaces the window walk (tests that need no window); an empty function
    // puts it back.
    void setFrontEditorLookup(std::function<NoteEditing*()> lookup);

    // ----- Running commands

    // The delegate's actions: one per command action of the action table
    // and one per action of its own, each with its enabled, checked and
    // title rules.
    const ActionRegistry& actions() const { return *actions_; }
    // Runs `selector`: a command action of the action table or one of the
    // delegate's own actions. False when the selector names neither. While
    // runs wait, a selector that starts one does nothing (and answers true).
    bool perform(std::string_view selector);
    // Starts commands and applies their results; lives as long as the delegate.
    CommandRunner& runner() { return *runner_; }
    const CommandRunner& runner() const { return *runner_; }

    // ----- The application's own actions (menus and palette)

    // The note's whole text becomes the clipboard's only content.
    void copyAll();
    // A save panel on the editor's window; the note as it was when the
    // panel opened is written to the chosen file in UTF-8.
    void exportText();
    // Each flips its setting, then brings the front editor (if any) in step.
    void toggleWrapLines();
    void toggleLineNumbers();
    void toggleInvisibleCharacters();
    // Hands the input text to a drafting program through its address.
    void exportToDrafts();
    // An open panel on the editor's window; the chosen file is transcribed
    // or its text recognised into the review sheet.
    void openAudioFile();
    void openImageFile();
    // The application was started without a file to open: the main window
    // shows. Answers false (no untitled document is made).
    bool applicationOpenUntitledFile();

    // ----- Windows of their own

    // Made on first use and kept until the delegate goes.
    PrefsWindowController& prefsWindowController();
    // Shows the preferences window (`showPreferencesWindow:`).
    void showPreferencesWindow();
    // Made with the delegate; its window loads at the first showing.
    AboutWindowController& aboutWindowController() { return *aboutWindowController_; }
    // Shows the About window centred and in front (`about:`).
    void about();

    // ----- The command palette and the user's scripts

    CommandPalette& palette() { return *palette_; }
    ScriptActions& scripts() { return *scripts_; }

    // ----- The pipeline editor

    // Made on first use and kept until the delegate goes; it opens the
    // palette for new nodes and runs its pipeline through runCommand.
    VisualEditorWindowController& visualEditorWindowController();
    // Shows the pipeline editor's window (`showPipelineEditor:`).
    void showPipelineEditor();
    // The command a pipeline node runs for its palette entry: a catalogue
    // command, or the user's script of that name; no command for anything
    // else. Its failure without text is quiet when its own run's would be.
    static ZRunPipeline::StepCommand pipelineCommand(const CommandItem& item);

    // ----- Menu actions

    // An item that starts a run is disabled while runs wait.
    MenuItemState validateMenuItem(std::string_view selector) const;
    // Empties the note as one undoable edit and shows the main window.
    void newText();
    // Stores 0, 1, 2 or 3 under settings::defaultAction().
    void setDefaultAction(int action);
    void checkForUpdates();
    // Opens the folder that holds `path` (or the folder `path` itself) in
    // the file manager. Where no file manager can be started, an alert on
    // the main window shows the folder's path, selectable, with a button
    // that copies it to the clipboard.
    void revealInFileManager(const std::string& path);
    // The pages that the Help menu's items open.
    static const char* const kHelpPage;
    static const char* const kAcknowledgementsPage;

    // ----- Launch

    // Later parts of the application hook into the launch here.
    LaunchSteps& launchSteps() { return launchSteps_; }
    // The launch sequence, in order: defaults, telemetry, appearance, launch
    // count, notifications, custom links, update check, hot keys, Dock icon,
    // Services.
    void applicationDidFinishLaunching();
    // Registers the "Defaults" resource. False (and one line on standard
    // error) when it is missing or does not read as a dictionary.
    bool registerDefaults();
    static std::int64_t launchCount();
    void countLaunch();
    void bindShortcuts();
    // Prints the outcome of the remote-notification registration and keeps it.
    void didRegisterForRemoteNotifications(bool registered);
    // Nothing until the registration answered.
    std::optional<bool> remoteNotificationsRegistered;

    // ----- ShellServices: prompt sheets on the front editor's window

    bool beginSheet(const std::shared_ptr<InputWindowController>& sheet) override;
    void endSheet(const std::shared_ptr<InputWindowController>& sheet) override;
    // The view of a prompt that is shown and not yet ended, or null.
    InputSheet* visibleSheet(const std::shared_ptr<InputWindowController>& sheet) const;

    // Shows the main window (the window of the front editor) and brings the
    // application forward.
    void showMainWindow();

    // ----- Activation and quit

    // The note's sync: DataHelper::shared() unless replaced (tests).
    DataHelper& dataHelper();
    void setDataHelper(DataHelper* helper);
    // Calls the two handlers below as the application gains and loses focus.
    void observeApplicationState();
    // Brings the window forward (settings::showOnActivate()) and pulls the note; the
    // first activation after launch, the one the palette caused for an
    // outside text, a preview on show and a screen capture stop it early.
    void applicationDidBecomeActive();
    // Hides the window (settings::hideOnDeactivate()) and, with sync ready, saves
    // unsaved changes unless a preview is shown. Nothing during a capture.
    void applicationDidResignActive();

    enum class TerminateReply { Now, Later };
    // What a request to quit answers. Text from standard input is printed
    // to standard output instead of being saved. Otherwise the note is
    // written when it has unsaved changes (sync on or off) or sync is
    // ready, the windows close, and the answer is Later: the quit goes on
    // when the save ended, 5 s from now at the latest, unless the note file
    // could not take the text: then the window comes back and asks before
    // the text is lost (askBeforeLosingNote).
    TerminateReply shouldTerminate();
    // Asks, on the editor's window, what becomes of a note that could not
    // be saved (`failure` says why) before the application ends: "Save
    // Elsewhere…" (the first, so that closing the question loses nothing)
    // writes it to a file the person picks and then quits, asking again
    // when that fails too; "Copy to Clipboard" copies it and stays, so it
    // can be pasted somewhere safe; "Quit Anyway" quits. Cancelling the
    // file panel stays as well.
    void askBeforeLosingNote(const std::string& failure);
    // True while that question (or its file panel) is open; quitting again
    // meanwhile does nothing.
    bool isAskingBeforeQuit() const { return askingBeforeQuit_; }
    // Ends a quit answered Later; nothing when none is pending.
    void replyToApplicationShouldTerminate(bool terminate);
    bool isTerminationPending() const { return terminationPending_; }
    // The quit action: asks shouldTerminate and ends the application when
    // it answers Now.
    void terminate();
    // Replaces how the application ends (tests); an empty function puts back
    // the end of the event loop.
    void setExitApplication(std::function<void()> exitApplication);
    static constexpr double kQuitTimeout = 5.0;

private:
    // Fill actions(): the delegate's own actions, then one per command row
    // of the action table and the other ways of starting a run.
    void addApplicationActions();
    void addCommandActions();
    void showEditorFailure(NoteEditing* editor, const QString& informativeText);
    void playResultSound();

    void exitApplication();
    // The quit's save ended (or its time is up) with `failure`, or nothing
    // when the note file holds the text.
    void quitSaveEnded(const std::optional<std::string>& failure);
    // Ends the question without quitting: the application goes on as
    // before the quit.
    void stayAfterQuestion();

    // currentTextEditorViewController, for the checks that change nothing.
    NoteEditing* frontEditor() const;

    std::function<NoteEditing*()> frontEditorLookup_;
    DataHelper* dataHelper_ = nullptr;
    std::function<void()> exitApplication_;
    bool terminationPending_ = false;
    bool askingBeforeQuit_ = false;
    // Whether closing the last window ended the application before the
    // quit turned that off.
    bool quitOnLastWindowClosed_ = true;
    bool isLaunching_ = true;
    int pendingRuns_ = 0;
    // Every run ever launched, so that an outside pick can tell whether its
    // action started one.
    std::uint64_t runsLaunched_ = 0;
    LaunchSteps launchSteps_;
    std::unique_ptr<platform::SoftwareUpdater> updater_;
    std::vector<platform::UserDefaults::ObservationToken> shortcutObservations_;
    std::vector<std::pair<std::shared_ptr<InputWindowController>, QPointer<InputSheet>>> sheets_;
    std::unique_ptr<VisualEditorWindowController> visualEditorWindowController_;
    std::unique_ptr<PrefsWindowController> prefsWindowController_;
    std::unique_ptr<AboutWindowController> aboutWindowController_;
    // Made before the actions, whose rules ask it whether runs wait.
    std::unique_ptr<CommandRunner> runner_;
    std::unique_ptr<ActionRegistry> actions_;
    std::unique_ptr<CommandPalette> palette_;
    std::unique_ptr<ScriptActions> scripts_;
    std::unique_ptr<OutsideRequests> outside_;
    std::unique_ptr<ScreenTextCapture> screenCapture_;
    std::unique_ptr<PreviewerStream> previewerStream_;
};

}  // namespace scrivloom
