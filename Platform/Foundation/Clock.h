#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

// A source of time for everything that waits. Times are seconds on a monotonic
// scale whose origin is arbitrary; only differences matter.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double now() const = 0;
    // Seconds on a scale that also runs while the machine sleeps, for timers
    // set in wall-clock time. A clock without sleep has one scale for both.
    virtual double nowCountingSleep() const { return now(); }
    // True for a clock that only moves when told to (tests).
    virtual bool isManual() const { return false; }
};

// Real monotonic time, which stands still while the machine sleeps; the
// time counting sleep is the time since the machine started.
class SystemClock final : public Clock {
public:
    double now() const override;
    double nowCountingSleep() const override;
};

// A clock that stands still until advanced. Advancing it walks through every
// deadline in between, so timers fire in order and repeating timers fire once
// per interval passed, exactly as they would have in real time.
class ManualClock final : public Clock {
public:
    // Deadlines at most this far past the target of an advance count as reached,
    // so steps that add up decimal fractions (2.9 + 0.1) never stop a hair short.
    static constexpr double kSlack = 1e-9;

    explicit ManualClock(double start = 0.0) : now_(start) {}
    double now() const override;
    bool isManual() const override { return true; }

    // Moves the clock forward by `seconds` (>= 0), firing due timers on the way.
    void advance(double seconds);
    // Moves the clock forward to `time` exactly (no rounding through a difference),
    // firing due timers on the way. A time in the past leaves the clock where it is.
    void advanceTo(double time);

    // Called by the dispatch layer: `next` reports the earliest pending deadline
    // (or a negative value for none); `fire` hands over everything due at `now`.
    using NextDeadline = std::function<double()>;
    using FireDue = std::function<void(double now)>;
    void setScheduler(NextDeadline next, FireDue fire);

private:
    mutable std::mutex mutex_;
    double now_;
    NextDeadline next_;
    FireDue fire_;
};

}  // namespace platform
