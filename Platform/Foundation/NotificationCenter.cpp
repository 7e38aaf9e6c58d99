/*
 * Keeps observers in a token-keyed map under mutex_. post copies the matching entries out and
 * calls each one outside that lock while holding the entry's recursive lock. removeObserver takes
 * the same lock to set removed, so it waits out a call on another thread, while an observer can
 * still remove itself from within its own call.
 */
#include "Platform/Foundation/NotificationCenter.h"

#include <vector>

namespace platform {

NotificationCenter& NotificationCenter::defaultCenter() {
    // Lives as long as the process: an observer whose last owner lets go on
    // a queue thread can still remove itself while the program exits.
    static NotificationCenter* const center = new NotificationCenter;
    return *center;
}

NotificationCenter::Token NotificationCenter::addObserver(const std::string& name, const void* object,
                                                          Observer observer) {
    auto entry = std::make_shared<Entry>();
    entry->name = name;
    entry->object = object;
    entry->observer = std::move(observer);
    std::lock_guard lock(mutex_);
    // Tokens start at 1 and are read back under the lock, so two concurrent adds never get the
    // same token.
    entries_[++nextToken_] = std::move(entry);
    return nextToken_;
}

void NotificationCenter::removeObserver(Token token) {
    std::shared_ptr<Entry> entry;
    {
        std::lock_guard lock(mutex_);
        const auto found = entries_.find(token);
        if (found == entries_.end()) {
            // An unknown or already removed token does nothing, so removing twice is harmless.
            return;
        }
        entry = std::move(found->second);
        entries_.erase(found);
    }
    std::lock_guard calling(entry->calling);
    entry->removed = true;
}

void NotificationCenter::post(const std::string& name, const void* object) {
    std::vector<std::shared_ptr<Entry>> matching;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [token, entry] : entries_) {
            if (entry->name == name && (entry->object == nullptr || entry->object == object)) {
                matching.push_back(entry);
            }
        }
    }
    const Notification notification{name, object};
    for (const auto& entry : matching) {
        std::lock_guard calling(entry->calling);
        // An entry removed after the copy above is skipped here; an observer added during this
        // post is not called.
        if (!entry->removed) {
            entry->observer(notification);
        }
    }
}

}  // namespace platform
