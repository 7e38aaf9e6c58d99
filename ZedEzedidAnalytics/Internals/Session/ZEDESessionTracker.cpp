/*
 * Implements the session tracker. start registers for the resign-active and will-become-active
 * notifications, which record the background and foreground times, and each activation calls
 * renewSessionId. renewSessionId asks hasSessionTimedOut; on a new session it stores a fresh UUID
 * in the shared context and hands a start-session log to the delegate outside the lock.
 * channelPrepareLog runs on enqueuing threads, stamps the context's id and records the time of the
 * last log, which the timeout check reads. The mutex is recursive because renewSessionId holds it
 * while calling hasSessionTimedOut, which locks it again.
 */
#include "ZedEzedidAnalytics/Internals/Session/ZEDESessionTracker.h"

#include <chrono>

#include "Platform/Foundation/ApplicationNotifications.h"
#include "ZedEzedid/Internals/Model/Util/ZEDEZedEzedidUserDefaults.h"
#include "ZedEzedid/Internals/Model/ZEDENoAutoAssignSessionIdLog.h"
#include "ZedEzedid/Internals/Model/ZEDEStartServiceLog.h"
#include "ZedEzedid/Internals/Util/ZEDELogger.h"
#include "ZedEzedid/Internals/Util/ZEDEUtility.h"
#include "ZedEzedid/Internals/Util/ZEDEUuid.h"
#include "ZedEzedidAnalytics/Internals/Model/ZEDEStartSessionLog.h"
#include "ZedEzedidAnalytics/Internals/Util/ZEDEAnalyticsLogTag.h"

namespace zedezedid {
namespace {

// The list of earlier sessions that older releases kept; the session context
// keeps that history now.
constexpr const char kObsoletePastSessionsKey[] = "PastSessions";

std::int64_t millisecondsSince1970(Date date) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
}

double secondsBetween(Date earlier, Date later) {
    return std::chrono::duration<double>(later - earlier).count();
}

}  // namespace

ZEDESessionTracker::ZEDESessionTracker() : context_(ZEDESessionContext::sharedInstance()) {
    // Runs on every construction; removing a key that is already absent leaves the defaults as
    // they are.
    ZEDEZedEzedidUserDefaults::shared().removeObjectForKey(kObsoletePastSessionsKey);
}

ZEDESessionTracker::~ZEDESessionTracker() {
    removeObservations();
}

void ZEDESessionTracker::setDelegate(std::weak_ptr<ZEDESessionTrackerDelegate> delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
}

double ZEDESessionTracker::sessionTimeout() const {
    std::lock_guard lock(mutex_);
    return sessionTimeout_;
}

void ZEDESessionTracker::setSessionTimeout(double seconds) {
    std::lock_guard lock(mutex_);
    sessionTimeout_ = seconds;
}

bool ZEDESessionTracker::isStarted() const {
    std::lock_guard lock(mutex_);
    return started_;
}

void ZEDESessionTracker::start() {
    {
        std::lock_guard lock(mutex_);
        if (started_) {
            return;
        }
        started_ = true;
    }
    // Hidden, or asked off the main thread: the next activation makes the
    // session, whatever the times.
    if (ZEDEUtility::applicationState() < 2) {
        renewSessionId();
    }
    auto& center = platform::NotificationCenter::defaultCenter();
    // The observations end in stop() or the destructor, and removing one
    // waits for a call in progress, so `this` outlives every call.
    const auto resigned = center.addObserver(platform::kApplicationDidResignActiveNotification, nullptr,
                                             [this](const auto&) { applicationDidEnterBackground(); });
    const auto activated = center.addObserver(platform::kApplicationWillBecomeActiveNotification, nullptr,
                                              [this](const auto&) { applicationWillEnterForeground(); });
    std::lock_guard lock(mutex_);
    // The tokens are stored only after both registrations, under the lock, so removeObservations
    // takes them together.
    observations_.insert(observations_.end(), {resigned, activated});
}

void ZEDESessionTracker::stop() {
    {
        std::lock_guard lock(mutex_);
        if (!started_) {
            return;
        }
        started_ = false;
    }
    removeObservations();
    // The id is cleared only after the observers are gone, so no activation can set a new one
    // afterwards.
    context_->setSessionId(std::nullopt);
}

void ZEDESessionTracker::removeObservations() {
    std::vector<platform::NotificationCenter::Token> tokens;
    {
        std::lock_guard lock(mutex_);
        // The tokens are swapped out under the lock but removed after it is released: removal
        // waits for a running callback, and the callbacks take mutex_, so holding the lock while
        // waiting would deadlock.
        tokens.swap(observations_);
    }
    for (const auto token : tokens) {
        platform::NotificationCenter::defaultCenter().removeObserver(token);
    }
}

void ZEDESessionTracker::renewSessionId() {
    std::shared_ptr<ZEDEStartSessionLog> log;
    std::shared_ptr<ZEDESessionTrackerDelegate> delegate;
    {
        std::lock_guard lock(mutex_);
        if (!started_) {
            return;
        }
        // Without a current id a session always begins, whatever the times; an existing id is kept
        // unless hasSessionTimedOut says otherwise.
        if (context_->sessionId() && !hasSessionTimedOut()) {
            return;
        }
        const auto sessionId = ZEDEMakeUuidString();
        context_->setSessionId(sessionId);
        ZEDELogInfo(kZEDEAnalyticsLogTag, [sessionId] { return "New session ID: " + sessionId; });
        log = std::make_shared<ZEDEStartSessionLog>();
        log->sid = sessionId;
        // The delegate is held weakly; if it is gone, lock() yields null and the new session's log
        // is dropped, though the id stays set.
        delegate = delegate_.lock();
    }
    // Outside the lock: the delegate enqueues the log, and enqueueing runs
    // every channel delegate (this one included) on this thread.
    if (delegate) {
        delegate->sessionTrackerProcessLog(*this, log);
    }
}

bool ZEDESessionTracker::hasSessionTimedOut() {
    std::lock_guard lock(mutex_);
    const auto now = ZEDEUtility::now();
    const auto lastLog = lastCreatedLogTime_.load();
    // Example, timeout 20 s: a last log 25 s ago gives true; one 10 s ago gives false, and then no
    // new session begins, whatever the background times.
    const bool noRecentLog =
        lastLog == kNoLog || (millisecondsSince1970(now) - lastLog) / 1000.0 >= sessionTimeout_;
    const auto& background = lastEnteredBackgroundTime_;
    const auto& foreground = lastEnteredForegroundTime_;
    // Example: still in the background since 100 s, asked at 125 s, gives 25 >= 20, true. With the
    // foreground time at or after the background time this part is false.
    const bool inBackgroundLong = background && foreground && *background > *foreground &&
                                  secondsBetween(*background, now) >= sessionTimeout_;
    // Example: background at 100 s and foreground at 130 s give 30 >= 20, true. Without a
    // foreground time the gap counts as 0; with no background time at all both checks are false.
    const bool wasBackgroundLong =
        background && (foreground ? secondsBetween(*background, *foreground) : 0.0) >= sessionTimeout_;
    return noRecentLog && (inBackgroundLong || wasBackgroundLong);
}

void ZEDESessionTracker::applicationDidEnterBackground() {
    std::lock_guard lock(mutex_);
    lastEnteredBackgroundTime_ = ZEDEUtility::now();
}

void ZEDESessionTracker::applicationWillEnterForeground() {
    {
        std::lock_guard lock(mutex_);
        lastEnteredForegroundTime_ = ZEDEUtility::now();
    }
    renewSessionId();
}

void ZEDESessionTracker::channelPrepareLog(ZEDEChannelProtocol& /*channel*/,
                                           const std::shared_ptr<ZEDEAbstractLog>& log) {
    // Null, start-session and start-service logs return before either step below. The tracker's
    // own start-session log, which passes through here when the delegate enqueues it, therefore
    // gets no stamp and does not count as activity.
    if (!log || dynamic_cast<const ZEDEStartSessionLog*>(log.get()) ||
        dynamic_cast<const ZEDEStartServiceLog*>(log.get())) {
        return;
    }
    if (!dynamic_cast<const ZEDENoAutoAssignSessionIdLog*>(log.get())) {
        // After stop the context holds no id, so this overwrites whatever sid the log had with
        // none.
        log->sid = context_->sessionId();
    }
    // Stored atomically without the mutex, so enqueuing threads never wait on the tracker's lock.
    lastCreatedLogTime_ = millisecondsSince1970(ZEDEUtility::now());
}

}  // namespace zedezedid
