#pragma once

namespace platform::detail {

// Marks the calling thread as running an item of one queue for the lifetime of
// the object, so Queue::isCurrent can answer without locking. Scopes nest: an
// item that runs another queue's work inline restores the outer mark after it.
class RunningQueue {
public:
    explicit RunningQueue(const void* queue) : previous_(current_) { current_ = queue; }
    ~RunningQueue() { current_ = previous_; }
    RunningQueue(const RunningQueue&) = delete;
    RunningQueue& operator=(const RunningQueue&) = delete;

    static bool is(const void* queue) { return queue != nullptr && current_ == queue; }

private:
    static inline thread_local const void* current_ = nullptr;
    const void* previous_;
};

}  // namespace platform::detail
