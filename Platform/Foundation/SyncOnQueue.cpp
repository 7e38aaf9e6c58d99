/*
 * Runs work on a queue and blocks the caller until it has run, or runs it inline on that queue's
 * own thread.
 */
#include "Platform/Foundation/SyncOnQueue.h"

#include <future>

namespace platform::detail {

void syncOnQueue(Queue& queue, Work work) {
    if (queue.isCurrent()) {
        work();
        return;
    }
    std::promise<void> done;
    queue.async([&] {
        work();
        done.set_value();
    });
    done.get_future().wait();
}

}  // namespace platform::detail
