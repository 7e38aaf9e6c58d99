#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "Application/Commands/Command.h"
#include "Application/Commands/RunRecords.h"
#include "Application/Editor/NotePane.h"
#include "Application/Shell/CompletionKind.h"
#include "Application/Shell/ResultAction.h"
#include "Application/Shell/RunRequest.h"

namespace scrivloom {

// Runs commands, one at a time, and applies their results: chooses a run's
// input, keeps the records of its start (history entry, run counter, busy
// indicator, read-only editor) and completes them as the run ends, then
// hands the output to the note, the pasteboard or an alert. Commands know
// nothing of these records: the runner keeps them around Command::start.
// Owned by the application delegate and kept as long as it. Main thread only.
class CommandRunner : public QObject {
    Q_OBJECT

public:
    // `frontEditor` answers the editor that runs read from and write to,
    // or null when no window holds one; asked anew at each step. `shell`,
    // which outlives the runner, is handed to every command run: its
    // prompts are shown there.
    CommandRunner(std::function<NotePane*()> frontEditor, ShellServices& shell);
    ~CommandRunner() override;

    // ----- The input

    // The input of a run for `request`: its text when it brings one, else
    // the editor's non-empty selection, else the whole note ("" without an
    // editor).
    QString inputText(const RunRequest& request = {}) const;
    // A run whose result goes onto the pasteboard (a request from outside)
    // started and has not finished. Runs the user starts meanwhile work on
    // the editor.
    bool isOutsideRunUnderWay() const { return outsideRunUnderWay_; }

    // ----- Runs

    // Gives `command` the input `request` brings (inputText()), keeps it as
    // the last command and runs it; its outcome reaches the result routine
    // through `kind`, which puts it where `request` says. A run called off
    // before its first step (a prompt's Cancel, see Command::start) ends
    // without a trace: no history entry, no count, no alert, no sound, the
    // note as it was. Answers whether a run started: false for a null
    // command.
    bool runCommand(std::shared_ptr<Command> command, CompletionKind kind, const RunRequest& request = {});
    // Runs the last command again on the input `request` brings, reported
    // the way its first run was. Answers whether it started: not without a
    // last command, nor while a run for `request` would have to wait.
    bool repeatLastCommand(const RunRequest& request = {});
    // The command of the latest run, kept so it can be repeated; null
    // before the first.
    const std::shared_ptr<Command>& lastCommand() const { return lastCommand_; }
    // True while a started run has not finished.
    bool isRunPending() const { return pendingRuns_ > 0; }
    // True while a run for the note started now would have to wait: another
    // run is under way (a run's output belongs to the note it started from),
    // or the front editor's note refuses changes (the paragraph rearranging
    // covers it, or a preview is shown in its place: the result would be
    // refused or taken for the preview's).
    bool runWaits() const { return runRefusal().has_value(); }
    // Why a run for `request` started now would have to wait, in words for
    // the person (the rules of runWaits()); nothing: it can start. A request
    // whose result goes onto the pasteboard brings its text and leaves the
    // note alone, so it waits only for another run. A run under way gives an
    // empty reason: the busy indicator says so already, and a second alert
    // for every key pressed meanwhile would say it again.
    std::optional<QString> runRefusal(const RunRequest& request = {}) const;
    // Why a change of the note other than a run (New Text, an opened file)
    // is refused now: a run under way (an empty reason, as above), whose
    // result belongs to the note it started from, or the note's own hold
    // (Note::refusal).
    std::optional<QString> changeRefusal() const;
    // To be called when the rearranging starts or stops covering the front
    // editor: tells whether runs wait now (runsWaitChanged).
    void noteCoverChanged();
    // Escape or a click on the busy indicator: stops the run under way when
    // its command can stop (an AI request, a script), and the run ends
    // quietly with the note as it was. False when there is none to stop.
    bool cancelRun();
    // True while cancelRun() would stop the run under way. A command that
    // cannot stop runs to its end, so nothing may offer to cancel it.
    bool runIsCancellable() const;

    // ----- The result routine

    // For callers that run no command (a review sheet's "Save and Insert"):
    // applies `output` like a run of the whole note or the selection that is
    // current now, into the note also while a run for outside text works.
    // Text it writes into the note is recorded in the history as a run's
    // result is, so that Restore brings back the note it replaced. A note
    // that refuses it (its paragraphs are being rearranged, or it would hold
    // more than it may) says why, and the answer is false, so that the caller
    // keeps the text; true otherwise.
    bool finishCommand(std::optional<QString> output, bool quiet);
    // The user's way of applying a result, as settings::defaultAction()
    // stores it.
    static ResultAction defaultAction();
    // `action` puts the result into the note (replace, insert after or before).
    static bool writesIntoNote(ResultAction action);
    // What became of a result put where the setting says.
    struct AppliedResult {
        // The note as the result left it; nothing when it wrote nothing into
        // the note.
        std::optional<QString> note;
        // Why the note refused it (the hold, its size), as its window says.
        std::optional<QString> refusal;
    };
    // Who says why the note refused a result: a sheet on its window, for a
    // result the person asked for; or the caller, for a text another
    // program sent unasked, which must not take the keys the person types
    // meanwhile.
    enum class RefusalSaid { OnSheet, ByCaller };
    // Each puts `output` where the setting says, into `note` (the note's
    // text now, when the caller has it: taken from the editor otherwise).
    // A note that refuses the change says why as `said` has it, and the
    // answer says it too, for a caller that has someone else to tell.
    AppliedResult applyResultToSelection(const QString& output, platform::TextRange range,
                                         std::optional<QString> note = std::nullopt);
    AppliedResult applyResultToText(const QString& output, std::optional<QString> note = std::nullopt,
                                    RefusalSaid said = RefusalSaid::OnSheet);

signals:
    // isRunPending() turned to `pending`: sent as the first run under way
    // starts and as the last one ends, before its result is applied.
    void runPendingChanged(bool pending);
    // runWaits() may have turned to `waits`: a run started or ended, or the
    // rearranging started or stopped covering the note.
    void runsWaitChanged(bool waits);
    // A run of `kind` ended with `success`; its result is applied next.
    void runEnded(CompletionKind kind, bool success);
    // An outside run's result went to the pasteboard or to an alert.
    void outsideRunEnded();

private:
    // What a run keeps from its start for its end.
    struct Run {
        std::shared_ptr<Command> command;
        // The records of the run, begun as it reached its first step; null
        // for a result no run made (finishCommand).
        std::shared_ptr<RunRecords> records;
        // The selection the input came from; nothing: the whole note.
        std::optional<platform::TextRange> range;
        // The note when the run started, taken once: the input of a run of
        // the whole note, and what its result is put into.
        std::optional<QString> noteAtStart;
        // The editor's revision then: another at the end means the note was
        // edited meanwhile.
        unsigned long long revisionAtStart = 0;
        ResultPlace result = ResultPlace::Note;
        // A change no run made: the history entry it is recorded under once
        // it reached the note.
        std::optional<QString> recordedAs;
    };

    Run startRun(std::shared_ptr<Command> command, const RunRequest& request);
    void launch(Run run, CompletionKind kind);
    // Answers false when the note refused the output (said on its window),
    // true otherwise; finishEditorRun() likewise, for a result meant for it.
    bool finishRun(const Run& run, const FinishArguments& arguments, bool success);
    // The end of a run called off before its first step: only an outside
    // run's state is let go.
    void endCalledOffRun(const Run& run);
    void finishOutsideRun(const Run& run, const FinishArguments& arguments, bool success);
    bool finishEditorRun(const Run& run, const FinishArguments& arguments, bool success);
    // Says `informativeText` on the editor's window under `title` (nothing:
    // the usual "Oh, no!").
    void showEditorFailure(NotePane* editor, const QString& informativeText,
                           const std::optional<QString>& title = std::nullopt);
    void playResultSound();
    NotePane* currentTextEditorViewController() const;

    std::function<NotePane*()> frontEditor_;
    ShellServices& shell_;
    std::shared_ptr<Command> lastCommand_;
    // How the latest run reported its outcome; a repeat reports its own the
    // same way, or a command that succeeds without output would read as failed.
    CompletionKind lastKind_ = CompletionKind::SuccessOnly;
    bool outsideRunUnderWay_ = false;
    int pendingRuns_ = 0;
};

}  // namespace scrivloom
