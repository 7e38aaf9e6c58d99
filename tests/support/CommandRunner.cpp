#include "tests/support/CommandRunner.h"

#include "Application/Commands/GlobalSpinner.h"
#include "Platform/Foundation/Dispatch.h"

namespace support {

PendingRun::PendingRun(scrivloom::Command& command) : state_(std::make_shared<CommandResult>()) {
    // The state is shared with the completion so a late call after this object
    // is gone still lands somewhere valid.
    command.run([state = state_](std::optional<QString> text, bool success) {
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
