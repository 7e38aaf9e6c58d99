#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/PropertyList.h"
#include "ZedEzedid/Internals/Model/Util/ZEDEZedEzedidUserDefaults.h"
#include "ZedEzedid/Internals/Util/ZEDEUtility.h"

namespace zedezedid {

// What the session and user-id contexts share: a history of entries, oldest
// first, kept in the settings as a keyed archive and cut to its newest
// kMaxCount entries, so it does not grow by one entry a launch for ever.
template <typename Info>
class ZEDEHistory {
public:
    static constexpr std::size_t kMaxCount = 10;

    // Made once a launch: every entry this launch appends is stamped now or later.
    explicit ZEDEHistory(std::string key) : key_(std::move(key)), launchedAt_(ZEDEUtility::now()) {
        const auto stored = ZEDEZedEzedidUserDefaults::shared().objectForKey(key_);
        if (stored && stored->template is<platform::PlistData>()) {
            if (auto entries =
                    ZEDEUtility::unarchiveKeyedArray<Info>(*stored->template get<platform::PlistData>())) {
                entries_ = std::move(*entries);
            }
        }
    }

    std::vector<std::shared_ptr<Info>>& entries() { return entries_; }

    // Appends `entry`, dropping the oldest entries beyond the limit.
    void append(std::shared_ptr<Info> entry) {
        entries_.push_back(std::move(entry));
        if (entries_.size() > kMaxCount) {
            entries_.erase(entries_.begin(), entries_.end() - static_cast<std::ptrdiff_t>(kMaxCount));
        }
    }
    void removeLast() {
        if (!entries_.empty()) {
            entries_.pop_back();
        }
    }

    void persist() const {
        if (const auto data = ZEDEUtility::archiveKeyedArray(entries_)) {
            ZEDEZedEzedidUserDefaults::shared().setObject(platform::PlistValue(*data), key_);
        }
    }

    // The newest entry stamped strictly before `date`, or null. The caller
    // takes its value as it is, also when that is nothing.
    std::shared_ptr<Info> lastBefore(Date date) const {
        for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
            if ((*it)->timestamp && *(*it)->timestamp < date) {
                return *it;
            }
        }
        return nullptr;
    }

    // The same among the entries of earlier launches only: for a log of an
    // earlier run whose time is known to the second only, and so may fall
    // after this launch began.
    std::shared_ptr<Info> lastOfEarlierLaunchesBefore(Date date) const {
        return lastBefore(std::min(date, launchedAt_));
    }

private:
    std::string key_;
    const Date launchedAt_;
    std::vector<std::shared_ptr<Info>> entries_;
};

}  // namespace zedezedid
