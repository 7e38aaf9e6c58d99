#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "ZedEzedid/Internals/Channel/ZEDEChannelUnitConfiguration.h"

namespace zedezedid {

class ZEDEChannelGroupProtocol;
class ZEDEChannelUnitProtocol;

// The base of every telemetry service (analytics, crash reports). It keeps
// what the client hands a service when it starts it (the channel group, the
// app secret, the default target token), makes the service's own channel
// unit, and keeps the service's enabled flag in the client's settings under
// "<groupId>IsEnabled" (a missing value means enabled).
//
// Derive through ZEDEService<Derived> (ZEDEService.h), which adds the class
// operations and the shared instance. Every operation may be called from any
// thread; the state below is guarded by the instance's monitor(), which the
// class operations hold while they run.
class ZEDEServiceAbstract {
public:
    static constexpr std::int64_t kDefaultInitializationPriority = 500;

    virtual ~ZEDEServiceAbstract() = default;
    ZEDEServiceAbstract(const ZEDEServiceAbstract&) = delete;
    ZEDEServiceAbstract& operator=(const ZEDEServiceAbstract&) = delete;

    // ---- What a service supplies ----

    // The channel group id of the service, also the stem of isEnabledKey().
    const std::string& groupId() const { return groupId_; }
    // The service's name ("Analytics"), used in the messages below.
    virtual std::string serviceName() const = 0;
    // The settings of the service's own unit; nothing for a service that
    // sends through no unit of its own.
    virtual std::optional<ZEDEChannelUnitConfiguration> channelUnitConfiguration() const {
        return std::nullopt;
    }
    // Services with a higher priority are started first.
    virtual std::int64_t initializationPriority() const { return kDefaultInitializationPriority; }
    virtual bool isAppSecretRequired() const { return true; }

    // ---- Enabled state ----

    // The stored flag; true when nothing is stored.
    bool isEnabled() const;
    // Applies and stores a changed flag (applying first); the current value
    // again changes nothing, not even the stored one. A service that passes
    // every switch on to parts of its own extends it and calls this version.
    virtual void setEnabled(bool isEnabled);
    // Switches the service's unit, deleting its stored logs when disabling.
    // Services extend it and call this version. It runs under monitor(),
    // which the client may be waiting for while it holds its own lock: an
    // override uses what the service was handed at start (channelGroup(),
    // appSecret()), never an operation of the client that takes its lock.
    virtual void applyEnabledState(bool isEnabled);
    // Whether the client is configured and has started this service; when
    // not, logs why (Error) and answers false.
    bool canBeUsed() const;
    // Enabled and started.
    bool isAvailable() const;

    // ---- Start ----

    // Called by the client once it decided to start the service: keeps the
    // group, secret and token, adds the service's unit when it has a
    // configuration, and applies the enabled state when the stored flag is on.
    virtual void startWithChannelGroup(const std::shared_ptr<ZEDEChannelGroupProtocol>& channelGroup,
                                       const std::optional<std::string>& appSecret,
                                       const std::optional<std::string>& transmissionTargetToken,
                                       bool fromApplication);
    // The application took over a service a library had started: keeps the
    // new secret and token and re-applies the enabled state.
    virtual void updateConfigurationWithAppSecret(const std::optional<std::string>& appSecret,
                                                  const std::optional<std::string>& transmissionTargetToken);

    bool isStarted() const;
    bool isStartedFromApplication() const;
    std::shared_ptr<ZEDEChannelGroupProtocol> channelGroup() const;
    std::shared_ptr<ZEDEChannelUnitProtocol> channelUnit() const;
    std::optional<std::string> appSecret() const;
    std::optional<std::string> defaultTransmissionTargetToken() const;
    // "<groupId>IsEnabled", without the settings' own prefix.
    const std::string& isEnabledKey() const { return isEnabledKey_; }

    // The class operations' bodies, run on the shared instance: both hold
    // monitor(). guardedSetEnabled changes nothing before the service is
    // started, nor while the whole client is disabled, unless the client is
    // itself switching its services.
    bool guardedIsEnabled() const;
    void guardedSetEnabled(bool isEnabled);

    // The lock of this instance; recursive, as a service's own operations run
    // inside the class operations that hold it.
    std::recursive_mutex& monitor() const { return monitor_; }

protected:
    explicit ZEDEServiceAbstract(std::string groupId);

private:
    bool canBeUsedWith(bool sdkConfigured) const;

    const std::string groupId_;
    const std::string isEnabledKey_;
    mutable std::recursive_mutex monitor_;
    bool started_ = false;
    bool startedFromApplication_ = false;
    std::shared_ptr<ZEDEChannelGroupProtocol> channelGroup_;
    std::shared_ptr<ZEDEChannelUnitProtocol> channelUnit_;
    std::optional<std::string> appSecret_;
    std::optional<std::string> defaultTransmissionTargetToken_;
};

}  // namespace zedezedid
