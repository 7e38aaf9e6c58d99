#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "Application/Commands/Command.h"

namespace scrivloom {

// The end of one run that can be stopped before its work is done: the first
// of finish() and stop() completes the run, once, and whatever comes later
// does nothing, so an answer that arrives after the user stopped the run is
// dropped. The completion is let go of as the run ends: it holds what the
// starter keeps of the run (the command and its input among it) while the
// command holds its ending, so a completion kept past the end would keep the
// command, and the text it was given, alive for good. Main thread only.
class RunEnding {
public:
    explicit RunEnding(Command::Completion completion) : completion_(std::move(completion)) {}

    // What stop() calls to end the run's work (a request, a script); set
    // once that work has started. Called at once when the run has already
    // been stopped, so work that starts late stops too.
    void setStopWork(std::function<void()> stopWork);
    // Completes the run with the work's outcome, unless it has ended.
    void finish(std::optional<QString> text, bool success);
    // Stops the work and completes the run with no text and false; false
    // when the run had already ended.
    bool stop();

    bool hasEnded() const { return ended_; }

private:
    Command::Completion completion_;
    std::function<void()> stopWork_;
    bool ended_ = false;
};

}  // namespace scrivloom
