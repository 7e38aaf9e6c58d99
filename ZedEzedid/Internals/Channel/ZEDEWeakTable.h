#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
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
    // The live members at one moment, in order, held strongly while the
    // caller goes through them. A table holds few members and is looked at
    // for every log, so a few are kept in the snapshot itself.
    class Snapshot {
    public:
        const std::shared_ptr<T>* begin() const {
            return spilled_.empty() ? inline_.data() : spilled_.data();
        }
        const std::shared_ptr<T>* end() const { return begin() + size_; }
        std::size_t size() const { return size_; }
        bool empty() const { return size_ == 0; }

    private:
        friend class ZEDEWeakTable;
        static constexpr std::size_t kInline = 4;

        void push(std::shared_ptr<T> member) {
            if (size_ < kInline) {
                inline_[size_++] = std::move(member);
                return;
            }
            if (spilled_.empty()) {
                spilled_.reserve(2 * kInline);
                for (auto& held : inline_) {
                    spilled_.push_back(std::move(held));
                }
            }
            spilled_.push_back(std::move(member));
            ++size_;
        }

        std::array<std::shared_ptr<T>, kInline> inline_;
        // All of them, once there are more than fit inline.
        std::vector<std::shared_ptr<T>> spilled_;
        std::size_t size_ = 0;
    };

    // The live members, taken under the lock, to be called outside it.
    Snapshot snapshot() const {
        std::lock_guard lock(mutex_);
        Snapshot live;
        for (const auto& member : members_) {
            if (auto strong = member.lock()) {
                live.push(std::move(strong));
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
