#pragma once

#include <signal.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>

#include "Platform/Foundation/Dispatch.h"

namespace platform::detail {

// A pool of worker threads that run items concurrently, in no promised order.
// It lives until the process exits; its threads are never joined.
//
// Threads are started as work arrives, one at a time: a thread that starts
// starts the next one while more items wait than threads are free. Making a
// thread costs a fraction of a millisecond, so a pool made whole on its first
// use held up that first item (often a user's command) by milliseconds, for
// threads that a short run never needs.
class GlobalQueue final : public Queue {
public:
    explicit GlobalQueue(unsigned threadLimit);
    GlobalQueue(const GlobalQueue&) = delete;
    GlobalQueue& operator=(const GlobalQueue&) = delete;

    void async(Work work) override;
    void asyncAfter(double seconds, Work work) override;
    // Runs inline when called from a pool thread, so nested waits cannot use up the pool.
    void sync(Work work) override;
    bool isCurrent() const override;
    std::string label() const override { return "global"; }

    // The most threads the pool runs at once.
    unsigned threadLimit() const { return threadLimit_; }
    // The threads started so far.
    unsigned startedThreads() const;
    // Starts threads until `threads` (at most the limit) have started, in the
    // background and one after another as work arriving would, without
    // waiting for work: for the start of a process, whose first concurrent
    // job then finds its helpers running instead of waiting for each to start.
    void prestart(unsigned threads);

private:
    // Whether one more thread is to start: items wait that the free threads
    // cannot take or fewer than were asked for have started, no thread is
    // already on its way, and the limit allows one. Counts it as started when
    // so. Called with mutex_ held.
    bool claimThreadStart();
    void startThread();
    void runWorker();

    const unsigned threadLimit_;
    // The signals blocked where the pool was made: every thread starts with
    // them, whichever thread happened to start it.
    sigset_t signalMask_{};
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Work> items_;
    unsigned started_ = 0;
    unsigned prestarted_ = 0;
    unsigned idle_ = 0;
    bool starting_ = false;
};

}  // namespace platform::detail
