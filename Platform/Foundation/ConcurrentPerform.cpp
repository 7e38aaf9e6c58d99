#include "Platform/Foundation/ConcurrentPerform.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/GlobalQueue.h"

namespace platform::Dispatch {

namespace {

// Shared with the helpers: one that starts after every index was taken only
// reads `next`, so the job may be over (and `work` gone) by then.
struct Job {
    const std::function<void(std::size_t)>* work = nullptr;
    std::size_t count = 0;
    std::atomic<std::size_t> next{0};
    std::size_t finished = 0;
    std::mutex mutex;
    std::condition_variable allFinished;

    // Runs indices until none is left.
    void take() {
        for (;;) {
            const std::size_t index = next.fetch_add(1, std::memory_order_relaxed);
            if (index >= count) {
                return;
            }
            (*work)(index);
            std::lock_guard lock(mutex);
            if (++finished == count) {
                allFinished.notify_all();
            }
        }
    }
};

std::size_t workerCount() {
    return static_cast<detail::GlobalQueue&>(global()).threadCount();
}

}  // namespace

void concurrentPerform(std::size_t count, const std::function<void(std::size_t)>& work) {
    if (count == 0) {
        return;
    }
    if (count == 1) {
        work(0);
        return;
    }
    auto job = std::make_shared<Job>();
    job->work = &work;
    job->count = count;
    const std::size_t helpers = std::min(count - 1, workerCount());
    for (std::size_t i = 0; i < helpers; ++i) {
        global().async([job] { job->take(); });
    }
    job->take();
    std::unique_lock lock(job->mutex);
    job->allFinished.wait(lock, [&] { return job->finished == job->count; });
}

std::size_t concurrentParts(std::size_t size, std::size_t partSize) {
    return std::clamp<std::size_t>(size / std::max<std::size_t>(partSize, 1), 1, workerCount());
}

}  // namespace platform::Dispatch
