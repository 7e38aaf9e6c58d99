#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace scrivloom {

class RunEnding;
class ShellServices;
struct PromptRequest;

// The base of every text command. The runner fills in the three fields,
// starts a run on the main thread (start()) and receives exactly one
// completion per run: the result text (or nothing) and a success flag.
// Commands never throw; failure travels only through the flag. A command does
// its work only: the records of a run (history entry, run counter, busy
// indicator, read-only editor) are kept by the one who starts it, told of the
// moment the run starts through willRun (see RunRecords.h).
class Command {
public:
    using Completion = std::function<void(std::optional<QString> text, bool success)>;
    // When the busy indicator of a run comes up: after a delay, so that a
    // quick run never flashes it, or at once, for a run that waits on
    // someone else (a request over the network).
    enum class BusyStart { AfterDelay, AtOnce };
    // Told when a started run reaches its first step (willRun).
    using RunStarted = std::function<void(BusyStart busy)>;

    // One entry of the run history.
    struct RevertInfo {
        QString name;
        QDateTime date;
        std::optional<QString> text;
        bool success = false;
        // Unique for the life of the process, so a run finds its own entry
        // even when later runs have added theirs after it.
        std::uint64_t entryID = 0;
    };

    QString text;
    // The shell the run may show its sheets on and reach the front editor
    // through; set with `text` by whoever starts the run. Null (nobody gave
    // one: a test of the work alone, a benchmark): the run shows no sheet
    // and finds no editor.
    ShellServices* shell = nullptr;
    // The Service name a run from another program came under: its run
    // counter is kept under this name instead of the title.
    std::optional<QString> thirdPartyServiceName;

    virtual ~Command();
    // The title: shown in the history and part of the run-counter key, so it is
    // stored data. The base version is a programming error and ends the process.
    virtual QString name() const;
    // Starts a run: `started` is told at the run's first step, then run()
    // goes on with the work. A run that ends before that step (an AI request
    // without its key) never tells it. One that ends before it without a
    // text was called off before it began (a prompt's Cancel): it did
    // nothing, and whoever started it keeps no record of it and says
    // nothing, for a cancel is no failure. `started` may be empty: nobody
    // keeps records of the run.
    void start(RunStarted started, Completion completion);
    // The command's own work. The base version only performs willRun() and
    // never completes. `completion` may be empty: the command then reports
    // nothing.
    virtual void run(Completion completion);

    // A run that leaves the text as it is: willRun(), then the completion
    // with the unchanged text and success.
    void runIdentity(Completion completion);

    // The start of a run that asks the person first, called by run() in
    // place of willRun(): shows `request` on the window of the run's shell's
    // front editor (see Prompt.h). OK makes the run begin (willRun()) and hands the answer to
    // `onAnswer`, which goes on with the work and completes the run. Cancel,
    // or no window to ask in, calls the run off before it began: it
    // completes with no text and no success (see start()).
    void askFirst(const PromptRequest& request, std::function<void(const QString& answer)> onAnswer,
                  Completion completion);

    // Stops the latest run of this object while it is under way, when its
    // class can stop one (a request, a script): the work is told to stop and
    // the run completes at once with no text and false. False, and nothing
    // happens, when no run of this object can be stopped now.
    bool cancel();
    // True while a run of this object is under way that cancel() would stop.
    bool isCancellable() const;

protected:
    // Makes the run that starts now one that cancel() can stop: the run
    // completes through the returned ending, once (see RunEnding).
    std::shared_ptr<RunEnding> stoppableRun(Completion completion);

    // The first step of every run, before the command reads its input,
    // prompts or starts any work: tells the one who started the run
    // (start()) that it has begun, and when to show that it is busy.
    void willRun(BusyStart busy = BusyStart::AfterDelay);

private:
    RunStarted started_;
    std::shared_ptr<RunEnding> stoppableRun_;
};

}  // namespace scrivloom
