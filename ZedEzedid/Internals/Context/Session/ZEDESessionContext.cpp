/*
 * Tracks which session id was current from when, for this launch and earlier ones. The shared
 * context is made on first use under its own mutex; a reset drops it, so the next sharedInstance
 * reloads "SessionIdHistory" from the settings. The constructor appends this launch's entry, with
 * no id yet, without persisting it. setSessionId updates that same object in place, re-stamps it
 * and persists it. Date lookups go through the history's lastBefore variants under the context's
 * lock.
 */
#include "ZedEzedid/Internals/Context/Session/ZEDESessionContext.h"

#include "ZedEzedid/Internals/Util/ZEDELogger.h"

namespace zedezedid {
namespace {

std::mutex& instanceMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<ZEDESessionContext>& instance() {
    static std::shared_ptr<ZEDESessionContext> context;
    return context;
}

}  // namespace

std::shared_ptr<ZEDESessionContext> ZEDESessionContext::sharedInstance() {
    std::lock_guard lock(instanceMutex());
    if (!instance()) {
        instance() = std::make_shared<ZEDESessionContext>();
    }
    return instance();
}

void ZEDESessionContext::resetSharedInstance() {
    std::lock_guard lock(instanceMutex());
    instance().reset();
}

ZEDESessionContext::ZEDESessionContext()
    : history_(kHistoryKey),
      currentSessionInfo_(std::make_shared<ZEDESessionHistoryInfo>(ZEDEUtility::now(), std::nullopt)) {
    // This is counted before this launch's entry is appended, so it covers stored entries only.
    const auto count = history_.entries().size();
    ZEDELogDebug(kZEDELogTag, [count] { return std::to_string(count) + " session(s) in the history."; });
    // Written first by setSessionId, which the configuration calls once a launch.
    history_.append(currentSessionInfo_);
}

std::optional<std::string> ZEDESessionContext::sessionId() {
    std::lock_guard lock(mutex_);
    return currentSessionInfo_->sessionId;
}

void ZEDESessionContext::setSessionId(const std::optional<std::string>& sessionId) {
    std::lock_guard lock(mutex_);
    // The last entry is currentSessionInfo_ itself, so removing and re-appending it keeps one
    // entry for this launch. After a clear without keeping, the history is empty and removeLast
    // does nothing.
    history_.removeLast();
    currentSessionInfo_->sessionId = sessionId;
    // Re-stamping moves this launch's start to the moment the id was set, so lookups for earlier
    // dates fall through to older entries.
    currentSessionInfo_->timestamp = ZEDEUtility::now();
    history_.append(currentSessionInfo_);
    history_.persist();
    ZEDELogVerbose(kZEDELogTag, [&] {
        return "Stored new session with id:" + sessionId.value_or("(null)") +
               " and timestamp: " + ZEDEUtility::dateToISO8601(*currentSessionInfo_->timestamp) + ".";
    });
}

std::optional<std::string> ZEDESessionContext::sessionIdAt(Date date) {
    std::lock_guard lock(mutex_);
    const auto entry = history_.lastBefore(date);
    // An entry whose session id is unset gives nullopt, the same answer as no entry at all.
    return entry ? entry->sessionId : std::nullopt;
}

std::optional<std::string> ZEDESessionContext::sessionIdOfEarlierLaunchAt(Date date) {
    std::lock_guard lock(mutex_);
    const auto entry = history_.lastOfEarlierLaunchesBefore(date);
    return entry ? entry->sessionId : std::nullopt;
}

void ZEDESessionContext::clearSessionHistoryAndKeepCurrentSession(bool keepCurrentSession) {
    std::lock_guard lock(mutex_);
    // If keepCurrentSession is false, this launch's entry is dropped too, until the next
    // setSessionId appends it again.
    history_.entries().clear();
    if (keepCurrentSession) {
        history_.append(currentSessionInfo_);
    }
    history_.persist();
    ZEDELogVerbose(kZEDELogTag, [] { return std::string("Cleared old sessions."); });
}

std::vector<std::shared_ptr<ZEDESessionHistoryInfo>> ZEDESessionContext::sessionHistory() {
    std::lock_guard lock(mutex_);
    return history_.entries();
}

}  // namespace zedezedid
