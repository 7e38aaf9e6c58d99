/*
 * Drives a scrivloom::Command the way the application runner does and records what its completion
 * reports. startRun gives the command a shell and a first-step callback; that callback records the
 * run in a fresh RunRecords and publishes the entry id through a shared optional. PendingRun adds
 * a completion that writes into a shared CommandResult, and wait pumps the main loop until that
 * result shows a call. resetCommandState clears the process-wide history and spinner between
 * tests.
 */
#include "tests/support/CommandRunner.h"

#include "Application/Commands/CommandHistory.h"
#include "Application/Commands/GlobalSpinner.h"
#include "Application/Commands/RunRecords.h"
#include "Platform/Foundation/Dispatch.h"
#include "tests/support/FakeShell.h"

namespace support {

std::shared_ptr<std::optional<std::uint64_t>> startRun(scrivloom::Command& command,
                                                       scrivloom::Command::Completion completion) {
    auto entryID = std::make_shared<std::optional<std::uint64_t>>();
    auto records = std::make_shared<scrivloom::RunRecords>();
    if (command.shell == nullptr) {
        command.shell = FakeShell::installed();
    }
    command.start(
        [&command, entryID, records](scrivloom::Command::BusyStart busy) {
            scrivloom::ShellServices* shell = command.shell;
            records->begin(command, busy,
                           shell != nullptr ? shell->currentTextEditorViewController() : nullptr);
            *entryID = records->entryID();
        },
        std::move(completion));
    return entryID;
}

PendingRun::PendingRun(scrivloom::Command& command) : state_(std::make_shared<CommandResult>()) {
    // The state is shared with the completion so a late call after this object
    // is gone still lands somewhere valid.
    entryID_ = startRun(command, [state = state_](std::optional<QString> text, bool success) {
        ++state->calls;
        state->text = std::move(text);
        state->success = success;
    });
}

CommandResult PendingRun::result() const {
    return *state_;
}

CommandResult PendingRun::wait(double timeoutSeconds) const {
    platform::MainLoop::runUntil([this] { return state_->calls > 0; }, timeoutSeconds);
    platform::Dispatch::drainMain();
    return *state_;
}

CommandResult runCommand(scrivloom::Command& command, double timeoutSeconds) {
    return PendingRun(command).wait(timeoutSeconds);
}

void resetCommandState() {
    scrivloom::commandHistory().clear();
    scrivloom::GlobalSpinner::reset();
}

}  // namespace support
