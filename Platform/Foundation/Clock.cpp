/*
 * Gives real time from the steady and boot clocks, and a test clock that moves only when advanced:
 * each advance asks the installed scheduler for its earliest deadline, steps the time there and
 * fires it, until the next one lies past the target.
 */
#include "Platform/Foundation/Clock.h"

#include <time.h>

#include <chrono>

namespace platform {

double SystemClock::now() const {
    using Seconds = std::chrono::duration<double>;
    return std::chrono::duration_cast<Seconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double SystemClock::nowCountingSleep() const {
    // Boot time also counts time spent suspended, which the steady clock leaves out.
    timespec time{};
    ::clock_gettime(CLOCK_BOOTTIME, &time);
    return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
}

double ManualClock::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

void ManualClock::advance(double seconds) {
    if (seconds <= 0) {
        return;
    }
    advanceTo(now() + seconds);
}

void ManualClock::advanceTo(double time) {
    // The scheduler callbacks take the dispatch layer's own lock and may read the
    // clock from other threads, so they are called with our mutex released.
    for (;;) {
        NextDeadline next;
        FireDue fire;
        {
            std::lock_guard lock(mutex_);
            next = next_;
            fire = fire_;
        }
        // No scheduler or a negative answer means nothing is pending; kSlack lets a deadline 1e-10
        // past the target still fire.
        const double deadline = next ? next() : -1.0;
        if (deadline < 0 || deadline > time + kSlack || !fire) {
            break;
        }
        double at = 0;
        {
            std::lock_guard lock(mutex_);
            // A deadline already behind now_ fires at the present time, so the clock never runs
            // backwards.
            if (deadline > now_) {
                now_ = deadline;
            }
            at = now_;
        }
        fire(at);
    }
    std::lock_guard lock(mutex_);
    if (time > now_) {
        now_ = time;
    }
}

void ManualClock::setScheduler(NextDeadline next, FireDue fire) {
    std::lock_guard lock(mutex_);
    next_ = std::move(next);
    fire_ = std::move(fire);
}

}  // namespace platform
