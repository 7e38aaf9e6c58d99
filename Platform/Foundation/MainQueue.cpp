/*
 * Holds the main thread's ready list: async and enqueue append to it under mutex_, takeReady swaps
 * it out whole, and delayed or blocking posts go through the timer scheduler and syncOnQueue. Each
 * append bumps the activity counter that waitForActivity sleeps on, and asks the bound
 * MainLoopBinding for a drain only when the list goes from empty to non-empty. wakeAfter passes
 * timed wake-ups to the binding in ticket order.
 */
#include "Platform/Foundation/MainQueue.h"

#include <chrono>
#include <utility>

#include "Platform/Foundation/DispatchRuntime.h"
#include "Platform/Foundation/SyncOnQueue.h"
#include "Platform/Foundation/TimerScheduler.h"

namespace platform::detail {

void MainQueue::async(Work work) {
    std::vector<Work> items;
    items.push_back(std::move(work));
    enqueue(std::move(items), true);
}

void MainQueue::asyncAfter(double seconds, Work work) {
    timerScheduler().schedule(*this, seconds, std::move(work));
}

void MainQueue::sync(Work work) {
    syncOnQueue(*this, std::move(work));
}

bool MainQueue::isCurrent() const {
    return thread_.load() == std::this_thread::get_id();
}

void MainQueue::bind(std::thread::id thread, std::shared_ptr<MainLoopBinding> binding) {
    thread_.store(thread);
    bool pending = false;
    {
        std::lock_guard lock(mutex_);
        binding_ = binding;
        // Because the binding is stored and the list is read under one lock, a concurrent enqueue
        // either finds this binding or leaves an item that is seen here as pending.
        pending = !ready_.empty();
    }
    // Items posted before the binding existed still need their drain.
    if (binding && pending) {
        binding->wakeUp();
    }
}

void MainQueue::enqueue(std::vector<Work> items, bool wake) {
    if (items.empty()) {
        return;
    }
    bool wasEmpty = false;
    {
        std::lock_guard lock(mutex_);
        wasEmpty = ready_.empty();
        for (auto& item : items) {
            ready_.push_back(std::move(item));
        }
    }
    // This is noted even when `wake` is off, so a runUntil waiter still returns.
    noteActivity();
    // A non-empty list already has a drain on its way.
    if (wake && wasEmpty) {
        if (auto binding = currentBinding()) {
            binding->wakeUp();
        }
    }
}

std::deque<Work> MainQueue::takeReady() {
    std::lock_guard lock(mutex_);
    // Items posted during a drain land in the fresh, empty list, so they request their own
    // wake-up.
    return std::exchange(ready_, {});
}

bool MainQueue::hasReady() const {
    std::lock_guard lock(mutex_);
    return !ready_.empty();
}

void MainQueue::noteActivity() {
    // The waiter registers itself before it reads activity_, and we bump
    // activity_ before we read waiters_, so one of the two always sees the other.
    activity_.fetch_add(1);
    if (waiters_.load() > 0) {
        { std::lock_guard lock(mutex_); }
        activityChanged_.notify_all();
    }
}

void MainQueue::waitForActivity(std::uint64_t seen, double seconds) {
    std::unique_lock lock(mutex_);
    waiters_.fetch_add(1);
    activityChanged_.wait_for(lock, std::chrono::duration<double>(seconds),
                              [&] { return activity_.load() != seen; });
    waiters_.fetch_sub(1);
}

void MainQueue::wakeAfter(std::uint64_t ticket, double seconds) {
    auto binding = currentBinding();
    if (!binding) {
        return;
    }
    std::lock_guard lock(wakeMutex_);
    // For example, tickets 5 and 6 are taken and 6 arrives first; 5 then fails 5 <= 6 and is
    // dropped.
    if (ticket <= deliveredTicket_) {
        return;
    }
    deliveredTicket_ = ticket;
    binding->wakeUpAfter(seconds);
}

std::shared_ptr<MainLoopBinding> MainQueue::currentBinding() const {
    std::lock_guard lock(mutex_);
    return binding_;
}

}  // namespace platform::detail
