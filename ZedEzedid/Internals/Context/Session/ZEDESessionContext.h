#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "ZedEzedid/Internals/Context/Device/ZEDEHistoryInfo.h"
#include "ZedEzedid/Internals/Context/ZEDEHistory.h"

namespace zedezedid {

// Which session id was current from when, over this and earlier launches, so
// that logs written later (crash reports) name the session they belong to.
// Any thread.
class ZEDESessionContext {
public:
    static constexpr const char kHistoryKey[] = "SessionIdHistory";

    static std::shared_ptr<ZEDESessionContext> sharedInstance();
    // The next sharedInstance reads the stored history again (a new launch).
    static void resetSharedInstance();

    ZEDESessionContext();

    std::optional<std::string> sessionId();
    void setSessionId(const std::optional<std::string>& sessionId);
    // The session id set last before `date` (strictly), or nothing.
    std::optional<std::string> sessionIdAt(Date date);
    // The same among the sessions of earlier launches only (for crash reports).
    std::optional<std::string> sessionIdOfEarlierLaunchAt(Date date);
    void clearSessionHistoryAndKeepCurrentSession(bool keepCurrentSession);

    std::shared_ptr<ZEDESessionHistoryInfo> currentSessionInfo() const { return currentSessionInfo_; }
    std::vector<std::shared_ptr<ZEDESessionHistoryInfo>> sessionHistory();

private:
    std::recursive_mutex mutex_;
    ZEDEHistory<ZEDESessionHistoryInfo> history_;
    const std::shared_ptr<ZEDESessionHistoryInfo> currentSessionInfo_;
};

}  // namespace zedezedid
