#pragma once

#include <memory>
#include <optional>

#include "ZedEzedid/Internals/Util/ZEDEError.h"

namespace zedezedid {

class ZEDEAnalytics;
class ZEDEEventLog;
class ZEDEPageLog;

// What the application learns of the event and page logs it tracked: when
// each is about to be sent and how the sending went. Every method is
// optional (does nothing unless overridden) and runs on the log queue.
class ZEDEAnalyticsDelegate {
public:
    virtual ~ZEDEAnalyticsDelegate() = default;

    virtual void analyticsWillSendEventLog(ZEDEAnalytics& /*analytics*/,
                                           const std::shared_ptr<ZEDEEventLog>& /*eventLog*/) {}
    virtual void analyticsDidSucceedSendingEventLog(ZEDEAnalytics& /*analytics*/,
                                                    const std::shared_ptr<ZEDEEventLog>& /*eventLog*/) {}
    virtual void analyticsDidFailSendingEventLog(ZEDEAnalytics& /*analytics*/,
                                                 const std::shared_ptr<ZEDEEventLog>& /*eventLog*/,
                                                 const std::optional<ZEDEError>& /*error*/) {}
    virtual void analyticsWillSendPageLog(ZEDEAnalytics& /*analytics*/,
                                          const std::shared_ptr<ZEDEPageLog>& /*pageLog*/) {}
    virtual void analyticsDidSucceedSendingPageLog(ZEDEAnalytics& /*analytics*/,
                                                   const std::shared_ptr<ZEDEPageLog>& /*pageLog*/) {}
    virtual void analyticsDidFailSendingPageLog(ZEDEAnalytics& /*analytics*/,
                                                const std::shared_ptr<ZEDEPageLog>& /*pageLog*/,
                                                const std::optional<ZEDEError>& /*error*/) {}
};

}  // namespace zedezedid
