#pragma once

#include <memory>

namespace zedezedid {

class ZEDESessionTracker;
class ZEDEStartSessionLog;

// Receives the log that announces each new session (the analytics service,
// which sends it).
class ZEDESessionTrackerDelegate {
public:
    virtual ~ZEDESessionTrackerDelegate() = default;
    virtual void sessionTrackerProcessLog(ZEDESessionTracker& tracker,
                                          const std::shared_ptr<ZEDEStartSessionLog>& log) = 0;
};

}  // namespace zedezedid
