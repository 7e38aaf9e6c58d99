/*
 * Builds transmission targets and carries their events, enabled state and authentication. create()
 * makes the target, gives it a property configurator, stores it as disabled when its parent or
 * service is disabled, and registers both as channel-group delegates. trackEvent climbs the target
 * and its ancestors, merging their default properties before handing the event to the service.
 * Enabled state lives in the client's settings and is read and written under the lock from
 * lockService(). One process-wide provider, set through the static methods, is used by
 * channelPrepareLog to attach its ticket key hash and to trigger token renewal.
 */
#include "ZedEzedidAnalytics/TransmissionTarget/ZEDEAnalyticsTransmissionTarget.h"

#include "ZedEzedid/Internals/Channel/ZEDEChannelGroupProtocol.h"
#include "ZedEzedid/Internals/Model/CommonSchema/ZEDECommonSchemaLog.h"
#include "ZedEzedid/Internals/Model/Util/ZEDEZedEzedidUserDefaults.h"
#include "ZedEzedid/Internals/Util/ZEDELogger.h"
#include "ZedEzedid/Internals/Util/ZEDEUtility.h"
#include "ZedEzedidAnalytics/Internals/Util/ZEDEAnalyticsLogTag.h"

namespace zedezedid {
namespace {

// The provider slot shared by every target, guarded by its own mutex rather than the service's
// lock.
struct SharedProvider {
    std::mutex mutex;
    std::shared_ptr<ZEDEAnalyticsAuthenticationProvider> provider;
};

SharedProvider& sharedProvider() {
    // Allocated once and never freed, so the slot outlives static destruction.
    static auto* instance = new SharedProvider;
    return *instance;
}

}  // namespace

std::shared_ptr<ZEDEAnalyticsTransmissionTarget> ZEDEAnalyticsTransmissionTarget::create(
    const std::string& token, const std::shared_ptr<ZEDEAnalyticsTransmissionTarget>& parentTarget,
    const std::shared_ptr<ZEDEChannelGroupProtocol>& channelGroup,
    const std::shared_ptr<ZEDEAnalyticsTargetService>& service) {
    // Uses new rather than make_shared because the constructor is private.
    std::shared_ptr<ZEDEAnalyticsTransmissionTarget> target(
        new ZEDEAnalyticsTransmissionTarget(token, parentTarget, channelGroup, service));
    // Made only once the shared_ptr exists, because the configurator is given the target itself.
    target->propertyConfigurator_ = std::make_shared<ZEDEPropertyConfigurator>(target);
    {
        const auto lock = target->lockService();
        // Made under a disabled parent: disabled for good, also after restarts.
        if (!target->isImmediateParent()) {
            target->storeEnabled(false);
        }
    }
    // Registered after the lock is released; without a channel group the target receives no log
    // callbacks.
    if (channelGroup) {
        channelGroup->addDelegate(target->propertyConfigurator_);
        channelGroup->addDelegate(target);
    }
    return target;
}

// Example: service key "AnalyticsIsEnabled" and target key K give "AnalyticsIsEnabled/K"; a
// missing service or target key leaves that part empty.
ZEDEAnalyticsTransmissionTarget::ZEDEAnalyticsTransmissionTarget(
    const std::string& token, const std::shared_ptr<ZEDEAnalyticsTransmissionTarget>& parentTarget,
    std::shared_ptr<ZEDEChannelGroupProtocol> channelGroup,
    const std::shared_ptr<ZEDEAnalyticsTargetService>& service)
    : transmissionTargetToken_(token),
      parentTarget_(parentTarget),
      channelGroup_(std::move(channelGroup)),
      service_(service),
      isEnabledKey_((service ? service->serviceEnabledStateKey() : std::string()) + "/" +
                    ZEDEUtility::targetKeyFromTargetToken(token).value_or(std::string())) {}

ZEDEAnalyticsTransmissionTarget::ServiceLock ZEDEAnalyticsTransmissionTarget::lockService() const {
    auto service = service_.lock();
    // Falls back to the target's own mutex once the service is gone; the returned service pointer
    // keeps the service, and so its mutex, alive while locked.
    auto& mutex = service ? service->serviceMutex() : orphanMutex_;
    return {std::move(service), std::unique_lock(mutex)};
}

void ZEDEAnalyticsTransmissionTarget::trackEvent(const std::string& name,
                                                 const std::optional<ZEDEStringDictionary>& properties,
                                                 std::uint64_t flags) {
    std::shared_ptr<ZEDEEventProperties> typed;
    // No dictionary leaves typed null, which the next overload treats as no call properties.
    if (properties) {
        typed = std::make_shared<ZEDEEventProperties>();
        for (const auto& [key, value] : *properties) {
            typed->setString(value, key);
        }
    }
    trackEvent(name, std::shared_ptr<const ZEDEEventProperties>(typed), flags);
}

void ZEDEAnalyticsTransmissionTarget::trackEvent(const std::string& name,
                                                 const std::shared_ptr<const ZEDEEventProperties>& properties,
                                                 std::uint64_t flags) {
    auto merged = std::make_shared<ZEDEEventProperties>();
    // Starts at this target and climbs through its parents, so the nearest target's configurator
    // merges into merged first.
    for (auto target = shared_from_this(); target; target = target->parentTarget()) {
        target->propertyConfigurator_->mergeTypedPropertiesWith(*merged);
    }
    if (properties) {
        // The call's properties merge last, so they replace any default with the same key.
        merged->mergeEventProperties(*properties);
    } else if (merged->isEmpty()) {
        // No call properties and no defaults send null rather than an empty container.
        merged.reset();
    }
    // With the service gone, the event is dropped.
    if (const auto service = service_.lock()) {
        service->trackEventForTransmissionTarget(name, std::move(merged), shared_from_this(), flags);
    }
}

std::shared_ptr<ZEDEAnalyticsTransmissionTarget> ZEDEAnalyticsTransmissionTarget::transmissionTargetForToken(
    const std::string& token) {
    const auto lock = lockService();
    // operator[] inserts an empty slot first; the service lock keeps two callers from both filling
    // it.
    auto& child = childTransmissionTargets_[token];
    if (!child) {
        child = create(token, shared_from_this(), channelGroup_, service_.lock());
    }
    return child;
}

bool ZEDEAnalyticsTransmissionTarget::isEnabled() const {
    const auto lock = lockService();
    const auto stored = ZEDEZedEzedidUserDefaults::shared().objectForKey(isEnabledKey_);
    // A missing value, or one that is not a bool, counts as enabled.
    const auto* flag = stored ? stored->get<bool>() : nullptr;
    return flag ? *flag : true;
}

void ZEDEAnalyticsTransmissionTarget::storeEnabled(bool isEnabled) {
    // Callers hold the service lock; create() and setEnabled() both take it before calling.
    ZEDEZedEzedidUserDefaults::shared().setObject(platform::PlistValue(isEnabled), isEnabledKey_);
}

void ZEDEAnalyticsTransmissionTarget::setEnabled(bool enabled) {
    const auto lock = lockService();
    // When the state is already equal nothing is stored, but the children are still visited.
    if (enabled != isEnabled()) {
        // Example: with the parent disabled, enabling a child logs a warning and returns before
        // any grandchild is visited.
        if (enabled && !isImmediateParent()) {
            ZEDELogWarning(kZEDEAnalyticsLogTag, [] {
                return std::string(
                    "Can't enable; parent transmission target and/or Analytics service is disabled.");
            });
            return;
        }
        storeEnabled(enabled);
        // Enabling also resumes this token's logs; disabling only stores the flag.
        if (enabled) {
            resume();
        }
    }
    // Recurses under the same recursive lock, so a change reaches every descendant that is not
    // refused on the way.
    for (const auto& [token, child] : childTransmissionTargets_) {
        child->setEnabled(enabled);
    }
}

bool ZEDEAnalyticsTransmissionTarget::isImmediateParent() const {
    // Only the direct parent's stored flag is read, not those of higher ancestors.
    if (const auto parent = parentTarget()) {
        return parent->isEnabled();
    }
    const auto service = service_.lock();
    // A top-level target whose service is gone counts as having a disabled parent.
    return service && service->isAnalyticsEnabled();
}

void ZEDEAnalyticsTransmissionTarget::pause() {
    forwardWhileEnabled(&ZEDEAnalyticsTargetService::pauseTargetToken);
}

void ZEDEAnalyticsTransmissionTarget::resume() {
    forwardWhileEnabled(&ZEDEAnalyticsTargetService::resumeTargetToken);
}

void ZEDEAnalyticsTransmissionTarget::forwardWhileEnabled(
    void (ZEDEAnalyticsTargetService::*call)(const std::string& token)) {
    const auto lock = lockService();
    // Checked and forwarded under the service lock, so setEnabled() cannot change the state
    // between the check and the call.
    if (!isEnabled()) {
        ZEDELogError(kZEDEAnalyticsLogTag,
                     [] { return std::string("This transmission target is disabled."); });
    } else if (const auto service = service_.lock()) {
        (*service.*call)(transmissionTargetToken_);
    }
}

void ZEDEAnalyticsTransmissionTarget::addAuthenticationProvider(
    std::shared_ptr<ZEDEAnalyticsAuthenticationProvider> provider) {
    if (!provider) {
        ZEDELogError(kZEDEAnalyticsLogTag,
                     [] { return std::string("Authentication provider may not be null."); });
        return;
    }
    // Installed before its first request, so logs prepared in the meantime already find the
    // provider.
    setAuthenticationProvider(provider);
    provider->acquireTokenAsync();
}

std::shared_ptr<ZEDEAnalyticsAuthenticationProvider>
ZEDEAnalyticsTransmissionTarget::authenticationProvider() {
    auto& shared = sharedProvider();
    std::lock_guard lock(shared.mutex);
    return shared.provider;
}

void ZEDEAnalyticsTransmissionTarget::setAuthenticationProvider(
    std::shared_ptr<ZEDEAnalyticsAuthenticationProvider> provider) {
    auto& shared = sharedProvider();
    std::lock_guard lock(shared.mutex);
    shared.provider = std::move(provider);
}

void ZEDEAnalyticsTransmissionTarget::channelPrepareLog(ZEDEChannelProtocol& /*channel*/,
                                                        const std::shared_ptr<ZEDEAbstractLog>& log) {
    // Only Common Schema logs carry the extensions; other logs pass untouched.
    auto* csLog = dynamic_cast<ZEDECommonSchemaLog*>(log.get());
    if (!csLog) {
        return;
    }
    const auto tokens = log->transmissionTargetTokens();
    // Each target delegate handles only logs carrying its own token, and nothing while it is
    // disabled.
    if (!tokens || !tokens->contains(transmissionTargetToken_) || !isEnabled()) {
        return;
    }
    const auto provider = authenticationProvider();
    if (!provider) {
        return;
    }
    // A provider made without a ticket key has no hash to attach; the log
    // still goes, without ticket keys.
    if (const auto& hash = provider->ticketKeyHash()) {
        // Missing extension objects are created on demand; ticketKeys is replaced by a one-element
        // list, not appended to.
        if (!csLog->ext) {
            csLog->ext = std::make_shared<ZEDECSExtensions>();
        }
        if (!csLog->ext->protocolExt) {
            csLog->ext->protocolExt = std::make_shared<ZEDEProtocolExtension>();
        }
        csLog->ext->protocolExt->ticketKeys = std::vector<std::string>{*hash};
    }
    // Runs for every matching log, with or without a hash, so a ticket near expiry is renewed as
    // logs flow.
    provider->checkTokenExpiry();
}

}  // namespace zedezedid
