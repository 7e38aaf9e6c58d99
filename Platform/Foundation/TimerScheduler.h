#pragma once

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/DispatchTimer.h"
#include "Platform/Foundation/QueueRef.h"

namespace platform::detail {

class MainQueue;

// Keeps every delayed item and armed timer of every queue, measured on the
// dispatch clock, and hands each to its queue when it is due.
//
// Who notices that a deadline has come depends on the clock:
// - a real-time clock: a scheduler thread sleeps until the earliest deadline of
//   the worker queues and of the timers set in wall-clock time (on any queue);
//   the other main-queue deadlines are met by the main thread itself, which
//   drains them (woken by the binding's wakeUpAfter, or by MainLoop::runUntil's
//   timed wait);
// - a manual clock: nothing is due until the clock is advanced, and the clock
//   then walks through the deadlines through the callbacks installed here.
class TimerScheduler {
public:
    explicit TimerScheduler(MainQueue& mainQueue);
    TimerScheduler(const TimerScheduler&) = delete;
    TimerScheduler& operator=(const TimerScheduler&) = delete;

    // The reference stays valid for the life of the process: replaced clocks are kept.
    Clock& clock() const;
    // Pending deadlines keep the time they had left: each is moved to the new
    // clock's now plus what remained of it on the old clock.
    std::shared_ptr<Clock> setClock(std::shared_ptr<Clock> clock);

    // Runs `work` on `queue` after `seconds` (at once, through async, for zero or less).
    void schedule(Queue& queue, double seconds, Work work);
    // Arms a suspended timer one interval from now; does nothing for one already
    // armed, fired (one-shot) or cancelled.
    void arm(const std::shared_ptr<TimerCore>& timer);
    void disarm(TimerCore& timer);

    // Main thread: moves main-queue items that are due now into the ready list.
    void releaseDueMain();
    // Seconds until the next main-queue deadline (0 when one is overdue), or -1.
    double secondsUntilNextMain() const;
    // Real-time clocks only: asks the main loop binding to drain at the next
    // main-queue deadline.
    void announceMainDeadline();

    // The earliest pending deadline of any queue, or -1. A manual clock steps to it.
    double nextDeadline() const;

private:
    struct Entry {
        QueueRef target;
        Work work;
        std::shared_ptr<TimerCore> timer;
    };
    using Entries = std::map<DeadlineKey, Entry>;
    using Due = std::vector<Entry>;

    Entries& entriesFor(const TimerCore& timer) {
        return timer.countsSleep ? wall_ : timer.onMain ? main_ : background_;
    }
    // The clock's now on the scale of `entries`.
    double nowFor(const Entries& entries) const;
    // Both return whether the entry became the earliest of its list.
    bool insertLocked(Entries& entries, double deadline, Entry entry);
    bool armLocked(const std::shared_ptr<TimerCore>& timer);
    void takeDueLocked(Entries& entries, double now, Due& due);
    void noteInserted(const Entries& entries, bool earliest);
    void deliver(Due due, bool onMain, bool wakeMain);
    void startThreadLocked();
    void runThread();

    // Manual clock: hands over everything due at `now`.
    void fireDue(double now);

    MainQueue& mainQueue_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::shared_ptr<Clock> clock_;
    std::vector<std::shared_ptr<Clock>> retiredClocks_;
    Entries main_;
    Entries background_;
    // Timers set in wall-clock time, measured on the clock's time counting
    // sleep, whatever their queue.
    Entries wall_;
    std::uint64_t nextOrder_ = 0;
    std::thread thread_;
};

}  // namespace platform::detail
