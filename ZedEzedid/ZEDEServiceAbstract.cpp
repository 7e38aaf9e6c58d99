/*
 * Implements the shared state and the enabled switch of a telemetry service. startWithChannelGroup
 * must run first: it records the group, secret and token, marks the service started and adds its
 * unit, and until then canBeUsed and the guarded operations refuse. The flag lives in the client's
 * user defaults, and each change is applied to the unit through applyEnabledState before it is
 * stored. Every accessor copies its member out under the same recursive monitor_.
 */
#include "ZedEzedid/ZEDEServiceAbstract.h"

#include "ZedEzedid/Internals/Channel/ZEDEChannelGroupProtocol.h"
#include "ZedEzedid/Internals/Channel/ZEDEChannelUnitProtocol.h"
#include "ZedEzedid/Internals/Model/Util/ZEDEZedEzedidUserDefaults.h"
#include "ZedEzedid/Internals/Util/ZEDELogger.h"
#include "ZedEzedid/ZEDEZedEzedid.h"

namespace zedezedid {

ZEDEServiceAbstract::ZEDEServiceAbstract(std::string groupId)
    : groupId_(std::move(groupId)), isEnabledKey_(groupId_ + "IsEnabled") {}

bool ZEDEServiceAbstract::isEnabled() const {
    return ZEDEZedEzedidUserDefaults::shared().boolForKey(isEnabledKey_).value_or(true);
}

void ZEDEServiceAbstract::setEnabled(bool isEnabled) {
    std::lock_guard lock(monitor_);
    // Because the new value is compared with the stored flag, setting the current value again
    // neither re-applies it nor writes the settings.
    if (isEnabled == this->isEnabled()) {
        return;
    }
    applyEnabledState(isEnabled);
    ZEDEZedEzedidUserDefaults::shared().setObject(platform::PlistValue(isEnabled), isEnabledKey_);
}

void ZEDEServiceAbstract::applyEnabledState(bool isEnabled) {
    // channelUnit() takes monitor_ again, which the recursive mutex allows while setEnabled holds
    // it. A service with no unit of its own has nothing to switch here.
    if (const auto unit = channelUnit()) {
        unit->setEnabled(isEnabled, true);
    }
}

bool ZEDEServiceAbstract::canBeUsed() const {
    return canBeUsedWith(ZEDEZedEzedid::sharedInstance()->isSdkConfigured());
}

bool ZEDEServiceAbstract::canBeUsedWith(bool sdkConfigured) const {
    if (sdkConfigured && isStarted()) {
        return true;
    }
    // A client that is not configured and a service that is not yet started both produce this same
    // message.
    ZEDELogError(ZEDEZedEzedid::kLogTag, [this] {
        return serviceName() +
               " service hasn't been started. You need to call [ZEDEZedEzedid start:YOUR_APP_SECRET "
               "withServices:LIST_OF_SERVICES] first.";
    });
    return false;
}

bool ZEDEServiceAbstract::isAvailable() const {
    return isEnabled() && isStarted();
}

void ZEDEServiceAbstract::startWithChannelGroup(const std::shared_ptr<ZEDEChannelGroupProtocol>& channelGroup,
                                                const std::optional<std::string>& appSecret,
                                                const std::optional<std::string>& transmissionTargetToken,
                                                bool fromApplication) {
    std::lock_guard lock(monitor_);
    startedFromApplication_ = fromApplication;
    channelGroup_ = channelGroup;
    appSecret_ = appSecret;
    defaultTransmissionTargetToken_ = transmissionTargetToken;
    started_ = true;
    // A unit is added only when the service has a configuration and a group was handed in;
    // otherwise channelUnit() stays empty and applyEnabledState does nothing.
    if (const auto configuration = channelUnitConfiguration(); configuration && channelGroup_) {
        channelUnit_ = channelGroup_->addChannelUnitWithConfiguration(*configuration);
    }
    // A service disabled in an earlier launch keeps its unit in the unit's
    // initial state and its flag off.
    if (isEnabled()) {
        applyEnabledState(true);
    }
}

void ZEDEServiceAbstract::updateConfigurationWithAppSecret(
    const std::optional<std::string>& appSecret, const std::optional<std::string>& transmissionTargetToken) {
    std::lock_guard lock(monitor_);
    // Marks the service as the application's from here on; the group and unit from the first start
    // are kept.
    startedFromApplication_ = true;
    appSecret_ = appSecret;
    defaultTransmissionTargetToken_ = transmissionTargetToken;
    if (isEnabled()) {
        applyEnabledState(true);
    }
}

bool ZEDEServiceAbstract::guardedIsEnabled() const {
    // The client's state is read before this lock is taken, so this thread
    // never waits for the client's lock while holding its own (the client
    // takes them the other way round while it switches its services).
    const bool configured = ZEDEZedEzedid::sharedInstance()->isSdkConfigured();
    std::lock_guard lock(monitor_);
    return canBeUsedWith(configured) && isEnabled();
}

void ZEDEServiceAbstract::guardedSetEnabled(bool isEnabled) {
    // All three client states are read before monitor_ is taken, for the same lock-order reason as
    // in guardedIsEnabled.
    const auto core = ZEDEZedEzedid::sharedInstance();
    const bool coreEnabled = core->isPersistedEnabled();
    const bool coreSwitching = core->isEnabledStateUpdating();
    const bool configured = core->isSdkConfigured();
    std::lock_guard lock(monitor_);
    if (!canBeUsedWith(configured)) {
        return;
    }
    // Example: a client whose persisted flag is off and that is not switching is refused here. The
    // same client in the middle of switching its services gets through, so it can turn its
    // services back on.
    if (!coreEnabled && !coreSwitching) {
        ZEDELogError(ZEDEZedEzedid::kLogTag, [this] {
            return "The SDK is disabled. Re-enable the whole SDK from ZedEzedid first before enabling " +
                   serviceName() + " service.";
        });
        return;
    }
    setEnabled(isEnabled);
}

bool ZEDEServiceAbstract::isStarted() const {
    // Each accessor copies its member while holding monitor_, so the caller gets a value or
    // shared_ptr copy that stays usable after the lock is released.
    std::lock_guard lock(monitor_);
    return started_;
}

bool ZEDEServiceAbstract::isStartedFromApplication() const {
    std::lock_guard lock(monitor_);
    return startedFromApplication_;
}

std::shared_ptr<ZEDEChannelGroupProtocol> ZEDEServiceAbstract::channelGroup() const {
    std::lock_guard lock(monitor_);
    return channelGroup_;
}

std::shared_ptr<ZEDEChannelUnitProtocol> ZEDEServiceAbstract::channelUnit() const {
    std::lock_guard lock(monitor_);
    return channelUnit_;
}

std::optional<std::string> ZEDEServiceAbstract::appSecret() const {
    std::lock_guard lock(monitor_);
    return appSecret_;
}

std::optional<std::string> ZEDEServiceAbstract::defaultTransmissionTargetToken() const {
    std::lock_guard lock(monitor_);
    return defaultTransmissionTargetToken_;
}

}  // namespace zedezedid
