#include "Application/Commands/Command.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "Application/Commands/Prompt.h"
#include "Application/Commands/RunEnding.h"
#include "Application/Commands/Settings.h"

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

IntegerSetting Command::runCounter() const {
    return settings::commandRunCount(thirdPartyServiceName.value_or(name()).toStdString());
}

void Command::incrementRunCount() const {
    const IntegerSetting counter = runCounter();
    const std::int64_t count = counter.get();
    // A counter that reached the largest value stays there rather than
    // wrapping round to a negative count.
    const std::int64_t next = count == std::numeric_limits<std::int64_t>::max() ? count : count + 1;
    // Counted on the path a user waits on: the file is written off it.
    counter.setSavingLater(next);
}

int Command::runCount() const {
    const std::int64_t count = runCounter().get();
    if (count > std::numeric_limits<int>::max()) {
        return std::numeric_limits<int>::max();
    }
    if (count < std::numeric_limits<int>::min()) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(count);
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
            started();
        }
        onAnswer(answer);
    };
    if (!showPrompt(request, answered, callOff)) {
        callOff();
    }
}

void Command::start(RunStarted started, Completion completion) {
    started_ = std::move(started);
    run(std::move(completion));
}

void Command::willRun() {
    if (started_) {
        started_();
    }
}

}  // namespace scrivloom
