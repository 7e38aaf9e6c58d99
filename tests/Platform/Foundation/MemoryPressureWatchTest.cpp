/*
 * Tests the memory-pressure watch with a trigger that the test fires itself. The fixture installs
 * a trigger source that builds FiredTrigger objects on one eventfd, so writing to that eventfd
 * makes the watch's thread take an event and post the handler to the given queue. Each
 * acknowledge() sets a promise, so a test can wait for the watch's thread without sleeping.
 * Further tests drive the stall-growth filter one reading at a time, parse the "some" total of
 * pressure-stall text, check the log line when no trigger can be armed, try to arm real and
 * look-alike pressure files, and list the pressure files found from a cgroup listing.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/MemoryPressureWatch.h"
#include "Platform/Foundation/ThreadStartHook.h"
#include "tests/support/CapturingLogSink.h"
#include "tests/support/TempDir.h"

namespace {

using platform::MemoryPressureTrigger;
using platform::MemoryPressureWatch;

// A trigger the test fires itself: an event counter that polls readable
// while it is above zero. Acknowledging reads it back to zero and tells the
// test that the watch took the event.
class FiredTrigger final : public MemoryPressureTrigger {
public:
    FiredTrigger(int fd, std::function<void()> onTaken) : fd_(fd), onTaken_(std::move(onTaken)) {}
    int descriptor() const override { return fd_; }
    short readyEvents() const override { return POLLIN; }
    bool acknowledge() override {
        uint64_t count = 0;
        // Reading an eventfd returns its counter and sets it back to zero, so the descriptor stops
        // polling readable until the next fire(); the count itself is not needed.
        [[maybe_unused]] const auto read = ::read(fd_, &count, sizeof count);
        onTaken_();
        // Returns true on every event; only the requireStallGrowth wrapper decides that some
        // events don't count.
        return true;
    }

private:
    int fd_;
    std::function<void()> onTaken_;
};

// The text of a pressure-stall file whose "some" line stalled `someTotal`
// microseconds so far.
std::string stallText(std::uint64_t someTotal) {
    // The "full" total is half the "some" total, so a reader that took the wrong line would get a
    // different number.
    return "some avg10=0.00 avg60=0.00 avg300=0.00 total=" + std::to_string(someTotal) +
           "\nfull avg10=0.00 avg60=0.00 avg300=0.00 total=" + std::to_string(someTotal / 2) + "\n";
}

// The threshold in milliseconds; the file's totals are in microseconds, so this is a growth of
// 150000.
constexpr std::chrono::milliseconds kStall{150};

class MemoryPressureWatchTest : public ::testing::Test {
protected:
    // The counter starts at 0, so the descriptor is not readable until fire().
    MemoryPressureWatchTest() : fd_(::eventfd(0, EFD_CLOEXEC)) {
        // The trigger source is set through a static function and so is shared by the whole
        // process; the previous one is kept so the destructor can put it back.
        previous_ = MemoryPressureWatch::setTriggerSource(
            [this](std::string*) { return std::make_unique<FiredTrigger>(fd_, [this] { noteTaken(); }); });
    }
    ~MemoryPressureWatchTest() override {
        MemoryPressureWatch::setTriggerSource(previous_);
        ::close(fd_);
    }

    // A trigger on the test's event counter whose events count only when the
    // stall total in `stallFile` grew by kStall.
    std::unique_ptr<MemoryPressureTrigger> stallTrigger(const std::filesystem::path& stallFile) {
        return platform::requireStallGrowth(std::make_unique<FiredTrigger>(fd_, [this] { noteTaken(); }),
                                            stallFile.string(), kStall);
    }

    void fire() {
        const uint64_t one = 1;
        // Adds one to the counter, which makes the descriptor readable.
        ASSERT_EQ(::write(fd_, &one, sizeof one), static_cast<ssize_t>(sizeof one));
    }

    // The next event the watch takes is reported through the returned future.
    std::future<void> expectTaken() {
        // The promise is armed before fire(), so an event the watch takes quickly is still
        // reported.
        std::lock_guard lock(mutex_);
        taken_.emplace();
        return taken_->get_future();
    }

    void noteTaken() {
        std::lock_guard lock(mutex_);
        // An event taken while no promise is armed is ignored; resetting the promise after
        // set_value means it is never set twice.
        if (taken_) {
            taken_->set_value();
            taken_.reset();
        }
    }

    // Shared by every trigger the fixture builds, including those made through stallTrigger.
    int fd_;
    std::mutex mutex_;
    // Guarded by mutex_ because noteTaken runs on the watch's thread while the test thread arms
    // it.
    std::optional<std::promise<void>> taken_;
    MemoryPressureWatch::TriggerSource previous_;
};

// Atomic because the hook runs on the watch's thread.
std::atomic<int> hookRuns{0};
void countHookRun() {
    ++hookRuns;
}

TEST_F(MemoryPressureWatchTest, RunsTheHandlerOnTheMainQueueOncePerEvent) {
    hookRuns = 0;
    // The hook is installed before the watch is built, so the start of the watch's thread is
    // counted.
    platform::setThreadStartHook(&countHookRun);
    int handled = 0;
    bool onMain = true;
    MemoryPressureWatch watch(platform::Dispatch::main(), [&] {
        ++handled;
        onMain = onMain && platform::Dispatch::main().isCurrent();
    });
    ASSERT_TRUE(watch.isWatching());

    for (int event = 1; event <= 2; ++event) {
        fire();
        // Each event is fired only after the previous one was handled; two writes before a read
        // would merge into one eventfd count and give a single event.
        ASSERT_TRUE(platform::MainLoop::runUntil([&] { return handled == event; }));
    }
    // Cleared so that later tests don't run the hook.
    platform::setThreadStartHook(nullptr);
    EXPECT_TRUE(onMain);
    // The watch's thread ran the thread-start hook before waiting.
    EXPECT_EQ(hookRuns.load(), 1);
}

TEST_F(MemoryPressureWatchTest, CancelledWatchDropsAnEventAlreadyHandedToTheQueue) {
    int handled = 0;
    MemoryPressureWatch watch(platform::Dispatch::main(), [&] { ++handled; });
    std::future<void> taken = expectTaken();
    fire();
    ASSERT_EQ(taken.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // cancel() waits for the watch's thread, so the event is on the main
    // queue by now.
    watch.cancel();
    // The test expects the call already on the queue to run without reaching the handler.
    platform::Dispatch::drainMain();
    EXPECT_EQ(handled, 0);
    EXPECT_FALSE(watch.isWatching());
    // A second cancel on a watch that is already cancelled is expected to change nothing.
    watch.cancel();
}

TEST_F(MemoryPressureWatchTest, EventsWithoutAGrowingStallTotalNeverReachTheHandler) {
    support::TempDir folder;
    const auto stallFile = folder / "memory.pressure";
    // The trigger reads this total of 1000000 as its starting point when it is armed.
    support::writeFile(stallFile, stallText(1000000));
    MemoryPressureWatch::setTriggerSource(
        [this, stallFile](std::string*) { return stallTrigger(stallFile); });
    int handled = 0;
    MemoryPressureWatch watch(platform::Dispatch::main(), [&] { ++handled; });
    ASSERT_TRUE(watch.isWatching());

    // Once the second event is taken, the first one has been handed to the
    // main queue or dropped.
    for (int event = 1; event <= 2; ++event) {
        std::future<void> taken = expectTaken();
        fire();
        // Waiting after each fire keeps the two events apart, so each one is acknowledged and
        // filtered on its own.
        ASSERT_EQ(taken.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    }
    platform::Dispatch::drainMain();
    // The total never grew, so both events were dropped before reaching the queue.
    EXPECT_EQ(handled, 0);

    // 1200000 is 200000 above the starting point, more than 150000, so the next event counts.
    support::writeFile(stallFile, stallText(1200000));
    fire();
    ASSERT_TRUE(platform::MainLoop::runUntil([&] { return handled == 1; }));
}

TEST_F(MemoryPressureWatchTest, AnEventCountsOnlyWhenTheStallTotalGrewByTheThreshold) {
    support::TempDir folder;
    const auto stallFile = folder / "memory.pressure";
    support::writeFile(stallFile, stallText(1000000));
    // Armed with 1000000 as its first reading.
    const auto trigger = stallTrigger(stallFile);
    struct Step {
        // Nothing: the file is gone.
        std::optional<std::string> text;
        bool counts;
        const char* what;
    };
    // Each row is measured against the last reading that succeeded, and that reading is updated
    // even when the event does not count: 1149999 is 149999 up (no), 1349999 is 200000 up from
    // 1149999 (yes), 1499999 is exactly 150000 up (yes), a missing file counts but keeps 1499999,
    // so the same total next is 0 up (no), a total that won't parse counts, and 1700000 is 200001
    // up from 1499999 (yes).
    const Step steps[] = {
        {stallText(1000000), false, "no stall since the trigger was armed"},
        {stallText(1149999), false, "less than the threshold"},
        {stallText(1349999), true, "200 ms more since the previous reading"},
        {stallText(1499999), true, "exactly the threshold"},
        {std::nullopt, true, "the file cannot be read"},
        {stallText(1499999), false, "no stall since the last reading that succeeded"},
        {"some avg10=0.00 total=lots\n", true, "the file cannot be parsed"},
        {stallText(1700000), true, "200 ms more since the last reading that succeeded"},
    };
    for (const Step& step : steps) {
        if (step.text) {
            support::writeFile(stallFile, *step.text);
        } else {
            std::filesystem::remove(stallFile);
        }
        fire();
        // acknowledge reads the counter back to zero and reads the file again before it answers.
        EXPECT_EQ(trigger->acknowledge(), step.counts) << step.what;
    }

    // Armed while the file could not be read: the first event has nothing to
    // be measured against.
    std::filesystem::remove(stallFile);
    // The file is missing when the trigger is armed, so there is no starting point.
    const auto armedBlind = stallTrigger(stallFile);
    // The first event has nothing to compare with, so it counts and records 2000000; the second
    // finds the same total, 0 up, and does not count.
    for (const bool counts : {true, false}) {
        support::writeFile(stallFile, stallText(2000000));
        fire();
        EXPECT_EQ(armedBlind->acknowledge(), counts);
    }
}

TEST(MemoryPressureStallTotal, ReadsTheTotalOfTheSomeLine) {
    struct Case {
        const char* text;
        std::optional<std::uint64_t> expected;
    };
    // Only the "some" line's total is read, wherever that line stands and with or without a final
    // newline; 18446744073709551615 is the largest 64-bit unsigned value and is kept, while one
    // more than that, a negative, empty or suffixed number, a missing total or a missing "some"
    // line all give nothing.
    const Case cases[] = {
        {"some avg10=0.00 avg60=0.00 avg300=0.00 total=10930790\n"
         "full avg10=0.00 avg60=0.00 avg300=0.00 total=5820249\n",
         10930790},
        // A file without a "full" line (older kernels' CPU file), one without
        // the final newline, one with the lines the other way round.
        {"some avg10=1.50 avg60=0.20 avg300=0.00 total=42\n", 42},
        {"some avg10=0.00 avg60=0.00 avg300=0.00 total=7", 7},
        {"full avg10=0.00 avg60=0.00 avg300=0.00 total=9\nsome avg10=0.00 avg60=0.00 avg300=0.00 total=8\n",
         8},
        {"some avg10=0.00 avg60=0.00 avg300=0.00 total=18446744073709551615\n", 18446744073709551615ull},
        {"", std::nullopt},
        {"full avg10=0.00 avg60=0.00 avg300=0.00 total=9\n", std::nullopt},
        {"somewhere total=5\n", std::nullopt},
        {"some avg10=0.00 avg60=0.00 avg300=0.00\nfull avg10=0.00 avg60=0.00 avg300=0.00 total=9\n",
         std::nullopt},
        {"some avg10=0.00 avg60=0.00 avg300=0.00 total=\n", std::nullopt},
        {"some avg10=0.00 avg60=0.00 avg300=0.00 total=12ms\n", std::nullopt},
        {"some avg10=0.00 avg60=0.00 avg300=0.00 total=-5\n", std::nullopt},
        {"some avg10=0.00 avg60=0.00 avg300=0.00 total=18446744073709551616\n", std::nullopt},
    };
    for (const Case& row : cases) {
        EXPECT_EQ(platform::someStallTotal(row.text), row.expected) << row.text;
    }
}

TEST(MemoryPressureWatch, WithoutATriggerItIsInertAndSaysSoOncePerSource) {
    support::CapturingLogSink log;
    // refuse builds a source that writes its reason and returns no trigger.
    auto refuse = [](const std::string& why) {
        return [why](std::string* reason) -> std::unique_ptr<MemoryPressureTrigger> {
            *reason = why;
            return nullptr;
        };
    };
    const auto previous = MemoryPressureWatch::setTriggerSource(refuse("no pressure file"));
    int handled = 0;
    {
        MemoryPressureWatch first(platform::Dispatch::main(), [&] { ++handled; });
        // The second watch from the same source leaves the watch inert and writes no second log
        // line.
        MemoryPressureWatch second(platform::Dispatch::main(), [&] { ++handled; });
        EXPECT_FALSE(first.isWatching());
        EXPECT_FALSE(second.isWatching());
    }
    // A new source with its own reason gets its own log line.
    MemoryPressureWatch::setTriggerSource(refuse("still none"));
    MemoryPressureWatch third(platform::Dispatch::main(), [&] { ++handled; });
    MemoryPressureWatch::setTriggerSource(previous);

    // Exactly two lines for three watches: one for each source.
    EXPECT_EQ(log.containing("Memory pressure is not watched"),
              (std::vector<std::string>{"Memory pressure is not watched: no pressure file",
                                        "Memory pressure is not watched: still none"}));
    EXPECT_EQ(handled, 0);
}

TEST(MemoryPressureStallTrigger, RefusesFilesThatAreNotPressureStallFiles) {
    support::TempDir folder;
    const auto lookAlike = folder / "memory.pressure";
    support::writeFile(lookAlike, "some avg10=0.00 avg60=0.00 avg300=0.00 total=0\n");
    const auto missing = folder / "missing";

    std::string reason;
    // Every path is tried in order and each refusal is joined with "; "; a missing file gives the
    // system's error text.
    EXPECT_EQ(platform::armMemoryPressureStallTrigger({missing.string(), lookAlike.string()}, &reason),
              nullptr);
    EXPECT_EQ(reason, missing.string() + ": No such file or directory; " + lookAlike.string() +
                          ": not a pressure-stall file");
    // Nothing was written into the look-alike.
    EXPECT_EQ(support::readFile(lookAlike), "some avg10=0.00 avg60=0.00 avg300=0.00 total=0\n");

    // An empty list is refused with its own reason.
    EXPECT_EQ(platform::armMemoryPressureStallTrigger({}, &reason), nullptr);
    EXPECT_EQ(reason, "no pressure-stall file");
}

// Where the kernel keeps pressure-stall information and lets this process
// write to it, a trigger is armed on it and waits for priority events.
TEST(MemoryPressureStallTrigger, ArmsTheSystemsTriggerWhereTheKernelOffersOne) {
    if (::access("/proc/pressure/memory", R_OK | W_OK) != 0) {
        GTEST_SKIP() << "this kernel keeps no writable pressure-stall information";
    }
    std::string reason;
    const auto trigger = platform::armMemoryPressureStallTrigger({"/proc/pressure/memory"}, &reason);
    ASSERT_NE(trigger, nullptr) << reason;
    EXPECT_GE(trigger->descriptor(), 0);
    // Kernel pressure-stall triggers signal through POLLPRI, unlike the test's eventfd, which uses
    // POLLIN.
    EXPECT_EQ(trigger->readyEvents(), POLLPRI);
}

TEST(MemoryPressureFiles, SystemFileFirstThenTheUnifiedCgroupsFile) {
    support::TempDir folder;
    struct Case {
        const char* cgroupList;
        std::vector<std::string> expected;
    };
    // The system file always comes first; the path on the "0::" line of the unified hierarchy is
    // appended to the cgroup root given, here "/cg", and "/" or a trailing slash leaves no doubled
    // slash; a listing with no "0::" line gives the system file alone.
    const Case cases[] = {
        {"0::/user.slice/app.scope\n", {"/proc/pressure/memory", "/cg/user.slice/app.scope/memory.pressure"}},
        {"4:memory:/a\n0::/b/\n", {"/proc/pressure/memory", "/cg/b/memory.pressure"}},
        {"0::/\n", {"/proc/pressure/memory", "/cg/memory.pressure"}},
        {"4:memory:/only-v1\n1:cpu:/\n", {"/proc/pressure/memory"}},
    };
    for (const Case& row : cases) {
        support::writeFile(folder / "cgroup", row.cgroupList);
        EXPECT_EQ(platform::memoryPressureFiles((folder / "cgroup").string(), "/cg"), row.expected)
            << row.cgroupList;
    }
    // A cgroup listing that cannot be read also gives the system file alone.
    EXPECT_EQ(platform::memoryPressureFiles((folder / "none").string(), "/cg"),
              (std::vector<std::string>{"/proc/pressure/memory"}));
}

}  // namespace
