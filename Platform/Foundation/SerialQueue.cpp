/*
 * Runs work items one at a time, in the order they were posted, on a single worker thread the
 * queue owns. The queue and its worker share one State (mutex, condition, item list, closing
 * flag), so the worker can outlive the queue. Delayed and synchronous work are handed to the timer
 * scheduler and syncOnQueue.
 */
#include "Platform/Foundation/SerialQueue.h"

#include <pthread.h>

#include "Platform/Foundation/DispatchRuntime.h"
#include "Platform/Foundation/MainQueue.h"
#include "Platform/Foundation/RunningQueue.h"
#include "Platform/Foundation/SyncOnQueue.h"
#include "Platform/Foundation/ThreadStartHook.h"
#include "Platform/Foundation/TimerScheduler.h"

namespace platform::detail {

SerialQueue::SerialQueue(std::string label) : label_(std::move(label)), state_(std::make_shared<State>()) {
    // The worker holds its own reference to the state, so the state stays alive if the worker is
    // detached.
    worker_ = std::thread([state = state_, label = label_] { runWorker(state, label); });
}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard lock(state_->mutex);
        state_->closing = true;
    }
    state_->changed.notify_one();
    // The queue is destroyed by one of its own items; a thread cannot join itself.
    if (worker_.get_id() == std::this_thread::get_id()) {
        worker_.detach();
    } else {
        worker_.join();
    }
}

void SerialQueue::async(Work work) {
    {
        std::lock_guard lock(state_->mutex);
        state_->items.push_back(std::move(work));
    }
    state_->changed.notify_one();
}

void SerialQueue::asyncAfter(double seconds, Work work) {
    timerScheduler().schedule(*this, seconds, std::move(work));
}

void SerialQueue::sync(Work work) {
    syncOnQueue(*this, std::move(work));
}

bool SerialQueue::isCurrent() const {
    return RunningQueue::is(state_.get());
}

void SerialQueue::runWorker(const std::shared_ptr<State>& state, const std::string& label) {
    // Thread names are limited to 15 bytes; the start of the label is the useful part.
    ::pthread_setname_np(::pthread_self(), label.substr(0, 15).c_str());
    runThreadStartHook();
    const RunningQueue running(state.get());
    for (;;) {
        Work item;
        {
            std::unique_lock lock(state->mutex);
            state->changed.wait(lock, [&] { return state->closing || !state->items.empty(); });
            // Once closing is set, queued items still run; only an empty list ends the thread.
            if (state->items.empty()) {
                return;
            }
            item = std::move(state->items.front());
            state->items.pop_front();
        }
        item();
        // Drops what the item captured now rather than while waiting for the next item.
        item = nullptr;
        mainQueue().noteActivity();
    }
}

}  // namespace platform::detail
