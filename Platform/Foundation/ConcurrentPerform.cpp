/*
 * Runs indexed calls across the calling thread and helpers posted to the global queue, with the
 * number of helpers set by how many processors /proc/loadavg shows idle. The caller and every
 * helper share one Job through a shared pointer and claim indices from its atomic counter. The
 * caller then waits on the job's condition variable until every call has counted itself finished.
 * Part counts split memory-sized jobs by part size and cap them by processor count.
 */
#include "Platform/Foundation/ConcurrentPerform.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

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
            // Relaxed order is enough here: each index goes to exactly one thread, and completion
            // is published under the mutex.
            const std::size_t index = next.fetch_add(1, std::memory_order_relaxed);
            if (index >= count) {
                return;
            }
            (*work)(index);
            // finished only changes under the mutex, so the caller's wait cannot miss the last
            // notify.
            std::lock_guard lock(mutex);
            if (++finished == count) {
                allFinished.notify_all();
            }
        }
    }
};

std::size_t workerCount() {
    return static_cast<detail::GlobalQueue&>(global()).threadLimit();
}

}  // namespace

void concurrentPerform(std::size_t count, const std::function<void(std::size_t)>& work) {
    concurrentPerform(count, work, count > 1 ? idleProcessors() : 0);
}

void concurrentPerform(std::size_t count, const std::function<void(std::size_t)>& work, std::size_t helpers) {
    // The pool is only started (its threads made) when it is to help.
    helpers = std::min(helpers, count > 0 ? count - 1 : 0);
    if (helpers > 0) {
        helpers = std::min(helpers, workerCount());
    }
    if (helpers == 0) {
        for (std::size_t i = 0; i < count; ++i) {
            work(i);
        }
        return;
    }
    auto job = std::make_shared<Job>();
    job->work = &work;
    job->count = count;
    for (std::size_t i = 0; i < helpers; ++i) {
        global().async([job] { job->take(); });
    }
    job->take();
    std::unique_lock lock(job->mutex);
    // Waits for calls that helpers claimed but have not finished yet; late helpers keep the Job
    // alive through their own shared pointers.
    job->allFinished.wait(lock, [&] { return job->finished == job->count; });
}

void prestartHelpers() {
    static_cast<detail::GlobalQueue&>(global()).prestart(unsigned(std::min(idleProcessors(), workerCount())));
}

std::size_t idleProcessors(std::string_view loadAverage, std::size_t processors) {
    // "0.52 0.58 0.59 3/467 12345": the fourth field counts the tasks that
    // are running or ready to run now, out of all of them.
    std::size_t field = 0;
    std::size_t at = 0;
    // Skips three spaces to reach the fourth field; text with fewer spaces gives all processors
    // back.
    while (field < 3 && at < loadAverage.size()) {
        at = loadAverage.find(' ', at);
        if (at == std::string_view::npos) {
            return processors;
        }
        ++at;
        ++field;
    }
    std::size_t running = 0;
    const auto [end, error] =
        std::from_chars(loadAverage.data() + at, loadAverage.data() + loadAverage.size(), running);
    // For "0.52 0.58 0.59 3/467 12345" on 8 processors, running is 3 and 5 are idle; a number not
    // followed by '/' counts as unreadable.
    if (error != std::errc() || end == loadAverage.data() + loadAverage.size() || *end != '/') {
        return processors;
    }
    return processors > running ? processors - running : 0;
}

std::size_t idleProcessors() {
    // hardware_concurrency may answer 0, hence at least one.
    const std::size_t processors = std::max(1u, std::thread::hardware_concurrency());
    const int fd = ::open("/proc/loadavg", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return processors;
    }
    char text[128];
    const ssize_t got = ::read(fd, text, sizeof text);
    ::close(fd);
    return got > 0 ? idleProcessors(std::string_view(text, std::size_t(got)), processors) : processors;
}

std::size_t concurrentParts(std::size_t size, std::size_t partSize, std::size_t partsPerProcessor) {
    return std::clamp<std::size_t>(
        size / std::max<std::size_t>(partSize, 1), 1,
        std::max<std::size_t>(partsPerProcessor, 1) * std::max(1u, std::thread::hardware_concurrency()));
}

std::size_t idleConcurrentParts(std::size_t size, std::size_t partSize) {
    const std::size_t parts = concurrentParts(size, partSize);
    // A single part stays single without reading the load.
    return parts > 1 ? std::clamp<std::size_t>(idleProcessors(), 1, parts) : parts;
}

}  // namespace platform::Dispatch
