#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "Platform/Foundation/ConcurrentPerform.h"
#include "Platform/Foundation/Dispatch.h"

namespace {

using platform::Dispatch::concurrentParts;
using platform::Dispatch::concurrentPerform;
using platform::Dispatch::global;
using platform::MainLoop::runUntil;

// How often each index ran.
std::vector<int> runCounts(std::size_t count) {
    std::vector<std::atomic<int>> runs(count);
    concurrentPerform(count, [&](std::size_t i) { runs[i].fetch_add(1); });
    std::vector<int> counts;
    for (const auto& run : runs) {
        counts.push_back(run.load());
    }
    return counts;
}

TEST(ConcurrentPerform, RunsEveryIndexExactlyOnce) {
    for (const std::size_t count : {0, 1, 2, 3, 8, 9, 100, 1000}) {
        SCOPED_TRACE(count);
        EXPECT_EQ(runCounts(count), std::vector<int>(count, 1));
    }
}

TEST(ConcurrentPerform, SpreadsTheIndicesOverSeveralThreads) {
    // Every call waits until a second thread has joined in, so the job only
    // ends when the work really ran on two threads at once. Helpers are asked
    // for outright: how many idle processors a busy test machine has varies.
    std::mutex mutex;
    std::condition_variable joined;
    std::set<std::thread::id> threads;
    bool together = true;
    concurrentPerform(
        4,
        [&](std::size_t) {
            std::unique_lock lock(mutex);
            threads.insert(std::this_thread::get_id());
            joined.notify_all();
            together = joined.wait_for(lock, std::chrono::seconds(30), [&] { return threads.size() >= 2; }) &&
                       together;
        },
        3);
    EXPECT_TRUE(together);
    EXPECT_GE(threads.size(), 2u);
}

TEST(ConcurrentPerform, FinishesWhenEveryWorkerCallsItAtOnce) {
    // Jobs started from all the global workers find no free worker to help;
    // their callers run them alone rather than wait for one.
    const unsigned jobs = 2 * std::thread::hardware_concurrency() + 2;
    std::atomic<unsigned> complete{0};
    std::atomic<bool> allRan{true};
    for (unsigned job = 0; job < jobs; ++job) {
        global().async([&] {
            const std::vector<int> counts = runCounts(64);
            allRan = allRan && counts == std::vector<int>(64, 1);
            complete.fetch_add(1);
        });
    }
    ASSERT_TRUE(runUntil([&] { return complete == jobs; }, 60));
    EXPECT_TRUE(allRan);
}

TEST(ConcurrentPerform, SplitsWorkIntoPartsOfTheGivenSizeUpToSomeAProcessor) {
    const std::size_t workers = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t most = platform::Dispatch::kPartsPerProcessor * workers;
    struct Case {
        std::size_t size;
        std::size_t partSize;
        std::size_t parts;
        std::size_t perProcessor = platform::Dispatch::kPartsPerProcessor;
    };
    for (const Case& c : {Case{0, 10, 1}, Case{9, 10, 1}, Case{10, 10, 1}, Case{29, 10, 2}, Case{30, 10, 3},
                          Case{10 * workers + 5, 10, workers}, Case{10 * most + 9, 10, most},
                          Case{1000 * workers, 10, most}, Case{1000 * workers, 10, workers, 1},
                          Case{1000 * workers, 10, 2 * workers, 2}, Case{30, 10, 3, 1}}) {
        SCOPED_TRACE(testing::Message()
                     << c.size << " in parts of " << c.partSize << ", " << c.perProcessor << " a processor");
        EXPECT_EQ(concurrentParts(c.size, c.partSize, c.perProcessor), c.parts);
        // Parts for the idle processors only: as many as the load leaves
        // room for, never none and never more than the work is worth.
        const std::size_t idleParts = platform::Dispatch::idleConcurrentParts(c.size, c.partSize);
        EXPECT_GE(idleParts, 1u);
        EXPECT_LE(idleParts, concurrentParts(c.size, c.partSize));
    }
}

TEST(ConcurrentPerform, CountsTheProcessorsThatTheReadyTasksLeaveIdle) {
    struct Case {
        const char* loadAverage;
        std::size_t processors;
        std::size_t idle;
    };
    for (const Case& c :
         {Case{"0.52 0.58 0.59 1/467 12345\n", 8, 7},  // only the caller runs
          Case{"3.00 2.00 1.00 3/467 12345\n", 8, 5},
          Case{"9.10 8.00 7.00 8/467 12345\n", 8, 0},  // every processor is taken
          Case{"12.1 13.1 10.7 14/452 9\n", 8, 0},     // more ready than processors
          Case{"0.00 0.00 0.00 1/90 7\n", 1, 0},       // the caller's own processor
          Case{"", 4, 4},                              // unreadable: none counted busy
          Case{"0.1 0.2 0.3", 4, 4}, Case{"0.1 0.2 0.3 x/9 1", 4, 4}, Case{"0.1 0.2 0.3 2", 4, 4}}) {
        SCOPED_TRACE(c.loadAverage);
        EXPECT_EQ(platform::Dispatch::idleProcessors(c.loadAverage, c.processors), c.idle);
    }
    EXPECT_LE(platform::Dispatch::idleProcessors(),
              std::size_t(std::max(1u, std::thread::hardware_concurrency())));
}

TEST(ConcurrentPerform, RunsEveryIndexExactlyOnceWithAnyNumberOfHelpers) {
    for (const std::size_t helpers : {0, 1, 2, 100}) {
        SCOPED_TRACE(helpers);
        std::vector<std::atomic<int>> runs(37);
        concurrentPerform(
            runs.size(), [&](std::size_t i) { runs[i].fetch_add(1); }, helpers);
        for (const auto& run : runs) {
            EXPECT_EQ(run.load(), 1);
        }
    }
}

}  // namespace
