/*
 * Implements the analytics service: it builds event and page logs, routes them to a normal or a
 * critical channel unit, and keeps transmission targets keyed by token. Static entry points
 * forward to the shared instance, which checks canBeUsed before taking its monitor, builds the log
 * and hands it to sendLog; sendLog picks the unit under unitsMutex_. When enabled from the
 * application, applyEnabledState adds the session tracker and the service itself to the channel
 * group as delegates. The channel callbacks then filter invalid event and page logs and report
 * send outcomes to the analytics delegate. Construction migrates settings and archives of earlier
 * releases before the session tracker exists.
 */
#include "ZedEzedidAnalytics/ZEDEAnalytics.h"

#include "Platform/Foundation/Dispatch.h"
#include "ZedEzedid/Internals/Channel/ZEDEChannelGroupProtocol.h"
#include "ZedEzedid/Internals/Channel/ZEDEChannelUnitProtocol.h"
#include "ZedEzedid/Internals/Context/Session/ZEDESessionContext.h"
#include "ZedEzedid/Internals/Context/UserId/ZEDEUserIdContext.h"
#include "ZedEzedid/Internals/Model/Util/ZEDEZedEzedidUserDefaults.h"
#include "ZedEzedid/Internals/Util/ZEDELogger.h"
#include "ZedEzedid/Internals/Util/ZEDEUtility.h"
#include "ZedEzedid/Internals/Util/ZEDEUuid.h"
#include "ZedEzedidAnalytics/Internals/Model/ZEDEAnalyticsArchiveClasses.h"
#include "ZedEzedidAnalytics/Internals/Model/ZEDEEventLog.h"
#include "ZedEzedidAnalytics/Internals/Model/ZEDEPageLog.h"
#include "ZedEzedidAnalytics/Internals/Model/ZEDEStartSessionLog.h"

namespace zedezedid {
namespace {

// Persistence lives in the low byte of the flags: 1 means normal and 2 means critical.
// persistenceFlags maps every other value to normal.
constexpr std::uint64_t kNormalFlags = 1;
constexpr std::uint64_t kCriticalFlags = 2;
constexpr std::uint64_t kPersistenceMask = 0xFF;

// Settings and archives of earlier releases, read under their new names.
void migrateEarlierReleases() {
    ZEDEZedEzedidUserDefaults::shared().migrateKeys(
        {{"ZSZedEzedidAnalyticsIsEnabled", ZEDEUserDefaultsPrefixKey{"kZSAnalyticsIsEnabledKey"}},
         {"ZSZedEzedidPastSessions", std::string("pastSessionsKey")}},
        ZEDEAnalytics::kServiceName);
    ZEDEUtility::addMigrationClasses({
        {"ZSSessionHistoryInfo", "ZEDESessionHistoryInfo"},
        {"ZSAbstractLog", "ZEDEAbstractLog"},
        {"ZSEventLog", "ZEDEEventLog"},
        {"ZSPageLog", "ZEDEPageLog"},
        {"ZSEventProperties", "ZEDEEventProperties"},
        {"ZSLogWithNameAndProperties", "ZEDELogWithNameAndProperties"},
        {"ZSBooleanTypedProperty", "ZEDEBooleanTypedProperty"},
        {"ZSDateTimeTypedProperty", "ZEDEDateTimeTypedProperty"},
        {"ZSDoubleTypedProperty", "ZEDEDoubleTypedProperty"},
        {"ZSLongTypedProperty", "ZEDELongTypedProperty"},
        {"ZSStringTypedProperty", "ZEDEStringTypedProperty"},
        {"ZSTypedProperty", "ZEDETypedProperty"},
        {"ZSStartSessionLog", "ZEDEStartSessionLog"},
    });
}

// The tracker drops the obsolete session list when it is made, so it is made
// once the migration has moved that list under the name it looks for.
std::shared_ptr<ZEDESessionTracker> migratedSessionTracker() {
    // This runs on every construction, including the one that follows resetSharedInstance.
    migrateEarlierReleases();
    return std::make_shared<ZEDESessionTracker>();
}

// Only the low byte is examined, and higher bits are dropped from the result. For example, 0x102
// gives 2 (critical), while 3 or 0 logs a warning and gives 1.
std::uint64_t persistenceFlags(std::uint64_t flags) {
    const auto persistence = flags & kPersistenceMask;
    if (persistence != kNormalFlags && persistence != kCriticalFlags) {
        ZEDELogWarning(ZEDEAnalytics::kLogTag, [persistence] {
            return "Invalid flags (" + std::to_string(persistence) + ") received, using normal as a default.";
        });
        return kNormalFlags;
    }
    return persistence;
}

// A missing dictionary becomes a null container, which tracking treats as no properties. An empty
// dictionary becomes an empty container, which trackEventForTransmissionTarget later drops.
std::shared_ptr<ZEDEEventProperties> typedFromStrings(const std::optional<ZEDEStringDictionary>& properties) {
    return properties ? std::make_shared<ZEDEEventProperties>(*properties) : nullptr;
}

}  // namespace

// ---- Class operations ----

void ZEDEAnalytics::trackEvent(const std::string& name, const std::optional<ZEDEStringDictionary>& properties,
                               std::uint64_t flags) {
    // Passes a null target, so the event goes to the default transmission target when one was
    // configured and is sent as a plain event otherwise.
    trackEvent(name, properties, nullptr, flags);
}

void ZEDEAnalytics::trackEvent(const std::string& name, const std::optional<ZEDEStringDictionary>& properties,
                               const std::shared_ptr<ZEDEAnalyticsTransmissionTarget>& target,
                               std::uint64_t flags) {
    sharedInstance()->trackEventForTransmissionTarget(name, typedFromStrings(properties), target, flags);
}

void ZEDEAnalytics::trackEventWithTypedProperties(
    const std::string& name, const std::shared_ptr<const ZEDEEventProperties>& properties,
    std::uint64_t flags) {
    trackEventWithTypedProperties(name, properties, nullptr, flags);
}

void ZEDEAnalytics::trackEventWithTypedProperties(
    const std::string& name, const std::shared_ptr<const ZEDEEventProperties>& properties,
    const std::shared_ptr<ZEDEAnalyticsTransmissionTarget>& target, std::uint64_t flags) {
    // The log keeps a copy: the caller may go on changing its container
    // while the log waits for the store.
    sharedInstance()->trackEventForTransmissionTarget(name, properties ? properties->copy() : nullptr, target,
                                                      flags);
}

void ZEDEAnalytics::trackPage(const std::string& name,
                              const std::optional<ZEDEStringDictionary>& properties) {
    sharedInstance()->trackPageWithProperties(name, properties);
}

// Pauses both the normal and the critical unit; units that do not exist yet are skipped. Nothing
// happens before the service can be used.
void ZEDEAnalytics::pause() {
    sharedInstance()->pauseUnits(true);
}

void ZEDEAnalytics::resume() {
    sharedInstance()->pauseUnits(false);
}

// Reads the stored interval under the monitor. Before any valid setTransmissionInterval call, this
// is the initial value of flushInterval_.
std::uint64_t ZEDEAnalytics::transmissionInterval() {
    const auto instance = sharedInstance();
    std::lock_guard lock(instance->monitor());
    return instance->flushInterval_;
}

void ZEDEAnalytics::setTransmissionInterval(std::uint64_t seconds) {
    sharedInstance()->setTransmissionIntervalInstance(seconds);
}

// Disabling only clears the flag; setService is called only when enabling.
void ZEDEAnalytics::setAutoPageTrackingEnabled(bool isEnabled) {
    const auto instance = sharedInstance();
    {
        std::lock_guard lock(instance->monitor());
        instance->autoPageTrackingEnabled_ = isEnabled;
    }
    // Pages appear before the service starts: the hook has to know the
    // service from now on to keep the last of them for the start to send.
    if (isEnabled) {
        ZEDEAnalyticsCategory::setService(instance);
    }
}

bool ZEDEAnalytics::isAutoPageTrackingEnabled() {
    return sharedInstance()->isPageTrackingOn();
}

void ZEDEAnalytics::setDelegate(std::shared_ptr<ZEDEAnalyticsDelegate> delegate) {
    const auto instance = sharedInstance();
    // Uses delegateMutex_ rather than the monitor, so channel callbacks can read the delegate
    // without taking the service's lock.
    std::lock_guard lock(instance->delegateMutex_);
    instance->delegate_ = std::move(delegate);
}

std::shared_ptr<ZEDEAnalyticsTransmissionTarget> ZEDEAnalytics::transmissionTargetForToken(
    const std::string& token) {
    return sharedInstance()->targetForToken(token);
}

void ZEDEAnalytics::pauseTransmissionTargetForToken(const std::string& token) {
    sharedInstance()->pauseTargetToken(token);
}

void ZEDEAnalytics::resumeTransmissionTargetForToken(const std::string& token) {
    sharedInstance()->resumeTargetToken(token);
}

void ZEDEAnalytics::resetSharedInstance() {
    // Stops the current instance's session tracker before the base class drops the shared
    // instance.
    sharedInstance()->sessionTracker_->stop();
    ZEDEService<ZEDEAnalytics>::resetSharedInstance();
}

// ---- Creation and start ----

ZEDEAnalytics::ZEDEAnalytics() : sessionTracker_(migratedSessionTracker()) {
    // The member initializer has already run the migration, so the migration classes are added
    // before the archive classes are registered here.
    ZEDERegisterAnalyticsArchiveClasses();
}

ZEDEAnalytics::~ZEDEAnalytics() = default;

std::optional<ZEDEChannelUnitConfiguration> ZEDEAnalytics::channelUnitConfiguration() const {
    std::lock_guard lock(monitor());
    return channelUnitConfiguration_;
}

void ZEDEAnalytics::startWithChannelGroup(const std::shared_ptr<ZEDEChannelGroupProtocol>& channelGroup,
                                          const std::optional<std::string>& appSecret,
                                          const std::optional<std::string>& transmissionTargetToken,
                                          bool fromApplication) {
    std::lock_guard lock(monitor());
    // Fixes the normal unit's configuration with the interval current at start.
    // setTransmissionInterval refuses changes once the service is started, so this value holds
    // afterwards.
    channelUnitConfiguration_.emplace(kGroupId, flushInterval_);
    // The tracker gets a weak reference, so it does not keep the service alive.
    sessionTracker_->setDelegate(weak_from_this());
    ZEDEServiceAbstract::startWithChannelGroup(channelGroup, appSecret, transmissionTargetToken,
                                               fromApplication);
    if (transmissionTargetToken) {
        defaultTransmissionTarget_ = createTransmissionTargetForToken(*transmissionTargetToken);
    }
    // The critical unit is added to the group before unitsMutex_ is taken, so the group call runs
    // without that lock, and the lock covers only the store. Without a group the critical unit
    // stays null and critical logs are dropped.
    auto critical =
        channelGroup
            ? channelGroup->addChannelUnitWithConfiguration(ZEDEChannelUnitConfiguration(kCriticalGroupId))
            : nullptr;
    std::lock_guard unitsLock(unitsMutex_);
    criticalChannelUnit_ = std::move(critical);
    ZEDELogVerbose(kLogTag, [] { return std::string("Started Analytics service."); });
}

void ZEDEAnalytics::updateConfigurationWithAppSecret(
    const std::optional<std::string>& appSecret, const std::optional<std::string>& transmissionTargetToken) {
    std::lock_guard lock(monitor());
    ZEDEServiceAbstract::updateConfigurationWithAppSecret(appSecret, transmissionTargetToken);
    // A default target is created only once. A token arriving while a default target exists leaves
    // that target unchanged.
    if (transmissionTargetToken && !defaultTransmissionTarget_) {
        defaultTransmissionTarget_ = createTransmissionTargetForToken(*transmissionTargetToken);
    }
}

void ZEDEAnalytics::setEnabled(bool isEnabled) {
    std::lock_guard lock(monitor());
    ZEDEServiceAbstract::setEnabled(isEnabled);
    // After the base: a target is switched on only under an enabled service,
    // so it has to find the service's new state stored. Every call goes
    // through, so a target switched off on its own comes back with the
    // service's next switch on.
    for (const auto& [token, target] : transmissionTargets_) {
        target->setEnabled(isEnabled);
    }
    if (defaultTransmissionTarget_) {
        defaultTransmissionTarget_->setEnabled(isEnabled);
    }
}

void ZEDEAnalytics::applyEnabledState(bool isEnabled) {
    std::lock_guard lock(monitor());
    {
        // Applied first at start, before the start-up hands out the unit.
        std::lock_guard unitsLock(unitsMutex_);
        normalUnit_ = channelUnit();
    }
    ZEDEServiceAbstract::applyEnabledState(isEnabled);
    // The critical unit follows the same enabled state as the normal one.
    if (const auto critical = criticalChannelUnit()) {
        critical->setEnabled(isEnabled, true);
    }
    const auto group = channelGroup();
    // Delegate wiring, session tracking and the page replay apply only when the service was
    // started from the application; otherwise only the units are switched.
    if (isStartedFromApplication()) {
        if (isEnabled) {
            // Started, so usable: asking the client here would take its lock
            // while this service's is held, the reverse of the start's order.
            setUnitsPaused(false);
            sessionTracker_->start();
            if (group) {
                group->addDelegate(sessionTracker_);
                group->addDelegate(shared_from_this());
            }
            if (autoPageTrackingEnabled_) {
                // Appearances run on the main thread; so does the replay.
                platform::Dispatch::main().async([] {
                    // The missed page is replayed at most once per enable, and only when its name
                    // is non-empty.
                    if (const auto missed = ZEDEAnalyticsCategory::missedPageViewName();
                        missed && !missed->empty()) {
                        trackPage(*missed);
                    }
                });
            }
        } else {
            if (group) {
                group->removeDelegate(sessionTracker_);
                group->removeDelegate(shared_from_this());
            }
            sessionTracker_->stop();
            // Disabling clears the stored session history but keeps the current session.
            ZEDESessionContext::sharedInstance()->clearSessionHistoryAndKeepCurrentSession(false);
        }
    }
    ZEDELogInfo(kLogTag, [isEnabled] {
        return std::string("Analytics service has been ") + (isEnabled ? "enabled." : "disabled.");
    });
}

bool ZEDEAnalytics::isAnalyticsEnabled() {
    std::lock_guard lock(monitor());
    // Started implies configured; the client's own lock is not taken here,
    // as targets ask while they hold this service's.
    return isStarted() && isEnabled();
}

bool ZEDEAnalytics::isPageTrackingOn() {
    std::lock_guard lock(monitor());
    return autoPageTrackingEnabled_;
}

// ---- Tracking ----

void ZEDEAnalytics::trackEventForTransmissionTarget(
    const std::string& name, std::shared_ptr<ZEDEEventProperties> properties,
    const std::shared_ptr<ZEDEAnalyticsTransmissionTarget>& target, std::uint64_t flags) {
    // Asked before this service's lock is taken: it reads the client's state
    // under the client's lock, which is taken before this one elsewhere.
    if (!canBeUsed()) {
        return;
    }
    // The monitor is taken only after canBeUsed, and isEnabled is then re-checked under it.
    std::lock_guard lock(monitor());
    if (!isEnabled()) {
        return;
    }
    // An explicit target wins over the default. With neither, the event is a plain one and its
    // properties get the full checks below.
    const auto chosen = target ? target : defaultTransmissionTarget_;
    // Computed before the target check, so invalid flags are warned about even when the event is
    // then dropped for a disabled target.
    const auto persistence = persistenceFlags(flags);
    auto log = std::make_shared<ZEDEEventLog>();
    if (chosen && !chosen->isEnabled()) {
        ZEDELogError(kLogTag, [] { return std::string("This transmission target is disabled."); });
        return;
    }
    // Texts are repaired for every event: a target's event is converted and
    // sent without the checks below.
    if (properties) {
        validateUtf8Properties(*properties);
    }
    // Only events of the default target carry the shared user id; other targets' events get no
    // user id here.
    if (chosen) {
        log->addTransmissionTargetToken(chosen->transmissionTargetToken());
        log->tag = chosen;
        if (chosen == defaultTransmissionTarget_) {
            log->userId = ZEDEUserIdContext::sharedInstance()->userId();
        }
    } else if (properties) {
        // The container is replaced by the validated one, so properties that fail the checks do
        // not reach the log.
        properties = validateZedEzedidEventProperties(*properties);
    }
    log->name = validateUtf8(name, [](const std::string& valid) { return "event '" + valid + "' : name"; });
    log->eventId = ZEDEMakeUuidString();
    // A container that is empty after validation becomes null, so the log carries no properties.
    log->typedProperties = properties && !properties->isEmpty() ? std::move(properties) : nullptr;
    sendLog(log, persistence);
}

void ZEDEAnalytics::trackPageWithProperties(const std::string& name,
                                            const std::optional<ZEDEStringDictionary>& properties) {
    if (!canBeUsed()) {
        return;
    }
    std::lock_guard lock(monitor());
    if (!isEnabled()) {
        return;
    }
    // Page logs always go with normal persistence, and their properties are validated only when
    // non-empty.
    auto log = std::make_shared<ZEDEPageLog>();
    log->name = validateUtf8(name, [](const std::string& valid) { return "page '" + valid + "' : name"; });
    if (properties && !properties->empty()) {
        log->properties = validateUtf8Properties(*properties);
    }
    sendLog(log, kNormalFlags);
}

void ZEDEAnalytics::sendLog(const std::shared_ptr<ZEDEAbstractLog>& log, std::uint64_t flags) {
    std::shared_ptr<ZEDEChannelUnitProtocol> unit;
    {
        std::lock_guard lock(unitsMutex_);
        // Any flag word with the critical bit set goes to the critical unit. Events arrive here
        // already reduced to 1 or 2, while pages and session-start logs pass 1.
        unit = (flags & kCriticalFlags) ? criticalChannelUnit_ : normalUnit_;
    }
    // A missing unit, such as before start or a critical unit never created for lack of a group,
    // drops the log without a message.
    if (unit) {
        unit->enqueueItem(log, flags);
    }
}

void ZEDEAnalytics::sessionTrackerProcessLog(ZEDESessionTracker& /*tracker*/,
                                             const std::shared_ptr<ZEDEStartSessionLog>& log) {
    // Session-start logs from the tracker always use normal persistence.
    sendLog(log, kNormalFlags);
}

// ---- Sending ----

void ZEDEAnalytics::pauseUnits(bool pause) {
    if (!canBeUsed()) {
        return;
    }
    std::lock_guard lock(monitor());
    setUnitsPaused(pause);
}

void ZEDEAnalytics::setUnitsPaused(bool pause) {
    // The service itself is the identifying object for both pause and resume, so the two calls
    // name the same pauser on each unit.
    const auto self = std::static_pointer_cast<void>(shared_from_this());
    for (const auto& unit : {channelUnit(), criticalChannelUnit()}) {
        if (!unit) {
            continue;
        }
        if (pause) {
            unit->pauseWithIdentifyingObject(self);
        } else {
            unit->resumeWithIdentifyingObject(self);
        }
    }
}

void ZEDEAnalytics::setTransmissionIntervalInstance(std::uint64_t seconds) {
    std::lock_guard lock(monitor());
    // The started check comes first, so a started service reports that error even when the value
    // is also out of range.
    if (isStarted()) {
        ZEDELogError(kLogTag, [] {
            return std::string(
                "The transmission interval should be set before the ZEDEAnalytics service is started.");
        });
        return;
    }
    if (seconds < kMinTransmissionInterval || seconds > kMaxTransmissionInterval) {
        ZEDELogError(kLogTag, [] {
            return "The transmission interval is not valid, it should be between " +
                   std::to_string(kMinTransmissionInterval) + " second(s) and " +
                   std::to_string(kMaxTransmissionInterval) + " second(s) (1 day).";
        });
        return;
    }
    flushInterval_ = seconds;
    ZEDELogDebug(kLogTag, [seconds] {
        return "Transmission interval set to " + std::to_string(seconds) + " second(s)";
    });
}

std::shared_ptr<ZEDEAnalyticsTransmissionTarget> ZEDEAnalytics::defaultTransmissionTarget() const {
    std::lock_guard lock(monitor());
    return defaultTransmissionTarget_;
}

std::shared_ptr<ZEDEChannelUnitProtocol> ZEDEAnalytics::criticalChannelUnit() const {
    std::lock_guard lock(unitsMutex_);
    return criticalChannelUnit_;
}

std::shared_ptr<ZEDEChannelUnitProtocol> ZEDEAnalytics::devOzederiroChannelUnit() {
    return unitLookedUpOnce(devOzederiroChannelUnit_, kDevOzederiroGroupId);
}

std::shared_ptr<ZEDEChannelUnitProtocol> ZEDEAnalytics::devOzederiroCriticalChannelUnit() {
    return unitLookedUpOnce(devOzederiroCriticalChannelUnit_, kDevOzederiroCriticalGroupId);
}

std::shared_ptr<ZEDEChannelUnitProtocol> ZEDEAnalytics::unitLookedUpOnce(
    std::shared_ptr<ZEDEChannelUnitProtocol>& kept, const char* groupId) {
    std::lock_guard lock(monitor());
    // The unit is looked up on the first call that finds a group, then cached. While there is no
    // group, or the group has no such unit, each call tries again.
    if (!kept) {
        if (const auto group = channelGroup()) {
            kept = group->channelUnitForGroupId(groupId);
        }
    }
    return kept;
}

// ---- Transmission targets ----

std::shared_ptr<ZEDEAnalyticsTransmissionTarget> ZEDEAnalytics::targetForToken(const std::string& token) {
    std::lock_guard lock(monitor());
    // Repeated calls with one token return the same target object. The default target is kept
    // apart from this map, so it is a different object even when its token matches.
    if (const auto found = transmissionTargets_.find(token); found != transmissionTargets_.end()) {
        ZEDELogDebug(kLogTag, [&token] {
            return "Returning transmission target found with id " +
                   ZEDEUtility::targetKeyFromTargetToken(token).value_or("") + ".";
        });
        return found->second;
    }
    auto target = createTransmissionTargetForToken(token);
    transmissionTargets_[token] = target;
    return target;
}

std::shared_ptr<ZEDEAnalyticsTransmissionTarget> ZEDEAnalytics::createTransmissionTargetForToken(
    const std::string& token) {
    auto target = ZEDEAnalyticsTransmissionTarget::create(token, nullptr, channelGroup(), shared_from_this());
    ZEDELogDebug(kLogTag, [&token] {
        return "Created transmission target with target key " +
               ZEDEUtility::targetKeyFromTargetToken(token).value_or("") + ".";
    });
    return target;
}

void ZEDEAnalytics::forEachDevOzederiroUnit(const std::function<void(ZEDEChannelUnitProtocol&)>& call) {
    // Absent units are skipped, so pausing or resuming a token while no group exists does nothing.
    for (const auto& unit : {devOzederiroChannelUnit(), devOzederiroCriticalChannelUnit()}) {
        if (unit) {
            call(*unit);
        }
    }
}

void ZEDEAnalytics::pauseTargetToken(const std::string& token) {
    forEachDevOzederiroUnit(
        [&token](ZEDEChannelUnitProtocol& unit) { unit.pauseSendingLogsWithToken(token); });
}

void ZEDEAnalytics::resumeTargetToken(const std::string& token) {
    forEachDevOzederiroUnit(
        [&token](ZEDEChannelUnitProtocol& unit) { unit.resumeSendingLogsWithToken(token); });
}

// ---- Channel delegate ----

bool ZEDEAnalytics::channelUnitShouldFilterLog(ZEDEChannelUnitProtocol& /*unit*/,
                                               const std::shared_ptr<ZEDEAbstractLog>& log) {
    // Only event and page logs are checked, and any other log type is never filtered. An event or
    // page log is filtered out exactly when validateLog rejects it.
    auto* named = dynamic_cast<ZEDELogWithNameAndProperties*>(log.get());
    if (!named || !(dynamic_cast<ZEDEEventLog*>(named) || dynamic_cast<ZEDEPageLog*>(named))) {
        return false;
    }
    return !validateLog(*named);
}

std::shared_ptr<ZEDEAnalyticsDelegate> ZEDEAnalytics::delegate() const {
    std::lock_guard lock(delegateMutex_);
    return delegate_;
}

template <typename EventCall, typename PageCall>
void ZEDEAnalytics::tellDelegate(const std::shared_ptr<ZEDEAbstractLog>& log, const EventCall& event,
                                 const PageCall& page) {
    // The delegate is copied under delegateMutex_ and called after that lock is released, so a
    // callback may call setDelegate without blocking on the lock. Logs that are neither event nor
    // page logs are not reported.
    const auto listener = delegate();
    if (!listener) {
        return;
    }
    if (auto eventLog = std::dynamic_pointer_cast<ZEDEEventLog>(log)) {
        event(*listener, eventLog);
    } else if (auto pageLog = std::dynamic_pointer_cast<ZEDEPageLog>(log)) {
        page(*listener, pageLog);
    }
}

void ZEDEAnalytics::channelWillSendLog(ZEDEChannelProtocol& /*channel*/,
                                       const std::shared_ptr<ZEDEAbstractLog>& log) {
    tellDelegate(
        log, [this](auto& d, const auto& l) { d.analyticsWillSendEventLog(*this, l); },
        [this](auto& d, const auto& l) { d.analyticsWillSendPageLog(*this, l); });
}

void ZEDEAnalytics::channelDidSucceedSendingLog(ZEDEChannelProtocol& /*channel*/,
                                                const std::shared_ptr<ZEDEAbstractLog>& log) {
    tellDelegate(
        log, [this](auto& d, const auto& l) { d.analyticsDidSucceedSendingEventLog(*this, l); },
        [this](auto& d, const auto& l) { d.analyticsDidSucceedSendingPageLog(*this, l); });
}

void ZEDEAnalytics::channelDidFailSendingLog(ZEDEChannelProtocol& /*channel*/,
                                             const std::shared_ptr<ZEDEAbstractLog>& log,
                                             const std::optional<ZEDEError>& error) {
    // These lambdas capture by reference so that error reaches the delegate without a copy; they
    // run before this call returns.
    tellDelegate(
        log, [&](auto& d, const auto& l) { d.analyticsDidFailSendingEventLog(*this, l, error); },
        [&](auto& d, const auto& l) { d.analyticsDidFailSendingPageLog(*this, l, error); });
}

}  // namespace zedezedid
