#pragma once

#include <atomic>
#include <functional>
#include <mutex>

#include "Platform/Foundation/Reachability.h"

namespace zedetest {

// A network monitor whose state the test sets; each change is reported the
// way the real monitor reports one.
class FakeReachability : public platform::Reachability {
public:
    Status status() override { return status_.load(); }
    bool start(std::function<void()> onChange) override {
        std::lock_guard lock(mutex_);
        onChange_ = std::move(onChange);
        return true;
    }
    void stop() override {
        std::lock_guard lock(mutex_);
        onChange_ = nullptr;
    }

    // Changes the answer without telling anyone yet.
    void setQuietly(Status status) { status_ = status; }
    void set(Status status) {
        status_ = status;
        std::function<void()> onChange;
        {
            std::lock_guard lock(mutex_);
            onChange = onChange_;
        }
        if (onChange) {
            onChange();
        }
    }
    bool watched() {
        std::lock_guard lock(mutex_);
        return static_cast<bool>(onChange_);
    }

private:
    std::atomic<Status> status_{Status::reachable};
    std::mutex mutex_;
    std::function<void()> onChange_;
};

}  // namespace zedetest
