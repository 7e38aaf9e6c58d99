#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "Platform/Foundation/GlobalQueue.h"

namespace {

using namespace std::chrono_literals;
using platform::detail::GlobalQueue;

// Items that stay running until released, counting how many ran at once.
class HeldItems {
public:
    platform::Work item() {
        return [this] {
            std::unique_lock lock(mutex_);
            ++running_;
            ++started_;
            mostAtOnce_ = std::max(mostAtOnce_, running_);
            threads_.insert(std::this_thread::get_id());
            changed_.notify_all();
            changed_.wait(lock, [&] { return released_; });
            --running_;
            ++finished_;
            changed_.notify_all();
        };
    }

    // Waits until `count` items have started; false after 30 s.
    bool waitForStarted(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 30s, [&] { return started_ >= count; });
    }

    bool releaseAndWaitForFinished(int count) {
        std::unique_lock lock(mutex_);
        released_ = true;
        changed_.notify_all();
        return changed_.wait_for(lock, 30s, [&] { return finished_ == count; });
    }

    int started() {
        std::lock_guard lock(mutex_);
        return started_;
    }
    int mostAtOnce() {
        std::lock_guard lock(mutex_);
        return mostAtOnce_;
    }
    std::size_t threads() {
        std::lock_guard lock(mutex_);
        return threads_.size();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int running_ = 0;
    int started_ = 0;
    int finished_ = 0;
    int mostAtOnce_ = 0;
    bool released_ = false;
    std::set<std::thread::id> threads_;
};

// Runs `work` on the queue and waits for it.
void runAndWait(GlobalQueue& queue, platform::Work work) {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    queue.async([&] {
        work();
        std::lock_guard lock(mutex);
        finished = true;
        done.notify_all();
    });
    std::unique_lock lock(mutex);
    ASSERT_TRUE(done.wait_for(lock, 30s, [&] { return finished; }));
}

// The pools below are never taken apart, as the process's own pool is not:
// their threads run until the test program ends.

TEST(GlobalQueuePool, StartsNoThreadBeforeWorkAndOneForASingleItem) {
    auto& queue = *new GlobalQueue(4);
    EXPECT_EQ(queue.startedThreads(), 0u);
    std::thread::id ranOn;
    runAndWait(queue, [&] { ranOn = std::this_thread::get_id(); });
    EXPECT_NE(ranOn, std::this_thread::get_id());
    EXPECT_EQ(queue.startedThreads(), 1u);
}

TEST(GlobalQueuePool, StartsThreadsUpToItsLimitWhileItemsWaitThenRunsTheRest) {
    auto& queue = *new GlobalQueue(3);
    HeldItems held;
    for (int i = 0; i < 5; ++i) {
        queue.async(held.item());
    }
    ASSERT_TRUE(held.waitForStarted(3));
    // The two beyond the limit wait for a thread; none is started for them.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(held.started(), 3);
    EXPECT_EQ(queue.startedThreads(), 3u);
    ASSERT_TRUE(held.releaseAndWaitForFinished(5));
    EXPECT_EQ(held.mostAtOnce(), 3);
    EXPECT_EQ(held.threads(), 3u);
    EXPECT_EQ(queue.startedThreads(), 3u);
}

// Prestarts `threads` threads of `queue`, then expects `started` of them,
// and no more, to start without any work.
void expectPrestarted(GlobalQueue& queue, unsigned threads, unsigned started) {
    queue.prestart(threads);
    for (auto waited = 0ms; queue.startedThreads() < started && waited < 30s; waited += 1ms) {
        std::this_thread::sleep_for(1ms);
    }
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(queue.startedThreads(), started);
}

// Three items held at once: how many threads the queue had to start for them.
unsigned threadsForThreeHeldItems(GlobalQueue& queue, HeldItems& held) {
    for (int i = 0; i < 3; ++i) {
        queue.async(held.item());
    }
    EXPECT_TRUE(held.waitForStarted(3));
    EXPECT_EQ(held.mostAtOnce(), 3);
    const unsigned started = queue.startedThreads();
    EXPECT_TRUE(held.releaseAndWaitForFinished(3));
    return started;
}

TEST(GlobalQueuePool, PrestartedThreadsStartWithoutWorkWithinTheLimitAndTakeTheFirstItems) {
    auto& queue = *new GlobalQueue(3);
    expectPrestarted(queue, 5, 3);
    // Items that find prestarted threads idle start none of their own.
    HeldItems held;
    EXPECT_EQ(threadsForThreeHeldItems(queue, held), 3u);
}

TEST(GlobalQueuePool, AfterAPrestartWorkStillStartsTheThreadsItNeedsBeyondIt) {
    auto& queue = *new GlobalQueue(4);
    expectPrestarted(queue, 1, 1);
    HeldItems held;
    EXPECT_EQ(threadsForThreeHeldItems(queue, held), 3u);
}

TEST(GlobalQueuePool, ThreadsStartWithTheSignalsOfThePoolsMakerNotOfWhoeverQueuedWork) {
    sigset_t atMaking;
    ASSERT_EQ(::pthread_sigmask(SIG_SETMASK, nullptr, &atMaking), 0);
    ASSERT_EQ(sigismember(&atMaking, SIGUSR2), 0);
    auto& queue = *new GlobalQueue(2);
    HeldItems held;
    std::mutex mutex;
    std::vector<int> blockedInWorkers;
    const auto recordingMask = [&](platform::Work then) -> platform::Work {
        return [&, then] {
            sigset_t mask;
            ::pthread_sigmask(SIG_SETMASK, nullptr, &mask);
            {
                std::lock_guard lock(mutex);
                blockedInWorkers.push_back(sigismember(&mask, SIGUSR2));
            }
            then();
        };
    };
    // Both threads are started on behalf of a thread that blocks SIGUSR2:
    // the first by it, the second by the first.
    std::thread([&] {
        sigset_t usr2;
        sigemptyset(&usr2);
        sigaddset(&usr2, SIGUSR2);
        ::pthread_sigmask(SIG_BLOCK, &usr2, nullptr);
        queue.async(recordingMask(held.item()));
        queue.async(recordingMask(held.item()));
    }).join();
    ASSERT_TRUE(held.waitForStarted(2));
    ASSERT_TRUE(held.releaseAndWaitForFinished(2));
    EXPECT_EQ(blockedInWorkers, (std::vector<int>{0, 0}));
}

}  // namespace
