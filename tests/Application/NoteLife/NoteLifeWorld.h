#pragma once

#include <QPointer>
#include <QString>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Platform/AppKit/Alert.h"
#include "tests/Application/Editor/EditorFixture.h"
#include "tests/Application/NoteLife/NoteLifeEvents.h"
#include "tests/Application/NoteLife/NoteLifeInvariants.h"
#include "tests/support/TempDir.h"

class QWidget;

namespace platform {
class FilePanelPresenter;
class TerminationSignals;
}  // namespace platform

namespace scrivloom {
class AppDelegate;
class ServicesProvider;
class TextEditorViewController;
}  // namespace scrivloom

namespace shelltest {
class ScriptedCommand;
}

namespace note_life {

// The note's life, simulated around the real objects: this machine's note in
// an editor in an (offscreen) window, with the application's command runner,
// its data helper saving on the main queue under a manual clock, and the sync
// folder's record store; around them, the person at the keyboard, another
// machine (a data helper of its own over the same sync folder), sync tools
// that put back, cut short or link records, a disk that fills up, another
// program that puts a file in the note's place, and the process ending at any
// event or at a named point of a write (FaultPoints.h), after which it starts
// again from what the crash left on disk.
//
// The process ends as the application's own paths end it: a quit (asked by
// a signal through the application's watcher, or by the person), answered
// or not, and the display going away, each with what the application runs
// as it ends; other programs reach it through its services on a private
// session bus, sent by the real program's `--service` client.
//
// Keys go where the keyboard sends them: to the focus of the window that is
// active, and a window that appears is made active as a window manager does.
// The store's queue stays a real thread; the simulation waits for what it
// posted (editor_test::settle), never for wall time. What the events leave is
// written in ledger() and seen by observe(), which the rules of
// NoteLifeInvariants.h judge. One at a time per process; main thread only.
class NoteLife {
public:
    // `seed` picks the timings the events leave open.
    explicit NoteLife(std::uint32_t seed);
    ~NoteLife();
    NoteLife(const NoteLife&) = delete;
    NoteLife& operator=(const NoteLife&) = delete;

    // Why the world could not be set up; nothing when it stands.
    const std::optional<std::string>& setUpFailure() const { return setUpFailure_; }

    void play(const Event& event);
    Observed observe();
    const Ledger& ledger() const { return ledger_; }

private:
    // ----- This machine's process
    void startProcess();
    void endProcess();
    // What an end of the process may lose of the typing: that younger than
    // the save delay, and all not on disk once saves failed (a crash);
    // nothing (an end the application saw coming); or all not on disk (the
    // person answered a question that said so).
    enum class Losing { Recent, Nothing, Unsaved };
    // The process ends now (or, with `takenAt`, where a fault point already
    // took the disk as it was) and starts again from what is on disk, after
    // `whileDown` changed the world while no process ran.
    void crash(std::optional<double> takenAt, Losing losing = Losing::Recent,
               const std::function<void()>& whileDown = {});
    // Lets go of the typing the end lost: on no disk now, and as `losing`
    // allows.
    void forgetLostTyping(double takenAt, Losing losing, bool savesFailed);
    // The end the application runs once its quit decided to end, as
    // QApplication's aboutToQuit runs it; then the process is gone.
    void endAsTheApplicationEnds();
    // Ends the process now when a fault point took the disk as a crash
    // there leaves it: before the world writes again, since nothing the
    // world does afterwards is undone by the end of this process.
    void crashIfDue();
    void takeSnapshot();
    void putBackSnapshot();

    // ----- The person
    void typeWords(int words, int keysPerSecond);
    void press(int key, Qt::KeyboardModifiers modifiers, const QString& text);
    QWidget* keyboardFocus() const;
    bool personOpened(const QWidget* widget) const;
    // Runs `action`, a thing the person does; the words it takes out of the
    // note are let go, the ones it brings back owed again.
    void byPerson(const std::function<void()>& action);
    // As byPerson, for what another program the person ran asks for: what
    // the window says of it comes unasked.
    void byAnotherProgram(const std::function<void()>& action);
    void dismissOldestNotice();
    void commandBegins(int choice);
    void commandEnds();
    void menuCommand(int choice);
    // Waits until no command run is under way.
    void waitForRuns();
    void prompt();
    void answerPrompt(bool ok);
    void hold();
    void release(int choice);
    std::optional<QString> earlierText(int stepsBack) const;
    // The signal `number`, handed to its handler on the main thread as the
    // kernel hands it over; false when its action ended the process.
    bool deliverSignal(int number);
    void quit(int choice);
    void answerQuit(int choice);
    void displayEnds();
    void paste(bool over);
    // The question of the quit under way, or null.
    QWidget* quitQuestion() const;

    // ----- The world
    void otherMachineWrites(const QString& extra);
    void putRecord(const std::string& bytes);
    void mendRecord();
    void linkRecord(bool toRecord);
    void watchReports(double after);
    // The pull the watch starts runs on the store's queue; its hand-over to
    // the editor waits on the main queue for whatever comes next.
    void pullUpToHandOver();
    // Lets go of the other machine's words found nowhere now: a sync tool
    // replaced them before this machine read them.
    void forgetUnread();
    void handFile(bool text, bool bySecondStart);
    // Sends `text` through the real program's `--service text`, which is
    // answered by this process; what the client said on standard error.
    std::string sendServiceText(const QString& text);
    void serviceText(bool over);
    // The note's folder is away for one start, and back for the next.
    void folderAway();
    // What was said since `before` notices and `answered` alerts: the new
    // notices and answered alerts, in their words.
    QString saidSince(const std::vector<QString>& before, std::size_t answered) const;
    void advance(double seconds);
    // Lets Qt show, activate and focus what the last step asked for, and
    // makes a window that appeared the active one.
    void settleWindows();
    std::vector<QWidget*> noticeWidgets() const;
    std::vector<QString> noticeTexts() const;
    // A notice's words: a box's, or those of the bar's line the widget is in.
    static QString textOf(const QWidget* notice);

    std::optional<std::string> setUpFailure_;
    Ledger ledger_;
    // Alerts that wait for an answer (a refusal of what the person asked
    // for) are answered at once by the person; sheets are the real ones.
    std::shared_ptr<platform::AlertPresenter> previousAlerts_;
    // File panels the person closes without choosing: a note saved
    // elsewhere is out of the simulation's sight.
    std::shared_ptr<platform::FilePanelPresenter> previousPanels_;
    bool quitOnLastWindowClosed_ = true;
    std::mt19937 random_;
    editor_test::EditorSettings settings_;
    support::ManualTime time_;
    support::TempDir sync_;
    support::TempDir outside_;
    support::TempDir scratch_;
    support::TempDir snapshot_;
    std::unique_ptr<editor_test::NoteMachine> here_;
    std::unique_ptr<editor_test::NoteMachine> other_;
    std::unique_ptr<editor_test::NoteMachine> elsewhere_;
    editor_test::FakeEditorHost host_;
    std::unique_ptr<QWidget> window_;
    scrivloom::TextEditorViewController* editor_ = nullptr;
    std::unique_ptr<scrivloom::AppDelegate> delegate_;
    std::unique_ptr<platform::TerminationSignals> signals_;
    std::unique_ptr<scrivloom::ServicesProvider> services_;
    // The quit decided to end the application; it ends after the event.
    bool exitAsked_ = false;
    // The person answered Quit Anyway to a question that said the unsaved
    // changes are lost.
    bool toldLost_ = false;
    // A signal asked for a quit since the start.
    bool quitBySignal_ = false;
    // The note's own limits on a replacement's slices and on its undo
    // history, drawn by the seed: small ones make the commands' results
    // come in slices or built aside, and give back undo steps.
    qsizetype slicedFrom_ = 0;
    qsizetype sliceUnits_ = 0;
    qsizetype builtFrom_ = 0;
    qsizetype undoBudget_ = 0;
    std::shared_ptr<shelltest::ScriptedCommand> command_;
    int commandChoice_ = 0;
    bool held_ = false;
    // True while what the last pull up to its hand-over posted to the main
    // queue has not run yet.
    std::shared_ptr<bool> handOverWaits_;
    // Windows the person opened (prompts), and notices that came as an
    // answer to what the person did.
    std::vector<QPointer<QWidget>> opened_;
    std::vector<QPointer<QWidget>> windowsSeen_;
    std::vector<QString> noticesBefore_;
    std::map<QString, double> typedAt_;
    // Typed words another program took off the disk (a file put in the
    // note's place) since the last start: no save was due for them.
    std::set<QString> takenOffDisk_;
    std::vector<QString> earlierTexts_;
    // The record's bytes after each write of the other machine.
    std::vector<std::string> goodRecords_;
    // The record's bytes that the last link took the place of.
    std::string linkedOver_;
    int nextWord_ = 0;
    // Counts the starts, so that a report the watch scheduled for an ended
    // process is dropped.
    int generation_ = 0;
    double clock_ = 0;
};

}  // namespace note_life
