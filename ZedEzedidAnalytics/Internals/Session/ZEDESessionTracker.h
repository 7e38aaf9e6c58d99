#pragma once

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "Platform/Foundation/NotificationCenter.h"
#include "ZedEzedid/Internals/Channel/ZEDEChannelDelegate.h"
#include "ZedEzedid/Internals/Context/Session/ZEDESessionContext.h"
#include "ZedEzedid/Internals/Util/ZEDETypes.h"
#include "ZedEzedidAnalytics/Internals/Session/ZEDESessionTrackerDelegate.h"

namespace zedezedid {

// Decides when a usage session begins, keeps its id in the shared session
// context, stamps it on every log the channel group takes in (as one of the
// group's delegates), and announces each new session with a start-session log
// handed to its delegate.
//
// A session ends only implicitly: when the application becomes active again
// after at least `sessionTimeout` seconds inactive, with no log made in the
// last `sessionTimeout` seconds, a new one begins. Times come from
// ZEDEUtility::now(). The application's activity arrives as the shell's
// application-state notifications on the default notification centre.
//
// Every operation may be called from any thread; logs are stamped on the
// thread that enqueues them.
class ZEDESessionTracker : public ZEDEChannelDelegate {
public:
    static constexpr double kDefaultSessionTimeout = 20.0;

    // Timeout 20 s, the shared session context; removes the obsolete stored
    // "PastSessions".
    ZEDESessionTracker();
    ~ZEDESessionTracker() override;
    ZEDESessionTracker(const ZEDESessionTracker&) = delete;
    ZEDESessionTracker& operator=(const ZEDESessionTracker&) = delete;

    // Held weakly: the delegate owns the tracker. Without one a new session
    // still gets its id, but its start-session log is dropped.
    void setDelegate(std::weak_ptr<ZEDESessionTrackerDelegate> delegate);
    double sessionTimeout() const;
    void setSessionTimeout(double seconds);
    bool isStarted() const;

    // Makes a session at once when the application is active (asked on the
    // main thread of a visible application), then follows its activity.
    // A second start does nothing.
    void start();
    // Stops following the application and forgets the current session id, so
    // later logs carry none. Does nothing when not started.
    void stop();
    // A new session, announced to the delegate, when there is none or the
    // current one timed out; nothing when not started.
    void renewSessionId();
    // No log made within the timeout, and the application stayed inactive at
    // least that long (or still is).
    bool hasSessionTimedOut();
    // What the two application-state notifications run.
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();

    // Stamps the current session id on a log being taken in. Start-session
    // and start-service logs are left alone and do not count as activity;
    // logs that keep their own session id keep it but do count.
    void channelPrepareLog(ZEDEChannelProtocol& channel,
                           const std::shared_ptr<ZEDEAbstractLog>& log) override;

private:
    void removeObservations();

    const std::shared_ptr<ZEDESessionContext> context_;
    mutable std::recursive_mutex mutex_;
    bool started_ = false;
    double sessionTimeout_ = kDefaultSessionTimeout;
    std::weak_ptr<ZEDESessionTrackerDelegate> delegate_;
    std::optional<Date> lastEnteredForegroundTime_;
    std::optional<Date> lastEnteredBackgroundTime_;
    std::vector<platform::NotificationCenter::Token> observations_;
    // Milliseconds since 1970 of the last log made, or kNoLog. Every
    // enqueuing thread writes it, so it is atomic rather than under the lock.
    static constexpr std::int64_t kNoLog = std::numeric_limits<std::int64_t>::min();
    std::atomic<std::int64_t> lastCreatedLogTime_{kNoLog};
};

}  // namespace zedezedid
