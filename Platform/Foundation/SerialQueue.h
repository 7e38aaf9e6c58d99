#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "Platform/Foundation/Dispatch.h"

namespace platform::detail {

// A queue with one worker thread of its own that runs items strictly in the
// order they were posted.
//
// Destroying the queue lets the items already posted run to the end: the
// destructor waits for them, except when it runs on the queue's own thread
// (the last reference dropped by one of its items), in which case they finish
// on that thread after the destructor returns. Delayed items and timers that
// come due after the destruction are dropped.
class SerialQueue final : public Queue, public std::enable_shared_from_this<SerialQueue> {
public:
    explicit SerialQueue(std::string label);
    ~SerialQueue() override;
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void async(Work work) override;
    void asyncAfter(double seconds, Work work) override;
    // Runs inline when called from one of this queue's own items, where waiting
    // for the queue would wait for itself.
    void sync(Work work) override;
    bool isCurrent() const override;
    std::string label() const override { return label_; }

private:
    // Shared with the worker thread, which may outlive the queue object.
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<Work> items;
        bool closing = false;
    };
    static void runWorker(const std::shared_ptr<State>& state, const std::string& label);

    std::string label_;
    std::shared_ptr<State> state_;
    std::thread worker_;
};

}  // namespace platform::detail
