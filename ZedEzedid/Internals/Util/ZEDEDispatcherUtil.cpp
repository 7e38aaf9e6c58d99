/*
 * Runs blocks on dispatch queues: one posts to the main queue without waiting, the other posts to
 * a given queue and blocks the caller until the block ends or the timeout passes, whichever comes
 * first.
 */
#include "ZedEzedid/Internals/Util/ZEDEDispatcherUtil.h"

#include <condition_variable>
#include <memory>
#include <mutex>

namespace zedezedid {

void ZEDEDispatcherUtil::performBlockOnMainThread(std::function<void()> block) {
    platform::Dispatch::main().async([block = std::move(block)] { runBlock(block); });
}

void ZEDEDispatcherUtil::runBlock(const std::function<void()>& block) {
    if (block) {
        block();
    }
}

void ZEDEDispatcherUtil::dispatchSyncWithTimeout(double timeout, platform::Queue& queue,
                                                 std::function<void()> block) {
    // Shared with the closures, which may run after this call has returned.
    struct Wait {
        std::mutex mutex;
        std::condition_variable changed;
        bool finished = false;
    };
    const auto wait = std::make_shared<Wait>();
    const auto finish = [wait] {
        std::lock_guard lock(wait->mutex);
        wait->finished = true;
        wait->changed.notify_all();
    };
    queue.async([block = std::move(block), finish] {
        runBlock(block);
        finish();
    });
    // After the timeout, finish releases the caller even if the block has not run or is still
    // running; the block still runs later.
    platform::Dispatch::global().asyncAfter(timeout, finish);
    std::unique_lock lock(wait->mutex);
    wait->changed.wait(lock, [&wait] { return wait->finished; });
}

}  // namespace zedezedid
