#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ZedEzedid/Internals/Channel/ZEDEWeakTable.h"
#include "ZedEzedid/Internals/Context/UserId/ZEDEUserIdContextDelegate.h"
#include "ZedEzedid/Internals/Context/UserId/ZEDEUserIdHistoryInfo.h"
#include "ZedEzedid/Internals/Context/ZEDEHistory.h"

namespace zedezedid {

// Which user id was current from when, over this and earlier launches, and
// the rules user ids must follow. Any thread.
class ZEDEUserIdContext {
public:
    static constexpr const char kHistoryKey[] = "UserIdHistory";
    static constexpr std::size_t kMaxUserIdLength = 256;

    static std::shared_ptr<ZEDEUserIdContext> sharedInstance();
    // The next sharedInstance reads the stored history again (a new launch).
    static void resetSharedInstance();

    ZEDEUserIdContext();

    std::optional<std::string> userId();
    // Stores a changed user id and tells the delegates; the same id again does nothing.
    void setUserId(const std::optional<std::string>& userId);
    // The user id set last before `date` (strictly), or nothing.
    std::optional<std::string> userIdAt(Date date);
    // The same among the user ids of earlier launches only (for crash reports).
    std::optional<std::string> userIdOfEarlierLaunchAt(Date date);
    // Forgets earlier launches' user ids, keeping the current one.
    void clearUserIdHistory();

    // Held weakly.
    void addDelegate(const std::shared_ptr<ZEDEUserIdContextDelegate>& delegate);
    void removeDelegate(const std::shared_ptr<ZEDEUserIdContextDelegate>& delegate);

    std::shared_ptr<ZEDEUserIdHistoryInfo> currentUserIdInfo() const { return currentUserIdInfo_; }
    std::vector<std::shared_ptr<ZEDEUserIdHistoryInfo>> userIdHistory();

    // Nothing or at most 256 characters; each refusal logs its reason.
    static bool isUserIdValidForZedEzedid(const std::optional<std::string>& userId);
    // Nothing, an id without ":", or "c:" and something.
    static bool isUserIdValidForDevOzederiro(const std::optional<std::string>& userId);
    static std::optional<std::string> prefixedUserIdFromUserId(const std::optional<std::string>& userId);

private:
    std::recursive_mutex mutex_;
    ZEDEHistory<ZEDEUserIdHistoryInfo> history_;
    const std::shared_ptr<ZEDEUserIdHistoryInfo> currentUserIdInfo_;
    ZEDEWeakTable<ZEDEUserIdContextDelegate> delegates_;
};

}  // namespace zedezedid
