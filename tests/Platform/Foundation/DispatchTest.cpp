/*
 * Checks the dispatch queues and the main loop. Items posted to the main queue run in order on the
 * main thread when runUntil or drainMain runs them. Serial queues run items one at a time on a
 * thread of their own, and the global queue runs items on several worker threads at once. A
 * fixture binds a recording main-loop binding to show when posting asks the host loop to wake, and
 * after how long. Tests wait through runUntil, which turns the main loop until its predicate holds
 * or a timeout passes, so items sent back to main can run.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "Platform/Foundation/Dispatch.h"

namespace {

using platform::Dispatch::global;
using platform::Dispatch::main;
using platform::MainLoop::runUntil;

TEST(MainQueue, ItemsPostedFromWorkersRunOnTheMainThreadInOrder) {
    const auto mainThread = std::this_thread::get_id();
    std::vector<int> ran;
    bool allOnMain = true;
    global().async([&] {
        for (int i = 0; i < 100; ++i) {
            // Each item captures its own i, so the order the items ran in can be checked.
            main().async([&, i] {
                allOnMain = allOnMain && std::this_thread::get_id() == mainThread && main().isCurrent();
                ran.push_back(i);
            });
        }
    });
    // Only the main loop turning inside runUntil lets the posted items run.
    ASSERT_TRUE(runUntil([&] { return ran.size() == 100; }));
    EXPECT_TRUE(allOnMain);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(ran[i], i);
    }
}

TEST(MainQueue, ManyThreadsPostingAtOnceLoseNothing) {
    constexpr int kThreads = 8;
    constexpr int kItems = 500;
    // A plain int is enough because every increment runs on the main thread.
    int ran = 0;
    for (int t = 0; t < kThreads; ++t) {
        global().async([&] {
            for (int i = 0; i < kItems; ++i) {
                main().async([&] { ++ran; });
            }
        });
    }
    ASSERT_TRUE(runUntil([&] { return ran == kThreads * kItems; }));
    // A drain afterwards shows that no item ran twice or turned up late.
    platform::Dispatch::drainMain();
    EXPECT_EQ(ran, kThreads * kItems);
}

TEST(MainQueue, DrainRunsOnlyWhatWasReady) {
    std::vector<char> ran;
    main().async([&] {
        ran.push_back('a');
        main().async([&] { ran.push_back('b'); });
    });
    // The item posted while draining is left for the next drain; drainMain returns how many items
    // it ran.
    EXPECT_EQ(platform::Dispatch::drainMain(), 1);
    EXPECT_EQ(ran, (std::vector<char>{'a'}));
    EXPECT_EQ(platform::Dispatch::drainMain(), 1);
    EXPECT_EQ(ran, (std::vector<char>{'a', 'b'}));
    EXPECT_EQ(platform::Dispatch::drainMain(), 0);
}

TEST(MainQueue, SyncRunsInlineOnTheMainThread) {
    bool ran = false;
    main().sync([&] { ran = true; });
    EXPECT_TRUE(ran);
    // Nothing was queued, since the item ran before sync returned.
    EXPECT_EQ(platform::Dispatch::drainMain(), 0);
}

TEST(MainQueue, SyncFromAWorkerWaitsForTheMainThread) {
    const auto mainThread = std::this_thread::get_id();
    std::atomic<bool> ranOnMain{false};
    std::atomic<bool> sawResult{false};
    global().async([&] {
        // The worker blocks here until runUntil on the main thread runs the item.
        main().sync([&] { ranOnMain = std::this_thread::get_id() == mainThread; });
        sawResult = ranOnMain.load();
    });
    ASSERT_TRUE(runUntil([&] { return sawResult.load(); }));
}

TEST(MainQueue, IsCurrentOnlyOnTheMainThread) {
    EXPECT_TRUE(main().isCurrent());
    EXPECT_EQ(main().label(), "main");
    std::atomic<int> answer{-1};
    // Asked from a worker, isCurrent is false.
    global().async([&] { answer = main().isCurrent() ? 1 : 0; });
    ASSERT_TRUE(runUntil([&] { return answer != -1; }));
    EXPECT_EQ(answer, 0);
}

// Records what the dispatch layer asks of the host loop: wake-up requests are counted, and timed
// requests are kept in order.
class RecordingBinding : public platform::MainLoopBinding {
public:
    void wakeUp() override { ++wakeUps; }
    void wakeUpAfter(double seconds) override {
        std::lock_guard lock(mutex);
        delays.push_back(seconds);
    }
    std::vector<double> recordedDelays() {
        std::lock_guard lock(mutex);
        return delays;
    }

    std::atomic<int> wakeUps{0};
    std::mutex mutex;
    std::vector<double> delays;
};

class BoundMainLoop : public ::testing::Test {
protected:
    // Drains first so the queue starts empty, which makes the first post in each test the one that
    // asks for a wake-up.
    void SetUp() override {
        platform::Dispatch::drainMain();
        platform::Dispatch::bindMainThread(binding);
    }
    // Called with no binding, which removes the recorder before later tests run.
    void TearDown() override { platform::Dispatch::bindMainThread(); }

    std::shared_ptr<RecordingBinding> binding = std::make_shared<RecordingBinding>();
};

TEST_F(BoundMainLoop, PostingAsksForOneDrain) {
    int ran = 0;
    main().async([&] { ++ran; });
    main().async([&] { ++ran; });
    main().async([&] { ++ran; });
    EXPECT_EQ(binding->wakeUps, 1);  // the first post already asked for the drain
    EXPECT_EQ(platform::Dispatch::drainMain(), 3);
    main().async([&] { ++ran; });
    EXPECT_EQ(binding->wakeUps, 2);
    platform::Dispatch::drainMain();
    EXPECT_EQ(ran, 4);
}

TEST_F(BoundMainLoop, PostFromAWorkerWakesTheLoop) {
    std::atomic<bool> posted{false};
    bool ran = false;
    global().async([&] {
        main().async([&] { ran = true; });
        posted = true;
    });
    // The item may run before the worker's post call has returned; wait for both.
    ASSERT_TRUE(runUntil([&] { return ran && posted; }));
    EXPECT_EQ(binding->wakeUps, 1);
}

TEST_F(BoundMainLoop, DelayedMainWorkAsksForATimedDrain) {
    // Each timer asks for one timed drain, with a delay no more than the seconds requested and
    // just under them, since time has passed.
    auto late = platform::Dispatch::scheduleTimer(main(), 50.0, false, [] {});
    auto early = platform::Dispatch::scheduleTimer(main(), 5.0, false, [] {});
    const auto delays = binding->recordedDelays();
    ASSERT_EQ(delays.size(), 2U);
    EXPECT_GT(delays[0], 49.0);
    EXPECT_LE(delays[0], 50.0);
    EXPECT_GT(delays[1], 4.0);
    EXPECT_LE(delays[1], 5.0);
    // A drain that leaves delayed work behind asks again for the earliest of it.
    platform::Dispatch::drainMain();
    const auto after = binding->recordedDelays();
    ASSERT_EQ(after.size(), 3U);
    EXPECT_LE(after[2], 5.0);
    // Cancelled so that neither timer runs in a later test.
    early->cancel();
    late->cancel();
}

TEST(MainLoop, RunUntilGivesUpAfterTheTimeoutWithoutWork) {
    const auto start = std::chrono::steady_clock::now();
    // Returns false only after at least the 0.05-second timeout.
    EXPECT_FALSE(runUntil([] { return false; }, 0.05));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
}

TEST(MainLoop, RunUntilReturnsAtOnceWhenThePredicateHolds) {
    int checks = 0;
    // The predicate is checked once before any waiting, so a zero timeout still succeeds.
    EXPECT_TRUE(runUntil([&] { return ++checks > 0; }, 0.0));
    EXPECT_EQ(checks, 1);
}

TEST(MainLoop, RunUntilWakesWhenWorkerQueueItemsFinish) {
    // The result is only stored, never posted to main: finishing the item is enough.
    std::atomic<bool> done{false};
    auto serial = platform::Dispatch::makeSerialQueue("wake-test");
    serial->async([&] { done = true; });
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(runUntil([&] { return done.load(); }, 60.0));
    // Far under the 60-second timeout: the item finishing woke the loop, not the timeout running
    // out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

TEST(SerialQueue, RunsItemsInOrderOnOneThread) {
    auto queue = platform::Dispatch::makeSerialQueue("ordered");
    EXPECT_EQ(queue->label(), "ordered");
    constexpr int kItems = 300;
    std::vector<int> order;
    std::set<std::thread::id> threads;
    bool done = false;
    for (int i = 0; i < kItems; ++i) {
        queue->async([&, i] {
            order.push_back(i);
            threads.insert(std::this_thread::get_id());
        });
    }
    // Posted last, so done is set only after all 300 items have run.
    queue->async([&] { main().async([&] { done = true; }); });
    ASSERT_TRUE(runUntil([&] { return done; }));
    ASSERT_EQ(order.size(), static_cast<size_t>(kItems));
    for (int i = 0; i < kItems; ++i) {
        EXPECT_EQ(order[i], i);
    }
    ASSERT_EQ(threads.size(), 1U);
    // The one thread is the queue's own, not the main thread.
    EXPECT_NE(*threads.begin(), std::this_thread::get_id());
}

TEST(SerialQueue, ItemsPostedFromManyThreadsNeverOverlap) {
    auto queue = platform::Dispatch::makeSerialQueue("exclusive");
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    int counter = 0;  // plain on purpose: only the queue touches it
    std::atomic<int> posters{0};
    for (int t = 0; t < 4; ++t) {
        global().async([&] {
            for (int i = 0; i < 250; ++i) {
                queue->async([&] {
                    if (inside.fetch_add(1) != 0) {
                        overlapped = true;
                    }
                    ++counter;
                    inside.fetch_sub(1);
                });
            }
            ++posters;
        });
    }
    // posters reaching 4 means every item is posted; the empty sync then waits for all of them to
    // run.
    ASSERT_TRUE(runUntil([&] { return posters == 4; }));
    queue->sync([] {});
    EXPECT_EQ(counter, 1000);
    EXPECT_FALSE(overlapped);
}

TEST(SerialQueue, SyncWaitsForTheItemAndEverythingBeforeIt) {
    auto queue = platform::Dispatch::makeSerialQueue("sync");
    std::vector<int> ran;
    for (int i = 0; i < 50; ++i) {
        queue->async([&, i] { ran.push_back(i); });
    }
    bool wasCurrent = false;
    // Runs on the queue after the 50 earlier items, and sync returns only then.
    queue->sync([&] {
        wasCurrent = queue->isCurrent();
        ran.push_back(50);
    });
    ASSERT_EQ(ran.size(), 51U);
    EXPECT_EQ(ran.back(), 50);
    EXPECT_TRUE(wasCurrent);
    EXPECT_FALSE(queue->isCurrent());
}

TEST(SerialQueue, SyncFromItsOwnItemRunsInline) {
    auto queue = platform::Dispatch::makeSerialQueue("reentrant");
    std::vector<int> ran;
    queue->sync([&] {
        ran.push_back(1);
        // Runs inline, because waiting on the queue from its own item would wait forever.
        queue->sync([&] { ran.push_back(2); });
        ran.push_back(3);
    });
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST(SerialQueue, DestroyingTheQueueFinishesWhatWasPosted) {
    auto queue = platform::Dispatch::makeSerialQueue("finishing");
    std::atomic<int> ran{0};
    for (int i = 0; i < 200; ++i) {
        queue->async([&] { ++ran; });
    }
    // Dropping the last reference returns only after all 200 items have run.
    queue.reset();
    EXPECT_EQ(ran, 200);
}

TEST(SerialQueue, MayBeDestroyedByItsOwnItem) {
    auto queue = platform::Dispatch::makeSerialQueue("self-releasing");
    // Kept as a raw pointer because the owning pointer is moved into the second item.
    auto* raw = queue.get();
    bool firstRan = false;
    bool secondRan = false;
    // Both items must be posted before the first one runs, or the queue could
    // end before the second is posted: an item ahead of them waits for that.
    std::promise<void> posted;
    raw->async([ready = posted.get_future().share()] { ready.wait(); });
    raw->async([&, keep = std::move(queue)] { main().async([&] { firstRan = true; }); });
    raw->async([&] { main().async([&] { secondRan = true; }); });
    posted.set_value();
    // The first item's closure holds the last reference; dropping it after the
    // item ran ends the queue on its own thread, and the second item still runs.
    EXPECT_TRUE(runUntil([&] { return firstRan && secondRan; }));
}

TEST(SerialQueue, SeparateQueuesUseSeparateThreads) {
    auto first = platform::Dispatch::makeSerialQueue("first");
    auto second = platform::Dispatch::makeSerialQueue("second");
    std::thread::id firstThread;
    std::thread::id secondThread;
    bool firstSeesSecond = true;
    first->sync([&] {
        firstThread = std::this_thread::get_id();
        firstSeesSecond = second->isCurrent();
    });
    second->sync([&] { secondThread = std::this_thread::get_id(); });
    // Both syncs ran on the queues' own threads, so different ids show that each queue has a
    // thread of its own.
    EXPECT_NE(firstThread, secondThread);
    EXPECT_FALSE(firstSeesSecond);
}

TEST(GlobalQueue, RunsItemsConcurrently) {
    // Each item waits for the other; on a single thread they could never both finish.
    std::mutex mutex;
    std::condition_variable changed;
    int arrived = 0;
    std::atomic<int> metPartner{0};
    std::atomic<int> finished{0};
    for (int i = 0; i < 2; ++i) {
        global().async([&] {
            {
                std::unique_lock lock(mutex);
                ++arrived;
                changed.notify_all();
                // The 30-second wait bounds the test if the two items never run side by side.
                if (changed.wait_for(lock, std::chrono::seconds(30), [&] { return arrived == 2; })) {
                    ++metPartner;
                }
            }
            // Counted only once the lock is released: the test may return (and
            // the mutex go away) as soon as both items have finished.
            ++finished;
        });
    }
    ASSERT_TRUE(runUntil([&] { return finished == 2; }, 60.0));
    EXPECT_EQ(metPartner, 2);
}

TEST(GlobalQueue, SyncWaitsAndKnowsItsThreads) {
    EXPECT_EQ(global().label(), "global");
    // The test's thread is not a global worker.
    EXPECT_FALSE(global().isCurrent());
    bool wasCurrent = false;
    std::thread::id ranOn;
    global().sync([&] {
        wasCurrent = global().isCurrent();
        ranOn = std::this_thread::get_id();
    });
    EXPECT_TRUE(wasCurrent);
    // The item ran on a worker thread, not on the caller's.
    EXPECT_NE(ranOn, std::this_thread::get_id());
}

TEST(GlobalQueue, NestedSyncRunsInlineInsteadOfUsingUpThePool) {
    constexpr int kDepth = 64;
    std::atomic<int> innermost{0};
    std::function<void(int)> nest = [&](int depth) {
        if (depth == 0) {
            ++innermost;
            return;
        }
        // Each level waits on the global queue from a global worker. Running inline keeps all 64
        // levels on one worker instead of each holding a pool thread while it waits.
        global().sync([&, depth] { nest(depth - 1); });
    };
    global().sync([&] { nest(kDepth); });
    EXPECT_EQ(innermost, 1);
}

}  // namespace
