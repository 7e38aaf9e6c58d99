#include <algorithm>
#include <chrono>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/DispatchRuntime.h"
#include "Platform/Foundation/MainQueue.h"
#include "Platform/Foundation/TimerScheduler.h"

namespace platform::MainLoop {
namespace {

// Keeps the deadline arithmetic of runUntil far from overflowing.
constexpr double kLongestTimeout = 7.0 * 24 * 3600;

// Runs main-queue items until none is ready, including the ones they post.
void drainAll() {
    while (Dispatch::drainMain() > 0) {
    }
}

}  // namespace

bool runUntil(const std::function<bool()>& predicate, double timeoutSeconds) {
    using SteadyClock = std::chrono::steady_clock;
    auto& queue = detail::mainQueue();
    const double timeout = timeoutSeconds > 0 ? std::min(timeoutSeconds, kLongestTimeout) : 0.0;
    const auto giveUp = SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                                 std::chrono::duration<double>(timeout));
    for (;;) {
        // Read before draining, so activity during the drain or the predicate
        // cuts the wait below short instead of being slept through.
        const auto seen = queue.activity();
        Dispatch::drainMain();
        if (predicate()) {
            return true;
        }
        if (queue.hasReady()) {
            continue;
        }
        const auto now = SteadyClock::now();
        if (now >= giveUp) {
            return predicate();
        }
        double wait = std::chrono::duration<double>(giveUp - now).count();
        if (!Dispatch::clock().isManual()) {
            if (const double next = Dispatch::nextMainDeadline(); next >= 0) {
                wait = std::min(wait, next);
            }
        }
        if (wait > 0) {
            queue.waitForActivity(seen, wait);
        }
    }
}

void advance(double seconds) {
    drainAll();
    auto* clock = dynamic_cast<ManualClock*>(&Dispatch::clock());
    if (clock == nullptr) {
        return;
    }
    const double target = clock->now() + std::max(0.0, seconds);
    auto& scheduler = detail::timerScheduler();
    for (;;) {
        const double next = scheduler.nextDeadline();
        if (next < 0 || next > target + ManualClock::kSlack) {
            break;
        }
        clock->advanceTo(next);
        drainAll();
    }
    clock->advanceTo(target);
    drainAll();
}

}  // namespace platform::MainLoop
