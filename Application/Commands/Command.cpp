#include "Application/Commands/Command.h"

#include <cstdio>
#include <cstdlib>

#include "Application/Commands/Prompt.h"
#include "Application/Commands/RunEnding.h"

namespace scrivloom {

Command::~Command() = default;

bool Command::cancel() {
    return stoppableRun_ && stoppableRun_->stop();
}

bool Command::isCancellable() const {
    return stoppableRun_ && !stoppableRun_->hasEnded();
}

std::shared_ptr<RunEnding> Command::stoppableRun(Completion completion) {
    stoppableRun_ = std::make_shared<RunEnding>(std::move(completion));
    return stoppableRun_;
}

QString Command::name() const {
    // Every title is stored data (history, run counters); a class without one
    // is a programming error that must not reach users.
    std::fputs("Command::name() called on a command class that has no title\n", stderr);
    std::abort();
}

void Command::run(Completion) {
    willRun();
}

void Command::runIdentity(Completion completion) {
    willRun();
    if (completion) {
        completion(text, true);
    }
}

void Command::askFirst(const PromptRequest& request, std::function<void(const QString& answer)> onAnswer,
                       Completion completion) {
    const auto callOff = [completion] {
        if (completion) {
            completion(std::nullopt, false);
        }
    };
    // The started hook is the run's own: a later run of this object
    // replaces it, and the answer belongs to this one.
    const auto answered = [started = started_, onAnswer = std::move(onAnswer)](const QString& answer) {
        if (started) {
            started(BusyStart::AfterDelay);
        }
        onAnswer(answer);
    };
    if (!showPrompt(shell, request, answered, callOff)) {
        callOff();
    }
}

void Command::start(RunStarted started, Completion completion) {
    started_ = std::move(started);
    run(std::move(completion));
}

void Command::willRun(BusyStart busy) {
    if (started_) {
        started_(busy);
    }
}

}  // namespace scrivloom
