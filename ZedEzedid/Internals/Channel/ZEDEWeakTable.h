#pragma once

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace zedezedid {

// A set of objects held weakly, in the order they were added, under its own
// lock. Objects that went away drop out by themselves.
template <typename T>
class ZEDEWeakTable {
public:
    // Adding an object already present changes nothing.
    void add(const std::shared_ptr<T>& object) {
        if (!object) {
            return;
        }
        std::lock_guard lock(mutex_);
        prune();
        if (std::none_of(members_.begin(), members_.end(), [&](const auto& m) { return same(m, object); })) {
            members_.push_back(object);
        }
    }
    void remove(const std::shared_ptr<T>& object) {
        std::lock_guard lock(mutex_);
        std::erase_if(members_, [&](const auto& m) { return m.expired() || same(m, object); });
    }
    // The live members, taken under the lock, to be called outside it.
    std::vector<std::shared_ptr<T>> snapshot() const {
        std::lock_guard lock(mutex_);
        std::vector<std::shared_ptr<T>> live;
        live.reserve(members_.size());
        for (const auto& member : members_) {
            if (auto strong = member.lock()) {
                live.push_back(std::move(strong));
            }
        }
        return live;
    }
    bool empty() const { return snapshot().empty(); }

private:
    static bool same(const std::weak_ptr<T>& member, const std::shared_ptr<T>& object) {
        return !member.owner_before(object) && !object.owner_before(member);
    }
    void prune() {
        std::erase_if(members_, [](const auto& m) { return m.expired(); });
    }

    mutable std::mutex mutex_;
    std::vector<std::weak_ptr<T>> members_;
};

}  // namespace zedezedid
