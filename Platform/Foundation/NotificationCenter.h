#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace platform {

// A small publish/subscribe hub: observers register for a name (and
// optionally one sender) and are called synchronously, on the posting thread,
// for every matching post.
class NotificationCenter {
public:
    struct Notification {
        std::string name;
        // The sender, compared by address only; never dereferenced here.
        const void* object = nullptr;
    };
    using Observer = std::function<void(const Notification&)>;
    using Token = std::uint64_t;

    static NotificationCenter& defaultCenter();

    // Calls `observer` for each post of `name` whose object is `object`, or of
    // any object when `object` is null. Answers the token that removes it.
    Token addObserver(const std::string& name, const void* object, Observer observer);
    // Once this returns the observer is never called again; a call running on
    // another thread is waited for (a call on this thread may remove itself).
    void removeObserver(Token token);
    void post(const std::string& name, const void* object);

private:
    struct Entry {
        std::string name;
        const void* object = nullptr;
        Observer observer;
        std::recursive_mutex calling;
        bool removed = false;
    };

    std::mutex mutex_;
    Token nextToken_ = 0;
    std::map<Token, std::shared_ptr<Entry>> entries_;
};

}  // namespace platform
