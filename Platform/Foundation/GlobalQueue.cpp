#include "Platform/Foundation/GlobalQueue.h"

#include <pthread.h>

#include "Platform/Foundation/DispatchRuntime.h"
#include "Platform/Foundation/MainQueue.h"
#include "Platform/Foundation/RunningQueue.h"
#include "Platform/Foundation/SyncOnQueue.h"
#include "Platform/Foundation/ThreadStartHook.h"
#include "Platform/Foundation/TimerScheduler.h"

namespace platform::detail {

GlobalQueue::GlobalQueue(unsigned threadCount) {
    workers_.reserve(threadCount);
    for (unsigned i = 0; i < threadCount; ++i) {
        workers_.emplace_back([this] { runWorker(); });
    }
}

void GlobalQueue::async(Work work) {
    {
        std::lock_guard lock(mutex_);
        items_.push_back(std::move(work));
    }
    changed_.notify_one();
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

void GlobalQueue::runWorker() {
    ::pthread_setname_np(::pthread_self(), "dispatch-global");
    runThreadStartHook();
    const RunningQueue running(this);
    for (;;) {
        Work item;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return !items_.empty(); });
            item = std::move(items_.front());
            items_.pop_front();
        }
        item();
        item = nullptr;
        mainQueue().noteActivity();
    }
}

}  // namespace platform::detail
