/*
 * Builds and runs the telemetry client's shared instance. Start calls split the secret string,
 * configure once (session and user-id histories, channel group, the client's own unit), then start
 * the services by descending priority. Shared state lives behind the recursive monitor_, because
 * services started here call back into the client. The stored enabled switch is applied at each
 * configuration and on every setEnabled. Start-service names are sent at once or held until the
 * client is enabled again.
 */
#include "ZedEzedid/ZEDEZedEzedid.h"

#include <algorithm>
#include <cstdlib>

#include "ZedEzedid/Internals/Channel/ZEDEChannelGroupDefault.h"
#include "ZedEzedid/Internals/Channel/ZEDEChannelUnitProtocol.h"
#include "ZedEzedid/Internals/Channel/ZEDEDevOzederiroChannelDelegate.h"
#include "ZedEzedid/Internals/Context/Device/ZEDEDeviceTracker.h"
#include "ZedEzedid/Internals/Context/Session/ZEDESessionContext.h"
#include "ZedEzedid/Internals/Context/UserId/ZEDEUserIdContext.h"
#include "ZedEzedid/Internals/DelegateForwarder/ZEDEAppDelegateForwarder.h"
#include "ZedEzedid/Internals/HttpClient/ZEDEHttpClient.h"
#include "ZedEzedid/Internals/Model/Util/ZEDEZedEzedidUserDefaults.h"
#include "ZedEzedid/Internals/Model/ZEDEStartServiceLog.h"
#include "ZedEzedid/Internals/Util/ZEDEUtility.h"
#include "ZedEzedid/ZEDEDependencyConfiguration.h"
#include "ZedEzedid/ZEDEServiceAbstract.h"

namespace zedezedid {
namespace {

constexpr std::uint64_t kNormalFlags = 1;
constexpr const char kDisableVariable[] = "ZED_EZEDID_DISABLE";
constexpr const char kDisableAll[] = "All";

std::mutex& instanceMutex() {
    static std::mutex mutex;
    return mutex;
}

// Never destroyed: the client lives until the process ends, and work still
// queued at exit must not find it gone.
std::shared_ptr<ZEDEZedEzedid>& instance() {
    static auto* shared = new std::shared_ptr<ZEDEZedEzedid>;
    return *shared;
}

// Fills the middle of messages, so an application start reads "configured successfully" and a
// library start "configured from a library successfully".
std::string fromText(bool fromApplication) {
    return fromApplication ? "" : "from a library ";
}

// Comma-separated list for the start log; {"A","B"} gives "A, B", with no separator before the
// first part.
std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const auto& part : parts) {
        text += (text.empty() ? "" : ", ") + part;
    }
    return text;
}

// Strips spaces and tabs from both ends; "  A\t" has first 2 and last 2, so substr(2, 1) gives
// "A".
std::string trimmedBlanks(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Whether "ZED_EZEDID_DISABLE" names the service, or "All": a comma list
// whose items are trimmed of blanks and tabs and compared exactly.
bool shouldDisable(const std::string& serviceName) {
    // An unset variable disables nothing.
    const char* value = std::getenv(kDisableVariable);
    if (value == nullptr) {
        return false;
    }
    const std::string list = value;
    std::size_t start = 0;
    while (true) {
        const auto comma = list.find(',', start);
        const auto item =
            trimmedBlanks(list.substr(start, comma == std::string::npos ? comma : comma - start));
        if (item == serviceName || item == kDisableAll) {
            return true;
        }
        // Example: " Crashes , Analytics" for "Analytics" gives the item "Crashes" (no match),
        // then the rest " Analytics" trimmed to "Analytics" (match, true).
        if (comma == std::string::npos) {
            return false;
        }
        start = comma + 1;
    }
}

// The earlier releases' keys and class names, moved to the current ones
// before anything stored is read.
void migrateStoredState() {
    ZEDEZedEzedidUserDefaults::shared().migrateKeys(
        {
            {"ZSZedEzedidChannelStartTimer", ZEDEUserDefaultsPrefixKey{"ZSChannelStartTimer"}},
            {"ZSZedEzedidPastDevices", std::string("pastDevicesKey")},
            {"ZSZedEzedidInstallId", std::string("ZSInstallId")},
            {"ZSZedEzedidZedEzedidIsEnabled", std::string("ZSZedEzedidIsEnabled")},
            {"ZSZedEzedidEncryptionKeyMetadata", std::string("ZSEncryptionKeyMetadata")},
            {"ZSZedEzedidSessionIdHistory", std::string("SessionIdHistory")},
            {"ZSZedEzedidUserIdHistory", std::string("UserIdHistory")},
        },
        ZEDEZedEzedid::kGroupId);
    ZEDEUtility::addMigrationClasses({
        {"ZSDeviceHistoryInfo", "ZEDEDeviceHistoryInfo"},
        {"ZSDevice", "ZEDEDevice"},
        {"ZSStartServiceLog", "ZEDEStartServiceLog"},
        {"ZSSessionHistoryInfo", "ZEDESessionHistoryInfo"},
        {"ZSUserIdHistoryInfo", "ZEDEUserIdHistoryInfo"},
        {"ZSLogWithProperties", "ZEDELogWithProperties"},
        {"ZSLogContainer", "ZEDELogContainer"},
        {"ZSWrapperSdk", "ZEDEWrapperSdk"},
        {"ZSAbstractLog", "ZEDEAbstractLog"},
    });
    ZEDEUtility::addMigrationClasses({{"ZSCustomProperties", "ZEDECustomProperties"}});
}

}  // namespace

// ---- The shared instance ----

std::shared_ptr<ZEDEZedEzedid> ZEDEZedEzedid::sharedInstance() {
    // Creates the instance lazily under the mutex, so concurrent first calls build exactly one. It
    // returns a shared_ptr copy, which keeps the instance alive for the caller even after a reset.
    std::lock_guard lock(instanceMutex());
    if (!instance()) {
        instance() = std::make_shared<ZEDEZedEzedid>();
    }
    return instance();
}

void ZEDEZedEzedid::resetSharedInstance() {
    // The old instance is swapped out under the lock but released after it. If this is the last
    // reference, its destruction therefore runs without instanceMutex held.
    std::shared_ptr<ZEDEZedEzedid> old;
    {
        std::lock_guard lock(instanceMutex());
        old.swap(instance());
    }
}

ZEDEZedEzedid::ZEDEZedEzedid() {
    // Each new shared instance migrates here, before configuration first reads the stored enabled
    // switch.
    migrateStoredState();
}

// ---- Start ----

void ZEDEZedEzedid::start(const std::optional<std::string>& appSecret, const ZEDEServiceList& services) {
    // The three start entry points differ only in the secret and in fromApplication; only the
    // library one passes false.
    sharedInstance()->startWithAppSecret(appSecret, services, true);
}

void ZEDEZedEzedid::startWithServices(const ZEDEServiceList& services) {
    sharedInstance()->startWithAppSecret(std::nullopt, services, true);
}

void ZEDEZedEzedid::startFromLibraryWithServices(const ZEDEServiceList& services) {
    sharedInstance()->startWithAppSecret(std::nullopt, services, false);
}

void ZEDEZedEzedid::startService(const ZEDEServiceCommon* service) {
    if (service == nullptr) {
        return;
    }
    // Uses the secret and token kept by the first configuration. If the client isn't configured
    // yet, startServices returns without logging anything.
    const auto shared = sharedInstance();
    shared->startServices(std::vector<const ZEDEServiceCommon*>{service}, shared->appSecret(),
                          shared->defaultTransmissionTargetToken(), true);
}

void ZEDEZedEzedid::configureWithAppSecret(const std::optional<std::string>& appSecret) {
    // The result is dropped; a refused second configuration shows only in the log.
    sharedInstance()->configureWithAppSecret(ZEDEUtility::appSecretFrom(appSecret),
                                             ZEDEUtility::transmissionTargetTokenFrom(appSecret), true);
}

void ZEDEZedEzedid::configure() {
    sharedInstance()->configureWithAppSecret(std::nullopt, std::nullopt, true);
}

bool ZEDEZedEzedid::isConfigured() {
    const auto shared = sharedInstance();
    // A client configured only by a library answers false here.
    return shared->isSdkConfigured() && shared->isConfiguredFromApplication();
}

bool ZEDEZedEzedid::isAppDelegateForwarderEnabled() {
    return ZEDEAppDelegateForwarder::sharedInstance()->isEnabled();
}

bool ZEDEZedEzedid::isRunningInZedEzedidTestCloud() {
    const char* value = std::getenv("RUNNING_IN_ZED_EZEDID");
    return value != nullptr && std::string(value) == "1";
}

void ZEDEZedEzedid::startWithAppSecret(const std::optional<std::string>& startString,
                                       const ZEDEServiceList& services, bool fromApplication) {
    const auto appSecret = ZEDEUtility::appSecretFrom(startString);
    const auto token = ZEDEUtility::transmissionTargetTokenFrom(startString);
    // Services start only when configuration succeeded and a list was given. A repeated
    // application start fails configuration and so starts nothing.
    if (configureWithAppSecret(appSecret, token, fromApplication) && services) {
        startServices(services, appSecret, token, fromApplication);
    }
    // The forwarder traced its set-up before logging was configured.
    ZEDEDelegateForwarder::flushTraceBuffer();
}

bool ZEDEZedEzedid::configureWithAppSecret(const std::optional<std::string>& appSecret,
                                           const std::optional<std::string>& transmissionTargetToken,
                                           bool fromApplication) {
    std::lock_guard lock(monitor_);
    // Only a second configuration from the application is refused; library configurations may
    // repeat, before or after it.
    if (fromApplication && configuredFromApplication_) {
        ZEDELogAssert(kLogTag, [] { return std::string("Zed Ezedid SDK has already been configured."); });
        ZEDELogAssert(
            kLogTag, [&] { return "Zed Ezedid SDK configuration " + fromText(fromApplication) + "failed."; });
        return false;
    }
    // The first secret known is kept. While it is still missing (for example after a library start
    // without one), each configuration takes the new value and stamps the session again.
    if (!appSecret_) {
        appSecret_ = appSecret;
        // Stamps this launch's entry of the session history.
        ZEDESessionContext::sharedInstance()->setSessionId(std::nullopt);
    }
    if (!defaultTransmissionTargetToken_) {
        defaultTransmissionTargetToken_ = transmissionTargetToken;
    }
    // Loads the user-id history and writes this launch's entry.
    ZEDEUserIdContext::sharedInstance();
    initializeChannelGroup();
    // Reapplied on every configuration. A client stored as disabled therefore clears its histories
    // and disables the channel group each time; an unset switch counts as enabled.
    applyPipelineEnabledState(isPersistedEnabled());
    sdkConfigured_ = true;
    // Sticky: once any configuration came from the application, the flag stays true.
    configuredFromApplication_ = configuredFromApplication_ || fromApplication;
    // The Warning level is only applied when the user has not set a level.
    if (!ZEDELogger::isUserDefinedLogLevel() && ZEDEUtility::currentAppEnvironment() == 99) {
        setLogLevel(ZEDELogLevel::Warning);
    }
    ZEDELogInfo(kLogTag,
                [&] { return "Zed Ezedid SDK configured " + fromText(fromApplication) + "successfully."; });
    return true;
}

// Idempotent: each object is created once and reused by later configurations, while the secret is
// reapplied on every call. The delegate must exist before the group, because the group registers
// it at creation.
void ZEDEZedEzedid::initializeChannelGroup() {
    std::lock_guard lock(monitor_);
    if (!devOzederiroChannelDelegate_) {
        // A log URL set while no secret is known is the Dev Ozederiro one.
        const auto baseUrl =
            logUrl_ && !appSecret_ ? logUrl_ : ZEDEDependencyConfiguration::devOzederiroBaseUrl();
        devOzederiroChannelDelegate_ = std::make_shared<ZEDEDevOzederiroChannelDelegate>(
            std::make_shared<ZEDEHttpClient>(), installId(), baseUrl);
    }
    if (!channelGroup_) {
        auto httpClient = ZEDEDependencyConfiguration::httpClient();
        if (!httpClient) {
            httpClient = std::make_shared<ZEDEHttpClient>();
        }
        channelGroup_ = ZEDEChannelGroupDefault::create(
            std::move(httpClient), installId(),
            logUrl_ ? logUrl_ : ZEDEDependencyConfiguration::ingestionBaseUrl());
        channelGroup_->addDelegate(devOzederiroChannelDelegate_);
        // A storage limit requested before the group existed is handed over here, together with
        // its completion handler.
        if (requestedMaxStorageSizeInBytes_) {
            channelGroup_->setMaxStorageSize(*requestedMaxStorageSizeInBytes_,
                                             maxStorageSizeCompletionHandler_);
        }
    }
    channelGroup_->setAppSecret(appSecret_);
    if (!channelUnit_) {
        // The client's own unit is keyed by kGroupId, the same name as the log tag.
        channelUnit_ = channelGroup_->addChannelUnitWithConfiguration(ZEDEChannelUnitConfiguration(kGroupId));
    }
}

void ZEDEZedEzedid::startServices(const ZEDEServiceList& services,
                                  const std::optional<std::string>& appSecret,
                                  const std::optional<std::string>& transmissionTargetToken,
                                  bool fromApplication) {
    // A missing list or an unconfigured client starts nothing and logs nothing.
    if (!services || !isSdkConfigured()) {
        return;
    }
    auto sorted = *services;
    if (sorted.size() > 1) {
        // Null or invalid entries sort at the default priority and are rejected later by
        // startService.
        const auto priority = [](const ZEDEServiceCommon* service) {
            return service != nullptr && service->isValid()
                       ? service->sharedInstance()->initializationPriority()
                       : ZEDEServiceAbstract::kDefaultInitializationPriority;
        };
        // Stable sort, highest first: priorities 1, 3, 3 become 3, 3, 1, and the two 3s keep the
        // order the caller gave.
        std::stable_sort(sorted.begin(), sorted.end(),
                         [&](const auto* a, const auto* b) { return priority(a) > priority(b); });
    }
    std::vector<std::string> classNames;
    for (const auto* service : sorted) {
        classNames.push_back(service != nullptr ? service->className : "(null)");
    }
    ZEDELogVerbose(kLogTag, [&] {
        return "Start services " + joined(classNames) + " from " +
               (fromApplication ? "an application" : "a library");
    });
    std::vector<std::string> started;
    for (const auto* service : sorted) {
        // A true result implies a non-null, valid service, so the dereference below is sound.
        if (startService(service, appSecret, transmissionTargetToken, fromApplication)) {
            started.push_back(service->serviceName);
        }
    }
    // Library starts never send the start-service log; application starts send one log naming
    // every service started in this call.
    if (started.empty()) {
        ZEDELogDebug(kLogTag, [] { return std::string("No services have been started."); });
    } else if (fromApplication) {
        sendStartServiceLog(started);
    }
}

// The checks run in this order: validity, configuration, already started from the application,
// required secret, environment switch. Only the first check failing on null logs "(null)".
bool ZEDEZedEzedid::startService(const ZEDEServiceCommon* service,
                                 const std::optional<std::string>& appSecret,
                                 const std::optional<std::string>& transmissionTargetToken,
                                 bool fromApplication) {
    std::lock_guard lock(monitor_);
    if (service == nullptr || !service->isValid()) {
        ZEDELogError(kLogTag, [&] {
            return "Cannot start service " +
                   (service != nullptr ? service->className : std::string("(null)")) +
                   ". Provided value is nil or invalid.";
        });
        return false;
    }
    if (!sdkConfigured_ || (fromApplication && !configuredFromApplication_)) {
        ZEDELogError(kLogTag, [] {
            return std::string("Zed Ezedid has not been configured so it couldn't start the service.");
        });
        return false;
    }
    const auto serviceInstance = service->sharedInstance();
    // A repeated application start of a service is refused without a log line. A service first
    // started by a library still gets through to the update branch below.
    if (fromApplication && serviceInstance->isAvailable() && serviceInstance->isStartedFromApplication()) {
        return false;
    }
    // A missing secret counts as empty, so both cases refuse services that need one.
    if (serviceInstance->isAppSecretRequired() && appSecret.value_or("").empty()) {
        ZEDELogError(kLogTag, [&] {
            return "Cannot start service " + service->className +
                   ". Zed Ezedid was started without app secret, but the service requires it.";
        });
        return false;
    }
    if (shouldDisable(service->serviceName)) {
        ZEDELogDebug(kLogTag, [&] {
            return "Environment variable to disable service has been set; not starting service " +
                   service->className;
        });
        return false;
    }
    if (!serviceInstance->isAvailable()) {
        // Recorded before it starts, so services_ keeps start order and a service calling back
        // during its start is already listed.
        services_.push_back(serviceInstance);
        serviceInstance->startWithChannelGroup(channelGroup_, appSecret, transmissionTargetToken,
                                               fromApplication);
        // A service started while the client is stored as disabled is switched off at once. The
        // flag is set around the call so the service accepts the switch.
        if (service->isEnabled() && !isPersistedEnabled()) {
            enabledStateUpdating_ = true;
            service->setEnabled(false);
            enabledStateUpdating_ = false;
        }
    } else if (fromApplication) {
        // An application start of an already running service only refreshes its secret and token.
        // It still returns true, so the service is named in the start log.
        serviceInstance->updateConfigurationWithAppSecret(appSecret, transmissionTargetToken);
    }
    return true;
}

void ZEDEZedEzedid::sendStartServiceLog(const std::vector<std::string>& servicesNames) {
    std::lock_guard lock(monitor_);
    // When enabled, one log is queued on the client's unit with all the names.
    if (isPersistedEnabled()) {
        auto log = std::make_shared<ZEDEStartServiceLog>();
        log->services = servicesNames;
        channelUnit_->enqueueItem(log, kNormalFlags);
        return;
    }
    // When disabled, names accumulate across calls. Example: [Analytics] and then [Crashes] are
    // held as [Analytics, Crashes] and sent as one log when the client is enabled.
    if (!startedServiceNames_) {
        startedServiceNames_.emplace();
    }
    startedServiceNames_->insert(startedServiceNames_->end(), servicesNames.begin(), servicesNames.end());
}

// ---- Switches ----

bool ZEDEZedEzedid::canBeUsed() {
    // Only configuration is checked here; the stored switch is read separately.
    if (!isSdkConfigured()) {
        ZEDELogError(kLogTag, [] {
            return std::string(
                "Zed Ezedid SDK hasn't been configured. You need to call [ZEDEZedEzedid "
                "start:YOUR_APP_SECRET withServices:LIST_OF_SERVICES] first.");
        });
        return false;
    }
    return true;
}

void ZEDEZedEzedid::setEnabled(bool isEnabled) {
    sharedInstance()->setEnabledInstance(isEnabled);
}

bool ZEDEZedEzedid::isEnabled() {
    const auto shared = sharedInstance();
    std::lock_guard lock(shared->monitor_);
    // Both checks run under the monitor, so a concurrent setEnabled can't change state between
    // them.
    return shared->canBeUsed() && shared->isPersistedEnabled();
}

void ZEDEZedEzedid::setEnabledInstance(bool isEnabled) {
    std::lock_guard lock(monitor_);
    if (!canBeUsed()) {
        return;
    }
    enabledStateUpdating_ = true;
    // The switch is stored and the pipeline changed only on a real change. Services are still
    // switched, and the line logged, on every call.
    if (isPersistedEnabled() != isEnabled) {
        ZEDEZedEzedidUserDefaults::shared().setObject(platform::PlistValue(isEnabled), kIsEnabledKey);
        applyPipelineEnabledState(isEnabled);
    }
    // A service refuses a switch while the client is disabled unless the
    // client itself is switching it: hence the flag stored first and
    // enabledStateUpdating_ held through this loop.
    for (const auto& service : services_) {
        service->guardedSetEnabled(isEnabled);
    }
    enabledStateUpdating_ = false;
    ZEDELogInfo(kLogTag,
                [&] { return std::string("Zed Ezedid SDK ") + (isEnabled ? "enabled" : "disabled") + "."; });
}

bool ZEDEZedEzedid::isPersistedEnabled() const {
    // A key never written counts as enabled.
    return ZEDEZedEzedidUserDefaults::shared().boolForKey(kIsEnabledKey).value_or(true);
}

void ZEDEZedEzedid::applyPipelineEnabledState(bool isEnabled) {
    // Histories are cleared before the monitor is taken.
    if (!isEnabled) {
        ZEDEDeviceTracker::sharedInstance()->clearDevices();
        ZEDESessionContext::sharedInstance()->clearSessionHistoryAndKeepCurrentSession(false);
        ZEDEUserIdContext::sharedInstance()->clearUserIdHistory();
    }
    std::lock_guard lock(monitor_);
    if (channelGroup_) {
        channelGroup_->setEnabled(isEnabled, true);
    }
    if (isEnabled && startedServiceNames_) {
        // The held names are moved out and reset before sending. The send then enqueues them
        // directly, because both callers have already stored the switch as on, and nothing stays
        // held for a second send.
        const auto names = std::move(*startedServiceNames_);
        startedServiceNames_.reset();
        sendStartServiceLog(names);
    }
}

// Each accessor reads under the monitor and returns a copy. Callers keep their values (or
// pointers) even if the client changes them afterwards.
bool ZEDEZedEzedid::isSdkConfigured() {
    std::lock_guard lock(monitor_);
    return sdkConfigured_;
}

bool ZEDEZedEzedid::isConfiguredFromApplication() {
    std::lock_guard lock(monitor_);
    return configuredFromApplication_;
}

bool ZEDEZedEzedid::isEnabledStateUpdating() {
    std::lock_guard lock(monitor_);
    return enabledStateUpdating_;
}

std::optional<std::string> ZEDEZedEzedid::appSecret() {
    std::lock_guard lock(monitor_);
    return appSecret_;
}

std::optional<std::string> ZEDEZedEzedid::defaultTransmissionTargetToken() {
    std::lock_guard lock(monitor_);
    return defaultTransmissionTargetToken_;
}

std::shared_ptr<ZEDEChannelGroupDefault> ZEDEZedEzedid::channelGroup() {
    std::lock_guard lock(monitor_);
    return channelGroup_;
}

std::shared_ptr<ZEDEChannelUnitProtocol> ZEDEZedEzedid::channelUnit() {
    std::lock_guard lock(monitor_);
    return channelUnit_;
}

std::shared_ptr<ZEDEDevOzederiroChannelDelegate> ZEDEZedEzedid::devOzederiroChannelDelegate() {
    std::lock_guard lock(monitor_);
    return devOzederiroChannelDelegate_;
}

// A copy of the list, so iterating it doesn't hold the monitor.
std::vector<std::shared_ptr<ZEDEServiceAbstract>> ZEDEZedEzedid::services() {
    std::lock_guard lock(monitor_);
    return services_;
}

}  // namespace zedezedid
