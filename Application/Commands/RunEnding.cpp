/*
 * Lets finish() and stop() race so that only the first one completes the run.
 */
#include "Application/Commands/RunEnding.h"

#include <utility>

#include "Application/Commands/Completing.h"

namespace scrivloom {

// Late work still stops, and it is not kept.
void RunEnding::setStopWork(std::function<void()> stopWork) {
    if (ended_) {
        if (stopWork) {
            stopWork();
        }
        return;
    }
    stopWork_ = std::move(stopWork);
}

void RunEnding::finish(std::optional<QString> text, bool success) {
    if (ended_) {
        return;
    }
    ended_ = true;
    stopWork_ = nullptr;
    // The completion is taken out before it is called, so it is released after the call and a call
    // made from inside it finds the run ended.
    complete(std::exchange(completion_, nullptr), std::move(text), success);
}

bool RunEnding::stop() {
    if (ended_) {
        return false;
    }
    ended_ = true;
    // Cleared before it is called, so the work is stopped only once.
    if (const auto stopWork = std::exchange(stopWork_, nullptr)) {
        stopWork();
    }
    complete(std::exchange(completion_, nullptr), std::nullopt, false);
    return true;
}

}  // namespace scrivloom
