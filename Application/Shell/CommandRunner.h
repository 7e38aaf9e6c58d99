#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "Application/Commands/Command.h"
#include "Application/Commands/RunRecords.h"
#include "Application/Shell/CompletionKind.h"
#include "Application/Shell/NoteEditing.h"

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
    CommandRunner(std::function<NoteEditing*()> frontEditor, ShellServices& shell);
    ~CommandRunner() override;

    // ----- The input

    // The input of a run: the outside text when set, else the editor's
    // non-empty selection, else the whole note ("" without an editor).
    QString inputText() const;
    // The input of an outside run about to start: the next run started
    // takes it (and clears it) as its input, is the outside run and writes
    // its result to the pasteboard; nothing clears it.
    // With `stepAside`, the application steps aside (its windows are
    // minimised) once the result is on the pasteboard, handing the person
    // back to where the request came from; a run started in the
    // application's own window keeps it.
    void setOutsideText(std::optional<QString> text, bool stepAside = true);
    const std::optional<QString>& outsideText() const { return outsideText_; }
    // An outside run took its input and has not finished. Runs the user
    // starts meanwhile work on the editor.
    bool isOutsideRunUnderWay() const { return outsideRunUnderWay_; }

    // ----- Runs

    // Gives `command` the input, keeps it as the last command and runs it;
    // its outcome reaches the result routine through `kind`. A run called
    // off before its first step (a prompt's Cancel, see Command::start) ends
    // without a trace: no history entry, no count, no alert, no sound, the
    // note as it was. Nothing for a null command.
    void runCommand(std::shared_ptr<Command> command, CompletionKind kind);
    // Runs the last command again on fresh input, reported the way its
    // first run was. Nothing without one, or while runs wait.
    void repeatLastCommand();
    // The command of the latest run, kept so it can be repeated; null
    // before the first.
    const std::shared_ptr<Command>& lastCommand() const { return lastCommand_; }
    // Every run ever started, so that a caller can tell whether an action
    // started one.
    std::uint64_t runsStarted() const { return runsStarted_; }
    // True while a started run has not finished.
    bool isRunPending() const { return pendingRuns_ > 0; }
    // True while a run started now would have to wait: another run is under
    // way (a run's output belongs to the note it started from), or the front
    // editor's note refuses changes (the paragraph rearranging covers it, or
    // a preview is shown in its place: the result would be refused or taken
    // for the preview's). A run from outside, whose
    // text is set aside, writes only to the pasteboard and waits only for
    // another run.
    bool runWaits() const { return runRefusal().has_value(); }
    // Why a run started now would have to wait, in words for the person
    // (the rules of runWaits()); nothing: it can start. A run under way
    // gives an empty reason: the busy indicator says so already, and a
    // second alert for every key pressed meanwhile would say it again.
    std::optional<QString> runRefusal() const;
    // Why a change of the note other than a run (New Text, an opened file)
    // is refused now: a run under way (an empty reason, as above), whose
    // result belongs to the note it started from, or the note's own hold
    // (NoteEditing::changeRefusal).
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
    // current now. Text it writes into the note is recorded in the history
    // as a run's result is, so that Restore brings back the note it
    // replaced. A note that refuses it (its paragraphs are being
    // rearranged) says why, and the answer is false, so that the caller
    // keeps the text; true otherwise.
    bool finishCommand(std::optional<QString> output, bool quiet);
    // The user's way of applying a result: 0 replace, 1 copy, 2 insert
    // after, 3 insert before; any other stored value reads as
    // kAppliesNothing, which leaves the note and the pasteboard as they are
    // and plays no sound. Absent reads as 0.
    static constexpr int kAppliesNothing = -1;
    static int defaultAction();
    // `action` puts the result into the note (replace, insert after or before).
    static bool writesIntoNote(int action);
    // Each puts `output` where the setting says, into `note` (the note's
    // text now, when the caller has it: taken from the editor otherwise),
    // and answers the note as it left it; nothing when it wrote nothing
    // into the note. A note that refuses the change says why on its window.
    std::optional<QString> applyResultToSelection(const QString& output, TextRange range,
                                                  std::optional<QString> note = std::nullopt);
    std::optional<QString> applyResultToText(const QString& output,
                                             std::optional<QString> note = std::nullopt);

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
        std::optional<TextRange> range;
        // The note when the run started, taken once: the input of a run of
        // the whole note, and what its result is put into.
        std::optional<QString> noteAtStart;
        // The editor's revision then: another at the end means the note was
        // edited meanwhile.
        unsigned long long revisionAtStart = 0;
        bool outside = false;
        // A change no run made: the history entry it is recorded under once
        // it reached the note.
        std::optional<QString> recordedAs;
    };

    Run startRun(std::shared_ptr<Command> command);
    void launch(Run run, CompletionKind kind);
    void finishRun(const Run& run, const FinishArguments& arguments, bool success);
    // The end of a run called off before its first step: only an outside
    // run's state is let go.
    void endCalledOffRun(const Run& run);
    void finishOutsideRun(const FinishArguments& arguments, bool success);
    void finishEditorRun(const Run& run, const FinishArguments& arguments, bool success);
    void showEditorFailure(NoteEditing* editor, const QString& informativeText);
    void playResultSound();
    NoteEditing* currentTextEditorViewController() const;

    std::function<NoteEditing*()> frontEditor_;
    ShellServices& shell_;
    std::shared_ptr<Command> lastCommand_;
    // How the latest run reported its outcome; a repeat reports its own the
    // same way, or a command that succeeds without output would read as failed.
    CompletionKind lastKind_ = CompletionKind::SuccessOnly;
    std::optional<QString> outsideText_;
    bool outsideRunUnderWay_ = false;
    bool outsideRunStepsAside_ = true;
    int pendingRuns_ = 0;
    std::uint64_t runsStarted_ = 0;
};

}  // namespace scrivloom
