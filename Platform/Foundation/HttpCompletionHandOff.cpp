/*
 * Chooses where a session's completion runs, on the worker thread or on a queue, and counts queued
 * ones so later completions stay behind them.
 */
#include "Platform/Foundation/HttpCompletionHandOff.h"

namespace platform::Http {

CompletionHandOff::CompletionHandOff(std::shared_ptr<Queue> queue)
    : queue_(std::move(queue)), waiting_(std::make_shared<std::atomic<std::size_t>>(0)) {}

bool CompletionHandOff::runsOnWorker(std::size_t otherTransfers) const {
    return !queue_ || (otherTransfers == 0 && waiting_->load() == 0);
}

void CompletionHandOff::handOff(Work completion) {
    waiting_->fetch_add(1);
    queue_->async([completion = std::move(completion), waiting = waiting_] {
        completion();
        // Lowered only after the completion returns, so the next one still queues behind it.
        waiting->fetch_sub(1);
    });
}

}  // namespace platform::Http
