/*
 * Runs a pool whose threads start lazily, under mutex_, as work arrives. async queues an item,
 * then either claims one new thread start or wakes a waiting worker. starting_ lets only one
 * thread be on its way at a time; each new worker clears it once running and may claim the next,
 * so a backlog grows the pool one thread after another up to the limit. Workers loop forever,
 * taking items from the front of the deque. Delayed work goes through the timer scheduler, and
 * sync goes through syncOnQueue.
 */
#include "Platform/Foundation/GlobalQueue.h"

#include <pthread.h>

#include <algorithm>
#include <system_error>
#include <thread>

#include "Platform/Foundation/DispatchRuntime.h"
#include "Platform/Foundation/MainQueue.h"
#include "Platform/Foundation/RunningQueue.h"
#include "Platform/Foundation/SyncOnQueue.h"
#include "Platform/Foundation/ThreadStartHook.h"
#include "Platform/Foundation/TimerScheduler.h"

namespace platform::detail {

// A limit of 0 is raised to 1, so the pool can always run something.
GlobalQueue::GlobalQueue(unsigned threadLimit) : threadLimit_(std::max(1U, threadLimit)) {
    ::pthread_sigmask(SIG_SETMASK, nullptr, &signalMask_);
}

unsigned GlobalQueue::startedThreads() const {
    std::lock_guard lock(mutex_);
    return started_;
}

void GlobalQueue::prestart(unsigned threads) {
    bool start = false;
    {
        std::lock_guard lock(mutex_);
        // prestarted_ only grows and is capped at the limit: with a limit of 4, prestart(8) asks
        // for 4, and a later prestart(2) changes nothing.
        prestarted_ = std::max(prestarted_, std::min(threads, threadLimit_));
        start = claimThreadStart();
    }
    // The thread is made outside the lock, so other callers do not wait on thread creation; only
    // this one starts here, and each new worker starts the next.
    if (start) {
        startThread();
    }
}

void GlobalQueue::async(Work work) {
    bool start = false;
    {
        std::lock_guard lock(mutex_);
        items_.push_back(std::move(work));
        start = claimThreadStart();
    }
    if (start) {
        startThread();
    } else {
        // No thread was claimed, so a waiting worker, if any, is woken; otherwise a busy worker
        // takes the item when it next loops.
        changed_.notify_one();
    }
}

void GlobalQueue::asyncAfter(double seconds, Work work) {
    timerScheduler().schedule(*this, seconds, std::move(work));
}

void GlobalQueue::sync(Work work) {
    syncOnQueue(*this, std::move(work));
}

bool GlobalQueue::isCurrent() const {
    return RunningQueue::is(this);
}

bool GlobalQueue::claimThreadStart() {
    // With 3 started, 1 idle and 2 items waiting, the items outnumber the idle workers, so a
    // fourth thread starts if the limit allows. With 1 item and 1 idle worker, none starts unless
    // prestart asked for more than have started.
    if (starting_ || started_ >= threadLimit_ || (items_.size() <= idle_ && started_ >= prestarted_)) {
        return false;
    }
    starting_ = true;
    // The thread counts as started before it exists, so a thread still starting counts against the
    // limit.
    ++started_;
    return true;
}

void GlobalQueue::startThread() {
    try {
        // The detached thread keeps using this; the pool lives until the process exits, so that
        // pointer stays valid.
        std::thread([this] { runWorker(); }).detach();
    } catch (const std::system_error&) {
        // Out of threads for now: the items wait for a thread that is running,
        // or for the next item, which tries again.
        std::lock_guard lock(mutex_);
        starting_ = false;
        --started_;
    }
}

void GlobalQueue::runWorker() {
    ::pthread_sigmask(SIG_SETMASK, &signalMask_, nullptr);
    ::pthread_setname_np(::pthread_self(), "dispatch-global");
    runThreadStartHook();
    // Marks this thread as running this queue, which isCurrent checks.
    const RunningQueue running(this);
    bool startNext = false;
    {
        std::lock_guard lock(mutex_);
        // Clearing the flag lets the next start be claimed, by this worker or by an async call.
        starting_ = false;
        // Work that waits is left to the loop below, which takes an item
        // first and then sees whether still more wait.
        startNext = started_ < prestarted_ && claimThreadStart();
    }
    if (startNext) {
        startThread();
    }
    for (;;) {
        Work item;
        bool startAnother = false;
        {
            std::unique_lock lock(mutex_);
            // idle_ counts the waiting workers, so claimThreadStart can tell whether the items
            // waiting can be taken without a new thread.
            ++idle_;
            changed_.wait(lock, [&] { return !items_.empty(); });
            --idle_;
            item = std::move(items_.front());
            items_.pop_front();
            startAnother = claimThreadStart();
        }
        if (startAnother) {
            startThread();
        }
        // The item runs outside the lock, so other workers take items meanwhile.
        item();
        // Letting the item go here, not at the next pass, releases what it captured before the
        // worker waits again.
        item = nullptr;
        mainQueue().noteActivity();
    }
}

}  // namespace platform::detail
