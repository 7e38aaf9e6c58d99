#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

#include "Application/Commands/Command.h"

namespace support {

// What a command reported: how often its completion was called (a correct
// command: exactly once) and the last text and success flag it passed.
struct CommandResult {
    int calls = 0;
    std::optional<QString> text;
    bool success = false;
};

// Starts a run of `command` the way the application's runner does: the
// command is handed the installed FakeShell (unless it has a shell already),
// and the start of the run is recorded (RunRecords::begin, with that shell's front
// editor) when the command reaches its first step. Answers where the run's
// history entry id lands once it is recorded.
std::shared_ptr<std::optional<std::uint64_t>> startRun(scrivloom::Command& command,
                                                       scrivloom::Command::Completion completion);

// How long a run may take before the wait for it gives up: a guard against a
// command that never completes, not a measure. A command that completes ends
// the wait then, however busy the machine is; only a broken one waits this
// long, within the suite's limit for a test.
constexpr double kLongestRunSeconds = 150.0;

// Runs `command` and pumps the main queue until its completion has been called
// or `timeoutSeconds` of real time have passed, then runs whatever else is
// ready on the main queue, so a second (wrong) call is counted too.
CommandResult runCommand(scrivloom::Command& command, double timeoutSeconds = kLongestRunSeconds);

// A run that needs the test in the middle, such as a command that shows a
// prompt sheet: start it, answer the sheet (FakeShell::answerOK), then wait().
class PendingRun {
public:
    // Starts the run at once (startRun). `command` must outlive the run.
    explicit PendingRun(scrivloom::Command& command);

    // What has been reported so far, without waiting.
    CommandResult result() const;
    // Pumps the main queue as runCommand does and answers the result.
    CommandResult wait(double timeoutSeconds = kLongestRunSeconds) const;
    // The run's history entry id; nothing before the run reached its first step.
    std::optional<std::uint64_t> entryID() const { return *entryID_; }

private:
    std::shared_ptr<CommandResult> state_;
    std::shared_ptr<std::optional<std::uint64_t>> entryID_;
};

// Puts the process-wide command state back to a fresh start: an empty
// commandHistory and an idle busy spinner. Call it in SetUp of command tests.
void resetCommandState();

}  // namespace support
