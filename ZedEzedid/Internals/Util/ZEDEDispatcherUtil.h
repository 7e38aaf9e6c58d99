#pragma once

#include <functional>

#include "Platform/Foundation/Dispatch.h"

namespace zedezedid {

// Two ways of running a closure elsewhere.
class ZEDEDispatcherUtil {
public:
    // Queues `block` on the main queue and returns at once, also when called
    // on the main thread.
    static void performBlockOnMainThread(std::function<void()> block);
    static void runBlock(const std::function<void()>& block);
    // Runs `block` on `queue` and waits until it has run or `timeout` seconds
    // of the dispatch clock have passed, whichever comes first. A block that
    // misses the timeout still runs later.
    static void dispatchSyncWithTimeout(double timeout, platform::Queue& queue, std::function<void()> block);
};

}  // namespace zedezedid
