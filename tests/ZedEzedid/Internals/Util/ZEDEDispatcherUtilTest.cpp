/*
 * Checks that performBlockOnMainThread queues its block rather than running it inline, and that
 * dispatchSyncWithTimeout waits for its block on an idle queue but returns once the manual clock
 * passes the timeout on a busy one.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <latch>

#include "Platform/Foundation/Dispatch.h"
#include "ZedEzedid/Internals/Util/ZEDEDispatcherUtil.h"
#include "tests/support/ManualTime.h"

namespace {

using zedezedid::ZEDEDispatcherUtil;

TEST(ZEDEDispatcherUtil, PerformsOnTheMainThreadLaterEvenFromIt) {
    bool ran = false;
    ZEDEDispatcherUtil::performBlockOnMainThread([&ran] { ran = true; });
    // The block has not run when the call returns; only draining the main queue runs it.
    EXPECT_FALSE(ran);
    platform::Dispatch::drainMain();
    EXPECT_TRUE(ran);
}

TEST(ZEDEDispatcherUtil, WaitsForTheBlockOnAFreeQueue) {
    const auto queue = platform::Dispatch::makeSerialQueue("test.free");
    bool ran = false;
    ZEDEDispatcherUtil::dispatchSyncWithTimeout(5.0, *queue, [&ran] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(ZEDEDispatcherUtil, GivesUpOnABusyQueueWhenTheTimeoutPassesAndTheBlockStillRuns) {
    support::ManualTime time;
    const auto queue = platform::Dispatch::makeSerialQueue("test.busy");
    std::latch release(1);
    queue->async([&release] { release.wait(); });
    std::atomic<bool> ran{false};
    auto waiting = std::async(std::launch::async, [&] {
        ZEDEDispatcherUtil::dispatchSyncWithTimeout(1.0, *queue, [&ran] { ran = true; });
    });
    // The timeout runs on the manual clock, so these 50 ms real waits only confirm the call is
    // still blocked; it returns once the two half-second advances reach 1.0.
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    time.clock().advance(0.5);
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    time.clock().advance(0.5);
    waiting.get();
    EXPECT_FALSE(ran.load());
    release.count_down();
    // The block is still queued behind the latch; an empty sync on the serial queue runs after it,
    // so ran is set afterwards.
    queue->sync([] {});
    EXPECT_TRUE(ran.load());
}

}  // namespace
