#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "ZedEzedid/Internals/Channel/ZEDEChannelDelegate.h"
#include "ZedEzedid/Internals/Util/ZEDETypes.h"
#include "ZedEzedidAnalytics/Model/ZEDEEventProperties.h"
#include "ZedEzedidAnalytics/TransmissionTarget/ZEDEAnalyticsAuthenticationProvider.h"
#include "ZedEzedidAnalytics/TransmissionTarget/ZEDEAnalyticsTargetService.h"
#include "ZedEzedidAnalytics/TransmissionTarget/ZEDEPropertyConfigurator.h"

namespace zedezedid {

class ZEDEChannelGroupProtocol;

// Routes events to the Dev Ozederiro endpoint under one target token. Targets
// form a tree: the analytics service hands out a top-level target per token,
// and each target makes children on demand. Events tracked through a target
// carry its token and the default properties of the target and its parents
// (the nearest one's value wins, the call's own properties win over all).
//
// Each target keeps its enabled state in the client's settings under
// "AnalyticsIsEnabled/<target key>" (missing means enabled). A target made
// under a disabled parent (or a disabled service) is stored as disabled;
// disabling a target disables its whole subtree, and a child cannot be
// enabled while its parent is disabled.
//
// One authentication provider, shared by every target, attaches its ticket
// key hash to each Common Schema log of an enabled target.
//
// Made with create(); owned by the service and by the parent.
class ZEDEAnalyticsTransmissionTarget : public ZEDEChannelDelegate,
                                        public std::enable_shared_from_this<ZEDEAnalyticsTransmissionTarget> {
public:
    static std::shared_ptr<ZEDEAnalyticsTransmissionTarget> create(
        const std::string& token, const std::shared_ptr<ZEDEAnalyticsTransmissionTarget>& parentTarget,
        const std::shared_ptr<ZEDEChannelGroupProtocol>& channelGroup,
        const std::shared_ptr<ZEDEAnalyticsTargetService>& service);

    const std::string& transmissionTargetToken() const { return transmissionTargetToken_; }
    const std::string& isEnabledKey() const { return isEnabledKey_; }
    // Nothing for a top-level target. Parents hold their children, so a child
    // holds its parent weakly.
    std::shared_ptr<ZEDEAnalyticsTransmissionTarget> parentTarget() const { return parentTarget_.lock(); }
    const std::shared_ptr<ZEDEPropertyConfigurator>& propertyConfigurator() const {
        return propertyConfigurator_;
    }

    // The analytics service's lock, held with the service for a scope; a lock
    // of the target's own once the service is gone.
    struct ServiceLock {
        std::shared_ptr<ZEDEAnalyticsTargetService> service;
        std::unique_lock<std::recursive_mutex> lock;
    };
    [[nodiscard]] ServiceLock lockService() const;

    // Tracks an event through this target. String properties become string
    // typed properties; no properties and no defaults send none.
    void trackEvent(const std::string& name, const std::optional<ZEDEStringDictionary>& properties = {},
                    std::uint64_t flags = 1);
    // The caller's container is read, never changed.
    void trackEvent(const std::string& name, const std::shared_ptr<const ZEDEEventProperties>& properties,
                    std::uint64_t flags = 1);

    // The child for `token`, made on first use; the same token gives the same
    // child.
    std::shared_ptr<ZEDEAnalyticsTransmissionTarget> transmissionTargetForToken(const std::string& token);

    bool isEnabled() const;
    // Stores the new state (refused with a warning when enabling under a
    // disabled parent or service), then passes it to every child.
    void setEnabled(bool isEnabled);
    // Whether what this target hangs on is enabled: the parent, or for a
    // top-level target the analytics service.
    bool isImmediateParent() const;
    // Hold back or let go this token's stored logs; refused (one Error) while
    // the target is disabled.
    void pause();
    void resume();

    // Installs the provider shared by all targets and asks it for a first
    // ticket; a null provider logs one Error and changes nothing.
    static void addAuthenticationProvider(std::shared_ptr<ZEDEAnalyticsAuthenticationProvider> provider);
    static std::shared_ptr<ZEDEAnalyticsAuthenticationProvider> authenticationProvider();
    static void setAuthenticationProvider(std::shared_ptr<ZEDEAnalyticsAuthenticationProvider> provider);

    // Attaches the ticket key hash to this target's Common Schema logs and
    // asks for a fresh ticket when the one held runs out soon.
    void channelPrepareLog(ZEDEChannelProtocol& channel,
                           const std::shared_ptr<ZEDEAbstractLog>& log) override;

private:
    ZEDEAnalyticsTransmissionTarget(const std::string& token,
                                    const std::shared_ptr<ZEDEAnalyticsTransmissionTarget>& parentTarget,
                                    std::shared_ptr<ZEDEChannelGroupProtocol> channelGroup,
                                    const std::shared_ptr<ZEDEAnalyticsTargetService>& service);
    void storeEnabled(bool isEnabled);
    // Sends the token to the service while enabled; one Error otherwise.
    void forwardWhileEnabled(void (ZEDEAnalyticsTargetService::*call)(const std::string& token));

    const std::string transmissionTargetToken_;
    const std::weak_ptr<ZEDEAnalyticsTransmissionTarget> parentTarget_;
    const std::shared_ptr<ZEDEChannelGroupProtocol> channelGroup_;
    const std::weak_ptr<ZEDEAnalyticsTargetService> service_;
    mutable std::recursive_mutex orphanMutex_;
    const std::string isEnabledKey_;
    std::shared_ptr<ZEDEPropertyConfigurator> propertyConfigurator_;
    std::map<std::string, std::shared_ptr<ZEDEAnalyticsTransmissionTarget>> childTransmissionTargets_;
};

}  // namespace zedezedid
