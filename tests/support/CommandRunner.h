#pragma once

#include <QString>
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

// Runs `command` and pumps the main queue until its completion has been called
// or `timeoutSeconds` of real time have passed, then runs whatever else is
// ready on the main queue, so a second (wrong) call is counted too.
CommandResult runCommand(scrivloom::Command& command, double timeoutSeconds = 10.0);

// A run that needs the test in the middle, such as a command that shows a
// prompt sheet: start it, answer the sheet (FakeShell::answerOK), then wait().
class PendingRun {
public:
    // Calls command.run() at once. `command` must outlive the run.
    explicit PendingRun(scrivloom::Command& command);

    // What has been reported so far, without waiting.
    CommandResult result() const;
    // Pumps the main queue as runCommand does and answers the result.
    CommandResult wait(double timeoutSeconds = 10.0) const;

private:
    std::shared_ptr<CommandResult> state_;
};

// Puts the process-wide command state back to a fresh start: an empty
// commandHistory and an idle busy spinner. Call it in SetUp of command tests.
void resetCommandState();

}  // namespace support
