#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace scrivloom {

class IntegerSetting;
class RunEnding;

// The base of every text command. The runner fills in the three fields, calls
// run() on the main thread and receives exactly one completion per run: the
// result text (or nothing) and a success flag. Commands never throw; failure
// travels only through the flag.
class Command {
public:
    using Completion = std::function<void(std::optional<QString> text, bool success)>;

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
    std::optional<QString> thirdPartyServiceName;
    bool startSpinnerImmediately = false;
    // The history entry that willRun added for the latest run of this object;
    // nothing before willRun. The runner clears it before each run, so a run
    // that ends before its willRun is told apart from one that started.
    std::optional<std::uint64_t> placeholderEntryID;

    virtual ~Command();
    // The title: shown in the history and part of the run-counter key, so it is
    // stored data. The base version is a programming error and ends the process.
    virtual QString name() const;
    // The run counter is the integer setting settings::commandRunCount() of
    // the Service name when set, else of the title. It saturates at the largest
    // 64-bit value; runCount() clamps it to the int range.
    void incrementRunCount();
    int runCount() const;
    // The base version only performs willRun() and never completes.
    // `completion` may be empty: the command then reports nothing.
    virtual void run(Completion completion);

    // A run that leaves the text as it is: willRun(), then the completion
    // with the unchanged text and success.
    void runIdentity(Completion completion);

    // Stops the latest run of this object while it is under way, when its
    // class can stop one (a request, a script): the work is told to stop and
    // the run completes at once with no text and false. False, and nothing
    // happens, when no run of this object can be stopped now.
    bool cancel();

protected:
    // Makes the run that starts now one that cancel() can stop: the run
    // completes through the returned ending, once (see RunEnding).
    std::shared_ptr<RunEnding> stoppableRun(Completion completion);

    // The first step of every run: records the history entries, counts the run,
    // starts the busy indicator and makes the front editor read-only.
    void willRun();

private:
    IntegerSetting runCounter() const;

    std::shared_ptr<RunEnding> stoppableRun_;
};

// The process-wide run history, oldest first. Main thread only.
std::vector<Command::RevertInfo>& commandHistory();

}  // namespace scrivloom
