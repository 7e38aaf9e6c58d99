#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Platform/Foundation/Dispatch.h"

namespace platform::detail {

// The queue of the main thread. Items wait in a ready list until the main
// thread drains it (Dispatch::drainMain); delayed items wait in the timer
// scheduler until they are due. Besides its items it carries the signal that
// MainLoop::runUntil sleeps on: every post to main, every new main deadline and
// every item finished on a worker queue counts as activity.
class MainQueue final : public Queue {
public:
    explicit MainQueue(std::thread::id mainThread) : thread_(mainThread) {}
    MainQueue(const MainQueue&) = delete;
    MainQueue& operator=(const MainQueue&) = delete;

    void async(Work work) override;
    void asyncAfter(double seconds, Work work) override;
    void sync(Work work) override;
    bool isCurrent() const override;
    std::string label() const override { return "main"; }

    void bind(std::thread::id thread, std::shared_ptr<MainLoopBinding> binding);

    // Appends items to the ready list. `wake` asks the binding for a drain; it is
    // off when the main thread is about to drain anyway.
    void enqueue(std::vector<Work> items, bool wake);
    std::deque<Work> takeReady();
    bool hasReady() const;

    std::uint64_t activity() const { return activity_.load(); }
    void noteActivity();
    // Blocks until activity() differs from `seen` or `seconds` of real time pass.
    void waitForActivity(std::uint64_t seen, double seconds);

    // Requests for a timed wake-up are numbered when they are computed and
    // delivered only if no newer one got through first, so a slow thread can
    // never replace the binding's timer with a stale, later deadline.
    std::uint64_t takeWakeTicket() { return ++wakeTickets_; }
    void wakeAfter(std::uint64_t ticket, double seconds);

private:
    std::shared_ptr<MainLoopBinding> currentBinding() const;

    mutable std::mutex mutex_;
    std::condition_variable activityChanged_;
    std::deque<Work> ready_;
    std::shared_ptr<MainLoopBinding> binding_;
    std::atomic<std::thread::id> thread_;
    std::atomic<std::uint64_t> activity_{0};
    std::atomic<int> waiters_{0};

    std::atomic<std::uint64_t> wakeTickets_{0};
    std::mutex wakeMutex_;
    std::uint64_t deliveredTicket_ = 0;
};

}  // namespace platform::detail
