#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "ZedEzedid/Internals/Channel/ZEDEChannelDelegate.h"
#include "ZedEzedid/Internals/Util/ZEDETypes.h"
#include "ZedEzedid/ZEDEService.h"
#include "ZedEzedidAnalytics/Internals/Session/ZEDESessionTracker.h"
#include "ZedEzedidAnalytics/Model/ZEDEEventProperties.h"
#include "ZedEzedidAnalytics/TransmissionTarget/ZEDEAnalyticsTargetService.h"
#include "ZedEzedidAnalytics/TransmissionTarget/ZEDEAnalyticsTransmissionTarget.h"
#include "ZedEzedidAnalytics/ZEDEAnalyticsCategory.h"
#include "ZedEzedidAnalytics/ZEDEAnalyticsDelegate.h"

namespace zedezedid {

class ZEDELogWithNameAndProperties;

// The usage-analytics service: turns the application's events and page views
// into logs, keeps them in its units "Analytics" and "Analytics_critical"
// (and their "/one" twins for Dev Ozederiro targets), runs usage sessions,
// hands out transmission targets, checks every event and page log before it
// is stored, and tells an optional delegate how sending went.
//
// Start it through ZEDEZedEzedid::start with serviceClass(). The static
// operations below are the application's interface; they act on the shared
// instance and may be called from any thread. Before the service is started
// every tracking call is refused with one Error line.
//
// Flags: the low 8 bits of a flags value are the persistence: 1 normal, 2
// critical; anything else is taken as normal with a warning.
class ZEDEAnalytics : public ZEDEService<ZEDEAnalytics>,
                      public ZEDEChannelDelegate,
                      public ZEDESessionTrackerDelegate,
                      public ZEDEAnalyticsTargetService,
                      public ZEDEPageTrackingService,
                      public std::enable_shared_from_this<ZEDEAnalytics> {
public:
    static constexpr const char kServiceName[] = "Analytics";
    static constexpr const char kGroupId[] = "Analytics";
    static constexpr const char kLogTag[] = "ZedEzedidAnalytics";
    static constexpr const char kCriticalGroupId[] = "Analytics_critical";
    static constexpr const char kDevOzederiroGroupId[] = "Analytics/one";
    static constexpr const char kDevOzederiroCriticalGroupId[] = "Analytics_critical/one";

    // Limits of what reaches the Zed Ezedid endpoint; lengths in UTF-16 units.
    static constexpr std::size_t kMaxEventNameLength = 256;
    static constexpr std::size_t kMaxTypedProperties = 20;
    static constexpr std::size_t kMaxPropertyKeyLength = 125;
    static constexpr std::size_t kMaxPropertyValueLength = 125;
    static constexpr std::uint64_t kMinTransmissionInterval = 3;
    static constexpr std::uint64_t kMaxTransmissionInterval = 86400;

    // ---- Tracking ----

    // An event with string properties (each becomes a string typed property).
    static void trackEvent(const std::string& name,
                           const std::optional<ZEDEStringDictionary>& properties = {},
                           std::uint64_t flags = 1);
    static void trackEvent(const std::string& name, const std::optional<ZEDEStringDictionary>& properties,
                           const std::shared_ptr<ZEDEAnalyticsTransmissionTarget>& target,
                           std::uint64_t flags);
    // An event with typed properties; the caller's container is copied, never
    // changed. Without a target, the default target (if any) takes it.
    static void trackEventWithTypedProperties(const std::string& name,
                                              const std::shared_ptr<const ZEDEEventProperties>& properties,
                                              std::uint64_t flags = 1);
    static void trackEventWithTypedProperties(const std::string& name,
                                              const std::shared_ptr<const ZEDEEventProperties>& properties,
                                              const std::shared_ptr<ZEDEAnalyticsTransmissionTarget>& target,
                                              std::uint64_t flags);
    static void trackPage(const std::string& name,
                          const std::optional<ZEDEStringDictionary>& properties = {});

    // ---- Sending ----

    // Holds back, or lets go, the logs of both units.
    static void pause();
    static void resume();
    // Seconds between flushes of the normal unit, 3 to 86400; only before
    // the service starts.
    static std::uint64_t transmissionInterval();
    static void setTransmissionInterval(std::uint64_t seconds);
    // Automatic page views (ZEDEAnalyticsCategory). Switching them on
    // registers the service with the page hook at once, so the last page
    // seen before the start is kept and sent when the service is enabled.
    static void setAutoPageTrackingEnabled(bool isEnabled);
    static bool isAutoPageTrackingEnabled();
    // Held strongly.
    static void setDelegate(std::shared_ptr<ZEDEAnalyticsDelegate> delegate);

    // ---- Transmission targets ----

    // The top-level target of a token, made on first use.
    static std::shared_ptr<ZEDEAnalyticsTransmissionTarget> transmissionTargetForToken(
        const std::string& token);
    static void pauseTransmissionTargetForToken(const std::string& token);
    static void resumeTransmissionTargetForToken(const std::string& token);

    // Stops the session tracker of the current instance and drops it.
    static void resetSharedInstance();

    ZEDEAnalytics();
    ~ZEDEAnalytics() override;

    // ---- The service ----

    std::optional<ZEDEChannelUnitConfiguration> channelUnitConfiguration() const override;
    bool isAppSecretRequired() const override { return false; }
    void startWithChannelGroup(const std::shared_ptr<ZEDEChannelGroupProtocol>& channelGroup,
                               const std::optional<std::string>& appSecret,
                               const std::optional<std::string>& transmissionTargetToken,
                               bool fromApplication) override;
    void updateConfigurationWithAppSecret(const std::optional<std::string>& appSecret,
                                          const std::optional<std::string>& transmissionTargetToken) override;
    // Switches the service as its base does, then every transmission target
    // and the default one to the same state, on every call: also when the
    // service's own state does not change.
    void setEnabled(bool isEnabled) override;
    void applyEnabledState(bool isEnabled) override;

    // Puts a log in the critical unit when the flags ask for it, else in the
    // normal unit.
    void sendLog(const std::shared_ptr<ZEDEAbstractLog>& log, std::uint64_t flags);
    const std::shared_ptr<ZEDESessionTracker>& sessionTracker() const { return sessionTracker_; }
    std::shared_ptr<ZEDEAnalyticsTransmissionTarget> defaultTransmissionTarget() const;
    std::shared_ptr<ZEDEChannelUnitProtocol> criticalChannelUnit() const;
    std::shared_ptr<ZEDEChannelUnitProtocol> devOzederiroChannelUnit();
    std::shared_ptr<ZEDEChannelUnitProtocol> devOzederiroCriticalChannelUnit();
    std::shared_ptr<ZEDEAnalyticsTransmissionTarget> createTransmissionTargetForToken(
        const std::string& token);

    // ---- Validation of what reaches the Zed Ezedid endpoint ----

    // Event and page logs: a name (cut to 256 units) and at most 20 string
    // properties; false drops the log.
    bool validateLog(ZEDELogWithNameAndProperties& log) const;
    static std::optional<std::string> validateEventName(const std::optional<std::string>& name,
                                                        const std::string& logType);
    // At most 20 typed properties, keys and string values cut to 125 units;
    // a new container. Entries already within the limits are shared, not
    // copied.
    static std::shared_ptr<ZEDEEventProperties> validateZedEzedidEventProperties(
        const ZEDEEventProperties& properties);
    // The same as a new container of checked copies of every entry, whether
    // or not it needs a change.
    static std::shared_ptr<ZEDEEventProperties> validCopyOfZedEzedidEventProperties(
        const ZEDEEventProperties::Dictionary& entries);
    static std::shared_ptr<ZEDETypedProperty> validateZedEzedidTypedProperty(
        const ZEDETypedProperty& property);
    static std::string validateZedEzedidPropertyName(const std::string& name);
    static std::string validateZedEzedidStringTypedPropertyValue(const std::string& value);
    // Text that is not well-formed UTF-8 (a surrogate written out on its
    // own, a stray byte) would be stored and sent as bytes no JSON reader
    // takes: each bad byte becomes U+FFFD, with one warning whose subject
    // `subject` makes from the repaired text. Well-formed text is returned
    // as it is.
    static std::string validateUtf8(const std::string& text,
                                    const std::function<std::string(const std::string&)>& subject);
    // The same for every key and string value of `properties`, in place.
    static void validateUtf8Properties(ZEDEEventProperties& properties);
    static ZEDEStringDictionary validateUtf8Properties(const ZEDEStringDictionary& properties);

    // ---- What targets, pages and sessions call back ----

    std::recursive_mutex& serviceMutex() override { return monitor(); }
    bool isAnalyticsEnabled() override;
    std::string serviceEnabledStateKey() const override { return isEnabledKey(); }
    void trackEventForTransmissionTarget(const std::string& name,
                                         std::shared_ptr<ZEDEEventProperties> properties,
                                         const std::shared_ptr<ZEDEAnalyticsTransmissionTarget>& target,
                                         std::uint64_t flags) override;
    void pauseTargetToken(const std::string& token) override;
    void resumeTargetToken(const std::string& token) override;
    bool isPageTrackingOn() override;
    bool isPageTrackingAvailable() override { return isAvailable(); }
    void trackAppearedPage(const std::string& name) override { trackPage(name); }
    void sessionTrackerProcessLog(ZEDESessionTracker& tracker,
                                  const std::shared_ptr<ZEDEStartSessionLog>& log) override;

    // ---- Channel delegate ----

    bool channelUnitShouldFilterLog(ZEDEChannelUnitProtocol& unit,
                                    const std::shared_ptr<ZEDEAbstractLog>& log) override;
    void channelWillSendLog(ZEDEChannelProtocol& channel,
                            const std::shared_ptr<ZEDEAbstractLog>& log) override;
    void channelDidSucceedSendingLog(ZEDEChannelProtocol& channel,
                                     const std::shared_ptr<ZEDEAbstractLog>& log) override;
    void channelDidFailSendingLog(ZEDEChannelProtocol& channel, const std::shared_ptr<ZEDEAbstractLog>& log,
                                  const std::optional<ZEDEError>& error) override;

private:
    void trackPageWithProperties(const std::string& name,
                                 const std::optional<ZEDEStringDictionary>& properties);
    void pauseUnits(bool pause);
    // Under the service's lock, with the service known to be started.
    void setUnitsPaused(bool pause);
    void setTransmissionIntervalInstance(std::uint64_t seconds);
    std::shared_ptr<ZEDEAnalyticsTransmissionTarget> targetForToken(const std::string& token);
    // The group's unit of `groupId`, kept once found (the Dev Ozederiro
    // delegate makes it some time after this service's own).
    std::shared_ptr<ZEDEChannelUnitProtocol> unitLookedUpOnce(std::shared_ptr<ZEDEChannelUnitProtocol>& kept,
                                                              const char* groupId);
    void forEachDevOzederiroUnit(const std::function<void(ZEDEChannelUnitProtocol&)>& call);
    template <typename EventCall, typename PageCall>
    void tellDelegate(const std::shared_ptr<ZEDEAbstractLog>& log, const EventCall& event,
                      const PageCall& page);
    std::shared_ptr<ZEDEAnalyticsDelegate> delegate() const;

    const std::shared_ptr<ZEDESessionTracker> sessionTracker_;
    // Guarded by monitor().
    bool autoPageTrackingEnabled_ = false;
    std::uint64_t flushInterval_ = kMinTransmissionInterval;
    std::optional<ZEDEChannelUnitConfiguration> channelUnitConfiguration_;
    std::map<std::string, std::shared_ptr<ZEDEAnalyticsTransmissionTarget>> transmissionTargets_;
    std::shared_ptr<ZEDEAnalyticsTransmissionTarget> defaultTransmissionTarget_;
    std::shared_ptr<ZEDEChannelUnitProtocol> devOzederiroChannelUnit_;
    std::shared_ptr<ZEDEChannelUnitProtocol> devOzederiroCriticalChannelUnit_;
    // The units logs go to. Sessions begin on the main thread, which must
    // never wait for the service's lock while a switch on another thread
    // waits for it to leave its notification, so sending takes only this.
    mutable std::mutex unitsMutex_;
    std::shared_ptr<ZEDEChannelUnitProtocol> normalUnit_;
    std::shared_ptr<ZEDEChannelUnitProtocol> criticalChannelUnit_;
    // The delegate is read on the log queue; a lock of its own keeps that
    // queue from ever waiting for the service.
    mutable std::mutex delegateMutex_;
    std::shared_ptr<ZEDEAnalyticsDelegate> delegate_;
};

}  // namespace zedezedid
