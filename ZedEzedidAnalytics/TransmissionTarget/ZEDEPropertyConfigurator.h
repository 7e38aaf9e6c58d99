#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "ZedEzedid/Internals/Channel/ZEDEChannelDelegate.h"
#include "ZedEzedid/Internals/Util/ZEDETypes.h"
#include "ZedEzedidAnalytics/Model/ZEDEEventProperties.h"

namespace zedezedid {

class ZEDEAnalyticsTransmissionTarget;

// The Common Schema fields and default event properties of one transmission
// target. As a delegate of the channel group it decorates every Common Schema
// log made from an event of its (enabled) target: application version, name
// and locale and the user id come from the nearest target in the chain up to
// the top that sets them; the device id only from this target.
//
// Setters and the merge take the analytics service's lock, so tracking and
// configuration never interleave.
class ZEDEPropertyConfigurator : public ZEDEChannelDelegate {
public:
    static constexpr const char kMachineIdFile[] = "/etc/machine-id";

    explicit ZEDEPropertyConfigurator(const std::shared_ptr<ZEDEAnalyticsTransmissionTarget>& target);

    // Overrides; nothing removes the override.
    void setAppVersion(const std::optional<std::string>& appVersion);
    void setAppName(const std::optional<std::string>& appName);
    void setAppLocale(const std::optional<std::string>& appLocale);
    // Stored with its "c:" prefix; an id the event endpoint refuses leaves the
    // earlier one in place.
    void setUserId(const std::optional<std::string>& userId);
    std::optional<std::string> appVersion() const;
    std::optional<std::string> appName() const;
    std::optional<std::string> appLocale() const;
    std::optional<std::string> userId() const;

    // Default event properties, with the container's own checks and messages.
    void setEventPropertyString(const std::optional<std::string>& value,
                                const std::optional<std::string>& key);
    void setEventPropertyDouble(double value, const std::optional<std::string>& key);
    void setEventPropertyInt64(std::int64_t value, const std::optional<std::string>& key);
    void setEventPropertyBool(bool value, const std::optional<std::string>& key);
    void setEventPropertyDate(const std::optional<Date>& value, const std::optional<std::string>& key);
    // A missing key logs one Error and removes nothing.
    void removeEventPropertyForKey(const std::optional<std::string>& key);
    // Adds each default property whose key `properties` does not hold yet.
    void mergeTypedPropertiesWith(ZEDEEventProperties& properties) const;

    // Stamps this machine's device id on the logs of this target.
    void collectDeviceId();
    std::optional<std::string> deviceId() const;
    // "u:" and a UUID made from an HMAC-SHA-256 of the machine id, so the raw
    // machine id never leaves the machine; nothing when the file is missing,
    // unreadable or empty (a shared placeholder would merge every such
    // machine into one device).
    static std::optional<std::string> getDeviceIdentifier(
        const std::filesystem::path& machineIdFile = kMachineIdFile);

    void channelPrepareLog(ZEDEChannelProtocol& channel,
                           const std::shared_ptr<ZEDEAbstractLog>& log) override;

private:
    // The analytics service's lock through the target; one of its own once
    // the target is gone.
    std::unique_lock<std::recursive_mutex> lockService(std::shared_ptr<void>& keepAlive) const;
    // The first value `field` gives along the chain from this target up.
    std::optional<std::string> inherited(std::optional<std::string> ZEDEPropertyConfigurator::*field) const;

    const std::weak_ptr<ZEDEAnalyticsTransmissionTarget> transmissionTarget_;
    mutable std::recursive_mutex orphanMutex_;
    std::optional<std::string> appVersion_;
    std::optional<std::string> appName_;
    std::optional<std::string> appLocale_;
    std::optional<std::string> userId_;
    std::optional<std::string> deviceId_;
    ZEDEEventProperties eventProperties_;
};

}  // namespace zedezedid
