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

// A repeating timer stays on the grid of its first deadline; when it has fallen
// behind (a busy machine, a clock switch) it skips the missed ticks instead of
// firing them all at once.
double nextTick(double scheduled, double interval, double now) {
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

TimerScheduler::TimerScheduler(MainQueue& mainQueue)
    : mainQueue_(mainQueue), clock_(std::make_shared<SystemClock>()) {}

Clock& TimerScheduler::clock() const {
    std::lock_guard lock(mutex_);
    return *clock_;
}

std::shared_ptr<Clock> TimerScheduler::setClock(std::shared_ptr<Clock> clock) {
    if (!clock) {
        clock = std::make_shared<SystemClock>();
    }
    std::shared_ptr<Clock> previous;
    {
        std::lock_guard lock(mutex_);
        previous = clock_;
        const double shift = clock->now() - previous->now();
        for (Entries* entries : {&main_, &background_}) {
            Entries moved;
            for (auto& [key, entry] : *entries) {
                const DeadlineKey rebased{key.deadline + shift, key.order};
                if (entry.timer) {
                    entry.timer->key = rebased;
                }
                moved.emplace(rebased, std::move(entry));
            }
            entries->swap(moved);
        }
        if (auto* manual = dynamic_cast<ManualClock*>(previous.get())) {
            manual->setScheduler({}, {});
        }
        if (auto* manual = dynamic_cast<ManualClock*>(clock.get())) {
            manual->setScheduler([this] { return nextDeadline(); }, [this](double now) { fireDue(now); });
        }
        // Callers may still hold a reference from clock(); keep the old clock alive.
        retiredClocks_.push_back(previous);
        clock_ = std::move(clock);
        if (!background_.empty()) {
            startThreadLocked();
        }
    }
    changed_.notify_all();
    mainQueue_.noteActivity();
    announceMainDeadline();
    return previous;
}

void TimerScheduler::schedule(Queue& queue, double seconds, Work work) {
    if (!(seconds > 0)) {
        queue.async(std::move(work));
        return;
    }
    const bool onMain = &queue == &mainQueue_;
    bool earliest = false;
    {
        std::lock_guard lock(mutex_);
        earliest =
            insertLocked(onMain, clock_->now() + seconds, Entry{QueueRef::to(queue), std::move(work), {}});
    }
    noteInserted(onMain, earliest);
}

void TimerScheduler::arm(const std::shared_ptr<TimerCore>& timer) {
    bool earliest = false;
    {
        std::lock_guard lock(mutex_);
        if (timer->state != TimerCore::State::Suspended || timer->cancelled.load()) {
            return;
        }
        earliest = armLocked(timer, clock_->now() + timer->interval);
    }
    noteInserted(timer->onMain, earliest);
}

void TimerScheduler::disarm(TimerCore& timer) {
    std::lock_guard lock(mutex_);
    if (timer.state == TimerCore::State::Armed) {
        entriesFor(timer.onMain).erase(timer.key);
    }
    timer.state = TimerCore::State::Done;
}

void TimerScheduler::releaseDueMain() {
    Due due;
    {
        std::lock_guard lock(mutex_);
        takeDueLocked(main_, clock_->now(), due);
    }
    deliver(std::move(due), true, false);
}

double TimerScheduler::secondsUntilNextMain() const {
    std::lock_guard lock(mutex_);
    if (main_.empty()) {
        return -1.0;
    }
    return std::max(0.0, main_.begin()->first.deadline - clock_->now());
}

void TimerScheduler::announceMainDeadline() {
    std::uint64_t ticket = 0;
    double seconds = 0;
    {
        std::lock_guard lock(mutex_);
        if (clock_->isManual() || main_.empty()) {
            return;
        }
        ticket = mainQueue_.takeWakeTicket();
        seconds = std::max(0.0, main_.begin()->first.deadline - clock_->now());
    }
    mainQueue_.wakeAfter(ticket, seconds);
}

double TimerScheduler::nextDeadline() const {
    std::lock_guard lock(mutex_);
    double next = -1.0;
    for (const Entries* entries : {&main_, &background_}) {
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
        takeDueLocked(main_, now, mainDue);
        takeDueLocked(background_, now, backgroundDue);
    }
    deliver(std::move(mainDue), true, true);
    deliver(std::move(backgroundDue), false, false);
}

bool TimerScheduler::insertLocked(bool onMain, double deadline, Entry entry) {
    Entries& entries = entriesFor(onMain);
    const DeadlineKey key{deadline, nextOrder_++};
    if (entry.timer) {
        entry.timer->key = key;
    }
    const auto inserted = entries.emplace(key, std::move(entry)).first;
    if (!onMain) {
        startThreadLocked();
    }
    return inserted == entries.begin();
}

bool TimerScheduler::armLocked(const std::shared_ptr<TimerCore>& timer, double deadline) {
    timer->state = TimerCore::State::Armed;
    return insertLocked(timer->onMain, deadline, Entry{timer->target, {}, timer});
}

void TimerScheduler::takeDueLocked(Entries& entries, double now, Due& due) {
    while (!entries.empty() && entries.begin()->first.deadline <= now) {
        auto node = entries.extract(entries.begin());
        Entry entry = std::move(node.mapped());
        if (auto timer = entry.timer) {
            if (timer->repeating) {
                armLocked(timer, nextTick(node.key().deadline, timer->interval, now));
            } else {
                timer->state = TimerCore::State::Done;
            }
            entry.work = [timer] { timer->fire(); };
        }
        due.push_back(std::move(entry));
    }
}

void TimerScheduler::noteInserted(bool onMain, bool earliest) {
    if (!earliest) {
        return;
    }
    if (onMain) {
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
        mainQueue_.enqueue(std::move(items), wakeMain);
        return;
    }
    for (auto& entry : due) {
        const auto timer = entry.timer;
        if (!entry.target.post(std::move(entry.work)) && timer) {
            // Its queue is gone, so the timer can never fire again.
            timer->cancelled.store(true);
            disarm(*timer);
        }
    }
}

void TimerScheduler::startThreadLocked() {
    if (!thread_.joinable()) {
        thread_ = std::thread([this] { runThread(); });
    }
}

void TimerScheduler::runThread() {
    ::pthread_setname_np(::pthread_self(), "dispatch-timers");
    runThreadStartHook();
    std::unique_lock lock(mutex_);
    for (;;) {
        if (clock_->isManual() || background_.empty()) {
            changed_.wait(lock);
            continue;
        }
        const double now = clock_->now();
        const double first = background_.begin()->first.deadline;
        if (first > now) {
            changed_.wait_for(lock, std::chrono::duration<double>(std::min(first - now, kLongestWait)));
            continue;
        }
        Due due;
        takeDueLocked(background_, now, due);
        lock.unlock();
        deliver(std::move(due), false, false);
        lock.lock();
    }
}

}  // namespace platform::detail
