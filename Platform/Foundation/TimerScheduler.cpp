/*
 * Keeps delayed items and timers in three maps ordered by deadline and insertion: main-queue
 * items, worker-queue items, and timers that count sleep. The main-thread list is drained by the
 * main thread, while a lazily started thread sleeps until the other two come due. Every change
 * happens under one mutex. Each method takes what is due under the lock and posts it after
 * unlocking, because posting and disarm take locks of their own. Replacing the clock rebases every
 * deadline and, for a manual clock, installs callbacks so that advancing it fires what has come
 * due.
 */
#include "Platform/Foundation/TimerScheduler.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "Platform/Foundation/MainQueue.h"
#include "Platform/Foundation/ThreadStartHook.h"

namespace platform::detail {
namespace {

// The scheduler thread re-reads the clock at least this often, which also keeps
// far-away deadlines from overflowing the condition variable's time arithmetic.
constexpr double kLongestWait = 3600.0;
// While a wall-clock timer is pending the scheduler sleeps until a moment of
// the real-time clock, which a waking machine moves past at once; setting that
// clock back could only lengthen one wait by this much.
constexpr double kLongestWallWait = 60.0;

// A repeating timer stays on the grid of its first deadline; when it has fallen
// behind (a busy machine, a clock switch) it skips the missed ticks instead of
// firing them all at once.
double nextTick(double scheduled, double interval, double now) {
    // Example with scheduled 10, interval 3, now 20: 13 has passed, floor(10/3)+1 = 4, so next =
    // 22. The while loop only absorbs rounding, so the result is always strictly after now.
    double next = scheduled + interval;
    if (next <= now) {
        next = scheduled + interval * (std::floor((now - scheduled) / interval) + 1);
        while (next <= now) {
            next += interval;
        }
    }
    return next;
}

}  // namespace

// No scheduler thread starts here; it is started only when a worker-queue or wall entry is first
// inserted.
TimerScheduler::TimerScheduler(MainQueue& mainQueue)
    : mainQueue_(mainQueue), clock_(std::make_shared<SystemClock>()) {}

// The reference outlives the lock because every replaced clock stays in retiredClocks_.
Clock& TimerScheduler::clock() const {
    std::lock_guard lock(mutex_);
    return *clock_;
}

std::shared_ptr<Clock> TimerScheduler::setClock(std::shared_ptr<Clock> clock) {
    // Passing null goes back to a fresh system clock.
    if (!clock) {
        clock = std::make_shared<SystemClock>();
    }
    std::shared_ptr<Clock> previous;
    {
        std::lock_guard lock(mutex_);
        previous = clock_;
        // Example: old now 100, new now 5, so shift is -95 and a deadline of 130 becomes 35,
        // keeping its 30 seconds. The wall list uses the difference of the sleep-counting times
        // instead.
        const double shift = clock->now() - previous->now();
        const double wallShift = clock->nowCountingSleep() - previous->nowCountingSleep();
        for (Entries* entries : {&main_, &background_, &wall_}) {
            const double by = entries == &wall_ ? wallShift : shift;
            Entries moved;
            for (auto& [key, entry] : *entries) {
                // The order number is kept, so ties still fire in posting order. The timer's
                // stored key is updated so that disarm can still erase it.
                const DeadlineKey rebased{key.deadline + by, key.order};
                if (entry.timer) {
                    entry.timer->key = rebased;
                }
                moved.emplace(rebased, std::move(entry));
            }
            entries->swap(moved);
        }
        // Detaches the old manual clock so that advancing it no longer fires entries here.
        if (auto* manual = dynamic_cast<ManualClock*>(previous.get())) {
            manual->setScheduler({}, {});
        }
        if (auto* manual = dynamic_cast<ManualClock*>(clock.get())) {
            // The callbacks capture this scheduler and run when the manual clock is advanced.
            manual->setScheduler([this] { return nextDeadline(); }, [this](double now) { fireDue(now); });
        }
        // Callers may still hold a reference from clock(); keep the old clock alive.
        retiredClocks_.push_back(previous);
        clock_ = std::move(clock);
        if (!background_.empty() || !wall_.empty()) {
            startThreadLocked();
        }
    }
    // Notified after unlocking: the thread, the main loop and the main deadline all recompute
    // against the new clock.
    changed_.notify_all();
    mainQueue_.noteActivity();
    announceMainDeadline();
    return previous;
}

void TimerScheduler::schedule(Queue& queue, double seconds, Work work) {
    // Written as !(seconds > 0) so that NaN is posted at once along with zero and negatives.
    if (!(seconds > 0)) {
        queue.async(std::move(work));
        return;
    }
    // Only the main queue's identity selects main_; every other queue's items are watched by the
    // scheduler thread.
    Entries& entries = &queue == &mainQueue_ ? main_ : background_;
    bool earliest = false;
    {
        std::lock_guard lock(mutex_);
        earliest =
            insertLocked(entries, clock_->now() + seconds, Entry{QueueRef::to(queue), std::move(work), {}});
    }
    noteInserted(entries, earliest);
}

void TimerScheduler::arm(const std::shared_ptr<TimerCore>& timer) {
    bool earliest = false;
    {
        std::lock_guard lock(mutex_);
        // A timer that is Armed, Done or cancelled is left alone, so a second arm does not add a
        // second entry.
        if (timer->state != TimerCore::State::Suspended || timer->cancelled.load()) {
            return;
        }
        earliest = armLocked(timer);
    }
    noteInserted(entriesFor(*timer), earliest);
}

void TimerScheduler::disarm(TimerCore& timer) {
    std::lock_guard lock(mutex_);
    if (timer.state == TimerCore::State::Armed) {
        entriesFor(timer).erase(timer.key);
    }
    // It becomes Done even if it was never armed, so a later arm does nothing.
    timer.state = TimerCore::State::Done;
}

void TimerScheduler::releaseDueMain() {
    Due due;
    {
        std::lock_guard lock(mutex_);
        // The main thread itself drains these, so deliver is not asked to wake it.
        takeDueLocked(main_, clock_->now(), due);
    }
    deliver(std::move(due), true, false);
}

double TimerScheduler::secondsUntilNextMain() const {
    std::lock_guard lock(mutex_);
    if (main_.empty()) {
        return -1.0;
    }
    // An overdue deadline is clamped to 0.
    return std::max(0.0, main_.begin()->first.deadline - clock_->now());
}

void TimerScheduler::announceMainDeadline() {
    std::uint64_t ticket = 0;
    double seconds = 0;
    {
        std::lock_guard lock(mutex_);
        // Under a manual clock, main deadlines are met through the clock's callbacks, not through
        // a timed wake.
        if (clock_->isManual() || main_.empty()) {
            return;
        }
        ticket = mainQueue_.takeWakeTicket();
        seconds = std::max(0.0, main_.begin()->first.deadline - clock_->now());
    }
    // The ticket and the delay are read under the lock, and the binding is asked after unlocking.
    mainQueue_.wakeAfter(ticket, seconds);
}

double TimerScheduler::nextDeadline() const {
    std::lock_guard lock(mutex_);
    double next = -1.0;
    for (const Entries* entries : {&main_, &background_, &wall_}) {
        if (!entries->empty()) {
            const double deadline = entries->begin()->first.deadline;
            next = next < 0 ? deadline : std::min(next, deadline);
        }
    }
    return next;
}

void TimerScheduler::fireDue(double now) {
    Due mainDue;
    Due backgroundDue;
    {
        std::lock_guard lock(mutex_);
        // Called from whichever thread advances the manual clock, so the main queue is woken for
        // its items.
        takeDueLocked(main_, now, mainDue);
        takeDueLocked(background_, now, backgroundDue);
        takeDueLocked(wall_, now, backgroundDue);
    }
    deliver(std::move(mainDue), true, true);
    deliver(std::move(backgroundDue), false, false);
}

double TimerScheduler::nowFor(const Entries& entries) const {
    return &entries == &wall_ ? clock_->nowCountingSleep() : clock_->now();
}

bool TimerScheduler::insertLocked(Entries& entries, double deadline, Entry entry) {
    // nextOrder_ keeps keys with equal deadlines distinct and in insertion order.
    const DeadlineKey key{deadline, nextOrder_++};
    if (entry.timer) {
        entry.timer->key = key;
    }
    const auto inserted = entries.emplace(key, std::move(entry)).first;
    if (&entries != &main_) {
        startThreadLocked();
    }
    // Only an entry that lands first in its list shortens anyone's wait.
    return inserted == entries.begin();
}

bool TimerScheduler::armLocked(const std::shared_ptr<TimerCore>& timer) {
    timer->state = TimerCore::State::Armed;
    Entries& entries = entriesFor(*timer);
    // The first deadline is one interval from now on the list's own scale, so wall timers use
    // sleep-counting time.
    return insertLocked(entries, nowFor(entries) + timer->interval, Entry{timer->target, {}, timer});
}

void TimerScheduler::takeDueLocked(Entries& entries, double now, Due& due) {
    // Terminates because a repeating timer is reinserted at nextTick, which is always later than
    // now.
    while (!entries.empty() && entries.begin()->first.deadline <= now) {
        auto node = entries.extract(entries.begin());
        Entry entry = std::move(node.mapped());
        if (auto timer = entry.timer) {
            if (timer->repeating) {
                timer->state = TimerCore::State::Armed;
                insertLocked(entries, nextTick(node.key().deadline, timer->interval, now),
                             Entry{timer->target, {}, timer});
            } else {
                timer->state = TimerCore::State::Done;
            }
            // A timer entry carries no work of its own; firing goes through the shared TimerCore.
            entry.work = [timer] { timer->fire(); };
        }
        due.push_back(std::move(entry));
    }
}

void TimerScheduler::noteInserted(const Entries& entries, bool earliest) {
    if (!earliest) {
        return;
    }
    if (&entries == &main_) {
        // A waiting MainLoop::runUntil recomputes how long it may sleep.
        mainQueue_.noteActivity();
        announceMainDeadline();
    } else {
        changed_.notify_all();
    }
}

void TimerScheduler::deliver(Due due, bool onMain, bool wakeMain) {
    if (onMain) {
        std::vector<Work> items;
        items.reserve(due.size());
        for (auto& entry : due) {
            items.push_back(std::move(entry.work));
        }
        // All due main items go over in one batch, keeping deadline order.
        mainQueue_.enqueue(std::move(items), wakeMain);
        return;
    }
    for (auto& entry : due) {
        const auto timer = entry.timer;
        // post fails only when the target queue is gone. disarm takes mutex_, so deliver must run
        // unlocked.
        if (!entry.target.post(std::move(entry.work)) && timer) {
            // Its queue is gone, so the timer can never fire again.
            timer->cancelled.store(true);
            disarm(*timer);
        }
    }
}

void TimerScheduler::startThreadLocked() {
    // Started once; every later call finds it joinable and does nothing.
    if (!thread_.joinable()) {
        thread_ = std::thread([this] { runThread(); });
    }
}

void TimerScheduler::runThread() {
    ::pthread_setname_np(::pthread_self(), "dispatch-timers");
    runThreadStartHook();
    std::unique_lock lock(mutex_);
    for (;;) {
        // With a manual clock or nothing to watch, it waits untimed until a notify.
        if (clock_->isManual() || (background_.empty() && wall_.empty())) {
            changed_.wait(lock);
            continue;
        }
        const double now = clock_->now();
        const double wallNow = clock_->nowCountingSleep();
        // The wait is capped at one hour, and at one minute while a wall timer is pending.
        double wait = kLongestWait;
        if (!background_.empty()) {
            wait = std::min(wait, background_.begin()->first.deadline - now);
        }
        if (!wall_.empty()) {
            wait = std::min({wait, wall_.begin()->first.deadline - wallNow, kLongestWallWait});
        }
        if (wait > 0) {
            const std::chrono::duration<double> seconds(wait);
            if (wall_.empty()) {
                changed_.wait_for(lock, seconds);
            } else {
                // A wait measured in uptime would go on for what it had left
                // after the machine wakes.
                changed_.wait_until(
                    lock, std::chrono::system_clock::now() +
                              std::chrono::duration_cast<std::chrono::system_clock::duration>(seconds));
            }
            // Every wakeup, whether notified, spurious or timed out, re-reads both clocks from the
            // top.
            continue;
        }
        Due due;
        takeDueLocked(background_, now, due);
        takeDueLocked(wall_, wallNow, due);
        // Unlocked while posting, since posting or disarm may need locks, including mutex_.
        lock.unlock();
        deliver(std::move(due), false, false);
        lock.lock();
    }
}

}  // namespace platform::detail
