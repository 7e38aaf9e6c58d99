#pragma once

#include <atomic>
#include <cstddef>
#include <memory>

#include "Platform/Foundation/Dispatch.h"

namespace platform::Http {

// Where a session's completions run. The worker thread runs one itself when
// it has nothing else to watch: the caller then gets its answer without one
// more thread hop. A completion that would keep other transfers waiting goes
// to the queue instead, and once one waits there, the next ones follow it, so
// completions keep their order.
class CompletionHandOff {
public:
    // Without a queue every completion runs on the worker.
    explicit CompletionHandOff(std::shared_ptr<Queue> queue);

    // Whether the worker, watching `otherTransfers` besides, runs the next
    // completion itself.
    bool runsOnWorker(std::size_t otherTransfers) const;
    // Runs `completion` on the queue, after those handed off before it.
    void handOff(Work completion);

private:
    std::shared_ptr<Queue> queue_;
    // Completions handed to the queue that have not finished yet; shared with
    // them, as they may outlive the session.
    std::shared_ptr<std::atomic<std::size_t>> waiting_;
};

}  // namespace platform::Http
