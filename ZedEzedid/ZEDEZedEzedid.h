#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ZedEzedid/Internals/Util/ZEDELogger.h"
#include "ZedEzedid/ZEDEServiceCommon.h"

namespace zedezedid {

class ZEDEChannelGroupDefault;
class ZEDEChannelUnitProtocol;
class ZEDECustomProperties;
class ZEDEDevOzederiroChannelDelegate;
class ZEDEServiceAbstract;
class ZEDEWrapperSdk;

// A list of service classes to start; nothing stands for no list at all (the
// client is configured and no service is started), a null entry for a value
// that is no service.
using ZEDEServiceList = std::optional<std::vector<const ZEDEServiceCommon*>>;

// The entry point of the telemetry client. The application calls start()
// once at launch with the app secret and its services; that configures the
// client (session and user-id histories, channel group, the client's own
// unit "ZedEzedid") and starts the services, highest priority first. The
// client also owns the switches every service consults: configured, enabled
// (kept in the settings across launches), the install id, the log URL, the
// storage limit, the user id.
//
// The static operations are the public interface; they act on the one
// shared instance and may be called from any thread. Failures are logged
// (tag "ZedEzedid") and answered with false or by doing nothing.
class ZEDEZedEzedid {
public:
    static constexpr const char kLogTag[] = "ZedEzedid";
    static constexpr const char kGroupId[] = "ZedEzedid";
    // Settings keys, behind the client's settings prefix.
    static constexpr const char kIsEnabledKey[] = "ZedEzedidIsEnabled";
    // The smallest store the client accepts, in bytes.
    static constexpr std::int64_t kMinimumStorageSize = 24 * 1024;

    // ---- Start ----

    // Splits `appSecret` ("appsecret=S;target=T", a bare secret, ...) into the
    // secret and the default target token, configures the client from the
    // application and starts `services`. A second call from the application
    // logs two Assert lines and starts nothing.
    static void start(const std::optional<std::string>& appSecret, const ZEDEServiceList& services);
    static void startWithServices(const ZEDEServiceList& services);
    // The same, configured from a library: no start-service log is sent and
    // the application may still configure the client later.
    static void startFromLibraryWithServices(const ZEDEServiceList& services);
    // One more service, started from the application with the stored secret
    // and token; a null service does nothing.
    static void startService(const ZEDEServiceCommon* service);
    // Configuration alone, from the application.
    static void configureWithAppSecret(const std::optional<std::string>& appSecret);
    static void configure();
    // Configured, and configured from the application.
    static bool isConfigured();
    // Whether the environment variable "RUNNING_IN_ZED_EZEDID" is "1".
    static bool isRunningInZedEzedidTestCloud();
    // Whether the application delegate's callbacks may be handed on to the
    // services (the application information's
    // "ZedEzedidAppDelegateForwarderEnabled", YES when missing).
    static bool isAppDelegateForwarderEnabled();

    // ---- Switches ----

    // Switches the whole client, and with it every started service. Disabling
    // forgets the device, session and user-id histories and deletes the
    // stored logs. Ignored (Error line) before configuration.
    static void setEnabled(bool isEnabled);
    // Configured and switched on.
    static bool isEnabled();

    // ---- Settings of the client ----

    // The installation's UUID, upper-case text; made and stored once.
    static std::string installId();
    static ZEDELogLevel logLevel();
    // Also writes the diagnostics the delegate forwarder kept so far.
    static void setLogLevel(ZEDELogLevel level);
    static ZEDELogHandler logHandler();
    static void setLogHandler(ZEDELogHandler handler);
    // The base URL logs are sent to: the logs endpoint's once the client has
    // an app secret, else the Dev Ozederiro endpoint's. Only https, or http to
    // a loopback address, is taken (else one Error line); until a URL is
    // known logs are kept in the store and not sent.
    static void setLogUrl(const std::string& logUrl);
    static std::optional<std::string> logUrl();
    // Whether setLogUrl takes `logUrl`: an https URL, or an http URL to a
    // loopback address.
    static bool isAcceptedLogUrl(const std::string& logUrl);
    static void setWrapperSdk(std::shared_ptr<ZEDEWrapperSdk> wrapperSdk);
    static std::shared_ptr<ZEDEWrapperSdk> wrapperSdk();
    static void setCountryCode(const std::optional<std::string>& countryCode);
    static std::optional<std::string> countryCode();
    // Only after the application configured the client with a secret or a
    // token; ids the endpoints refuse are logged and ignored. Nothing clears.
    static void setUserId(const std::optional<std::string>& userId);
    static std::optional<std::string> userId();
    // Sends one custom-properties log; nothing and empty ones are refused.
    static void setCustomProperties(const std::shared_ptr<ZEDECustomProperties>& customProperties);
    // The store's size limit, at least kMinimumStorageSize bytes, once a
    // launch and before the application configures the client. The handler
    // learns the outcome: at once (false) when refused here, else from the
    // store, on the log queue.
    static void setMaxStorageSize(std::int64_t sizeInBytes, std::function<void(bool)> completionHandler);
    // Whether a tracer (a debugger) is attached to this process, read once.
    static bool isDebuggerAttached();
    static std::string sdkVersion();
    static std::string logTag() { return kLogTag; }
    static std::string groupId() { return kGroupId; }

    // ---- The shared instance ----

    static std::shared_ptr<ZEDEZedEzedid> sharedInstance();
    // Drops the shared instance, so the next use builds a new one; the old
    // channel group is not torn down by this.
    static void resetSharedInstance();

    ZEDEZedEzedid();
    ZEDEZedEzedid(const ZEDEZedEzedid&) = delete;
    ZEDEZedEzedid& operator=(const ZEDEZedEzedid&) = delete;

    // What the services and the rest of the client read.
    // The stored switch alone, without the configuration check.
    bool isPersistedEnabled() const;
    // Configured; when not, logs why (Error).
    bool canBeUsed();
    bool isSdkConfigured();
    bool isConfiguredFromApplication();
    // True only while the client switches its services itself.
    bool isEnabledStateUpdating();
    std::optional<std::string> appSecret();
    std::optional<std::string> defaultTransmissionTargetToken();
    std::shared_ptr<ZEDEChannelGroupDefault> channelGroup();
    std::shared_ptr<ZEDEChannelUnitProtocol> channelUnit();
    std::shared_ptr<ZEDEDevOzederiroChannelDelegate> devOzederiroChannelDelegate();
    // The started services, in the order they started.
    std::vector<std::shared_ptr<ZEDEServiceAbstract>> services();
    // The client's lock; recursive, as services it starts call back into it.
    std::recursive_mutex& monitor() { return monitor_; }

private:
    void startWithAppSecret(const std::optional<std::string>& startString, const ZEDEServiceList& services,
                            bool fromApplication);
    bool configureWithAppSecret(const std::optional<std::string>& appSecret,
                                const std::optional<std::string>& transmissionTargetToken,
                                bool fromApplication);
    void initializeChannelGroup();
    void startServices(const ZEDEServiceList& services, const std::optional<std::string>& appSecret,
                       const std::optional<std::string>& transmissionTargetToken, bool fromApplication);
    bool startService(const ZEDEServiceCommon* service, const std::optional<std::string>& appSecret,
                      const std::optional<std::string>& transmissionTargetToken, bool fromApplication);
    void sendStartServiceLog(const std::vector<std::string>& servicesNames);
    void applyPipelineEnabledState(bool isEnabled);
    void setEnabledInstance(bool isEnabled);
    void setLogUrlInstance(const std::string& logUrl);
    void setMaxStorageSizeInstance(std::int64_t sizeInBytes, std::function<void(bool)> completionHandler);
    void setUserIdInstance(const std::optional<std::string>& userId);

    std::recursive_mutex monitor_;
    bool sdkConfigured_ = false;
    bool configuredFromApplication_ = false;
    bool enabledStateUpdating_ = false;
    bool setMaxStorageSizeHasBeenCalled_ = false;
    std::optional<std::string> logUrl_;
    std::shared_ptr<ZEDEChannelUnitProtocol> channelUnit_;
    std::shared_ptr<ZEDEDevOzederiroChannelDelegate> devOzederiroChannelDelegate_;
    std::shared_ptr<ZEDEChannelGroupDefault> channelGroup_;
    std::vector<std::shared_ptr<ZEDEServiceAbstract>> services_;
    std::optional<std::vector<std::string>> startedServiceNames_;
    std::optional<std::string> appSecret_;
    std::optional<std::string> defaultTransmissionTargetToken_;
    std::optional<std::int64_t> requestedMaxStorageSizeInBytes_;
    std::function<void(bool)> maxStorageSizeCompletionHandler_;
};

}  // namespace zedezedid
