/*
 * Tracks which user id was current from when, and checks user ids against two sets of rules. The
 * shared context is made lazily and reset like the session context. Unlike that context, its
 * constructor persists this launch's placeholder entry at once. setUserId updates the entry in
 * place under the lock, takes a snapshot of the weakly held delegates, and tells them about the
 * change only after the lock is released.
 */
#include "ZedEzedid/Internals/Context/UserId/ZEDEUserIdContext.h"

#include "ZedEzedid/Internals/Util/ZEDELogger.h"
#include "ZedEzedid/Internals/Util/ZEDEUserIdPrefix.h"
#include "ZedEzedid/Internals/Util/ZEDEUtf16.h"

namespace zedezedid {
namespace {

// This is the only prefix accepted before the first colon of a user id.
constexpr char kCustomUserIdPrefix[] = "c";

std::mutex& instanceMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<ZEDEUserIdContext>& instance() {
    static std::shared_ptr<ZEDEUserIdContext> context;
    return context;
}

}  // namespace

std::shared_ptr<ZEDEUserIdContext> ZEDEUserIdContext::sharedInstance() {
    std::lock_guard lock(instanceMutex());
    if (!instance()) {
        instance() = std::make_shared<ZEDEUserIdContext>();
    }
    return instance();
}

void ZEDEUserIdContext::resetSharedInstance() {
    std::lock_guard lock(instanceMutex());
    instance().reset();
}

ZEDEUserIdContext::ZEDEUserIdContext()
    : history_(kHistoryKey),
      currentUserIdInfo_(std::make_shared<ZEDEUserIdHistoryInfo>(ZEDEUtility::now(), std::nullopt)) {
    const auto count = history_.entries().size();
    ZEDELogDebug(kZEDELogTag, [count] { return std::to_string(count) + " userId(s) in the history."; });
    // This launch starts with no user id. The stored history records that at once, so a later
    // launch sees this launch's entry even if no id is ever set.
    history_.append(currentUserIdInfo_);
    history_.persist();
}

std::optional<std::string> ZEDEUserIdContext::userId() {
    std::lock_guard lock(mutex_);
    return currentUserIdInfo_->userId;
}

void ZEDEUserIdContext::setUserId(const std::optional<std::string>& userId) {
    // The snapshot is declared outside the locked block. Delegates are then called without the
    // lock, so a slow or re-entrant delegate does not hold up other threads.
    ZEDEWeakTable<ZEDEUserIdContextDelegate>::Snapshot delegates;
    {
        std::lock_guard lock(mutex_);
        // Setting the same id again, nullopt included, keeps the old timestamp and tells no
        // delegate.
        if (userId == currentUserIdInfo_->userId) {
            return;
        }
        currentUserIdInfo_->timestamp = ZEDEUtility::now();
        currentUserIdInfo_->userId = userId;
        // The last entry is currentSessionInfo_'s counterpart here, currentUserIdInfo_. Replacing
        // it keeps a single entry for this launch, carrying the newest id and time.
        history_.removeLast();
        history_.append(currentUserIdInfo_);
        history_.persist();
        ZEDELogVerbose(kZEDELogTag, [&] {
            return "Stored new userId:" + userId.value_or("(null)") +
                   " and timestamp: " + ZEDEUtility::dateToISO8601(*currentUserIdInfo_->timestamp) + ".";
        });
        delegates = delegates_.snapshot();
    }
    for (const auto& delegate : delegates) {
        delegate->userIdContextDidUpdateUserId(*this, userId);
    }
}

std::optional<std::string> ZEDEUserIdContext::userIdAt(Date date) {
    std::lock_guard lock(mutex_);
    const auto entry = history_.lastBefore(date);
    return entry ? entry->userId : std::nullopt;
}

std::optional<std::string> ZEDEUserIdContext::userIdOfEarlierLaunchAt(Date date) {
    std::lock_guard lock(mutex_);
    const auto entry = history_.lastOfEarlierLaunchesBefore(date);
    return entry ? entry->userId : std::nullopt;
}

void ZEDEUserIdContext::clearUserIdHistory() {
    std::lock_guard lock(mutex_);
    history_.entries().clear();
    // The current entry is always kept, so the history is never empty after a clear.
    history_.append(currentUserIdInfo_);
    history_.persist();
    ZEDELogVerbose(kZEDELogTag,
                   [] { return std::string("Cleared old userIds while keeping current userId."); });
}

void ZEDEUserIdContext::addDelegate(const std::shared_ptr<ZEDEUserIdContextDelegate>& delegate) {
    std::lock_guard lock(mutex_);
    delegates_.add(delegate);
}

void ZEDEUserIdContext::removeDelegate(const std::shared_ptr<ZEDEUserIdContextDelegate>& delegate) {
    std::lock_guard lock(mutex_);
    delegates_.remove(delegate);
}

std::vector<std::shared_ptr<ZEDEUserIdHistoryInfo>> ZEDEUserIdContext::userIdHistory() {
    std::lock_guard lock(mutex_);
    return history_.entries();
}

bool ZEDEUserIdContext::isUserIdValidForZedEzedid(const std::optional<std::string>& userId) {
    // The length is measured with ZEDEUtf16Length. For example, a length of 257 exceeds
    // kMaxUserIdLength (256) and is refused, while nullopt always passes.
    if (userId && ZEDEUtf16Length(*userId) > kMaxUserIdLength) {
        ZEDELogError(kZEDELogTag, [] {
            return "userId is limited to " + std::to_string(kMaxUserIdLength) + " characters.";
        });
        return false;
    }
    return true;
}

bool ZEDEUserIdContext::isUserIdValidForDevOzederiro(const std::optional<std::string>& userId) {
    if (!userId) {
        return true;
    }
    // An empty string is refused, but nullopt (no user id) is accepted.
    if (userId->empty()) {
        ZEDELogError(kZEDELogTag, [] { return std::string("userId must not be empty."); });
        return false;
    }
    // Only the first colon splits the id. For example, "c:a:b" has prefix "c" and is valid, and
    // "abc" has no colon and is valid.
    const auto colon = userId->find(':');
    if (colon == std::string::npos) {
        return true;
    }
    // Examples: "x:abc" and ":abc" have the prefixes "x" and "", and both are refused. "c:" passes
    // the prefix check but fails the next one, because colon + 1 equals its size, 2.
    const std::string prefix = userId->substr(0, colon);
    if (prefix != kCustomUserIdPrefix) {
        ZEDELogError(kZEDELogTag, [&] {
            return std::string("userId prefix must be '") + kCustomUserIdPrefix + "', '" + prefix +
                   "' is not supported.";
        });
        return false;
    }
    if (colon + 1 == userId->size()) {
        ZEDELogError(kZEDELogTag, [] { return std::string("userId must not be empty."); });
        return false;
    }
    return true;
}

std::optional<std::string> ZEDEUserIdContext::prefixedUserIdFromUserId(
    const std::optional<std::string>& userId) {
    return ZEDEPrefixedUserIdFromUserId(userId);
}

}  // namespace zedezedid
