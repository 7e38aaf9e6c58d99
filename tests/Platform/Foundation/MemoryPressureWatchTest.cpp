#include <gtest/gtest.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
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
    void acknowledge() override {
        uint64_t count = 0;
        [[maybe_unused]] const auto read = ::read(fd_, &count, sizeof count);
        onTaken_();
    }

private:
    int fd_;
    std::function<void()> onTaken_;
};

class MemoryPressureWatchTest : public ::testing::Test {
protected:
    MemoryPressureWatchTest() : fd_(::eventfd(0, EFD_CLOEXEC)) {
        previous_ = MemoryPressureWatch::setTriggerSource(
            [this](std::string*) { return std::make_unique<FiredTrigger>(fd_, [this] { noteTaken(); }); });
    }
    ~MemoryPressureWatchTest() override {
        MemoryPressureWatch::setTriggerSource(previous_);
        ::close(fd_);
    }

    void fire() {
        const uint64_t one = 1;
        ASSERT_EQ(::write(fd_, &one, sizeof one), static_cast<ssize_t>(sizeof one));
    }

    // The next event the watch takes is reported through the returned future.
    std::future<void> expectTaken() {
        std::lock_guard lock(mutex_);
        taken_.emplace();
        return taken_->get_future();
    }

    void noteTaken() {
        std::lock_guard lock(mutex_);
        if (taken_) {
            taken_->set_value();
            taken_.reset();
        }
    }

    int fd_;
    std::mutex mutex_;
    std::optional<std::promise<void>> taken_;
    MemoryPressureWatch::TriggerSource previous_;
};

std::atomic<int> hookRuns{0};
void countHookRun() {
    ++hookRuns;
}

TEST_F(MemoryPressureWatchTest, RunsTheHandlerOnTheMainQueueOncePerEvent) {
    hookRuns = 0;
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
        ASSERT_TRUE(platform::MainLoop::runUntil([&] { return handled == event; }));
    }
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
    platform::Dispatch::drainMain();
    EXPECT_EQ(handled, 0);
    EXPECT_FALSE(watch.isWatching());
    watch.cancel();
}

TEST(MemoryPressureWatch, WithoutATriggerItIsInertAndSaysSoOncePerSource) {
    support::CapturingLogSink log;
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
        MemoryPressureWatch second(platform::Dispatch::main(), [&] { ++handled; });
        EXPECT_FALSE(first.isWatching());
        EXPECT_FALSE(second.isWatching());
    }
    MemoryPressureWatch::setTriggerSource(refuse("still none"));
    MemoryPressureWatch third(platform::Dispatch::main(), [&] { ++handled; });
    MemoryPressureWatch::setTriggerSource(previous);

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
    EXPECT_EQ(platform::armMemoryPressureStallTrigger({missing.string(), lookAlike.string()}, &reason),
              nullptr);
    EXPECT_EQ(reason, missing.string() + ": No such file or directory; " + lookAlike.string() +
                          ": not a pressure-stall file");
    // Nothing was written into the look-alike.
    EXPECT_EQ(support::readFile(lookAlike), "some avg10=0.00 avg60=0.00 avg300=0.00 total=0\n");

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
    EXPECT_EQ(trigger->readyEvents(), POLLPRI);
}

TEST(MemoryPressureFiles, SystemFileFirstThenTheUnifiedCgroupsFile) {
    support::TempDir folder;
    struct Case {
        const char* cgroupList;
        std::vector<std::string> expected;
    };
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
    EXPECT_EQ(platform::memoryPressureFiles((folder / "none").string(), "/cg"),
              (std::vector<std::string>{"/proc/pressure/memory"}));
}

}  // namespace
