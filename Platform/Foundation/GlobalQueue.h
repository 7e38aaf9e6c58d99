#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "Platform/Foundation/Dispatch.h"

namespace platform::detail {

// A pool of worker threads that run items concurrently, in no promised order.
// It lives until the process exits; its threads are never joined.
class GlobalQueue final : public Queue {
public:
    explicit GlobalQueue(unsigned threadCount);
    GlobalQueue(const GlobalQueue&) = delete;
    GlobalQueue& operator=(const GlobalQueue&) = delete;

    void async(Work work) override;
    void asyncAfter(double seconds, Work work) override;
    // Runs inline when called from a pool thread, so nested waits cannot use up the pool.
    void sync(Work work) override;
    bool isCurrent() const override;
    std::string label() const override { return "global"; }

    unsigned threadCount() const { return static_cast<unsigned>(workers_.size()); }

private:
    void runWorker();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Work> items_;
    std::vector<std::thread> workers_;
};

}  // namespace platform::detail
