#pragma once

#include <memory>
#include <mutex>
#include <utility>

namespace platform {

// A shared_ptr that one thread may replace while others read it: a reader
// gets the whole old or the whole new object and keeps it alive while it uses
// it. (The standard library's atomic shared_ptr hides its lock from the thread
// sanitizer, which then reports every replacement as a race.)
template <typename T>
class SharedSlot {
public:
    explicit SharedSlot(std::shared_ptr<T> value = nullptr) : value_(std::move(value)) {}

    std::shared_ptr<T> load() const {
        std::lock_guard lock(mutex_);
        return value_;
    }
    void store(std::shared_ptr<T> value) { exchange(std::move(value)); }
    // Answers the object it replaces; that one is released outside the lock.
    std::shared_ptr<T> exchange(std::shared_ptr<T> value) {
        std::lock_guard lock(mutex_);
        value_.swap(value);
        return value;
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<T> value_;
};

}  // namespace platform
