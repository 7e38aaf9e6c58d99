#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace zedezedid {

class ZEDEAnalyticsTransmissionTarget;
class ZEDEEventProperties;

// What a transmission target needs of the analytics service that hands it
// out: the one lock that serialises tracking with target configuration, the
// service's own enabled state, and the calls that track and pause. Targets
// hold it weakly; the service owns them.
class ZEDEAnalyticsTargetService {
public:
    virtual ~ZEDEAnalyticsTargetService() = default;

    // The service's recursive lock. Target state and default properties are
    // read and changed under it.
    virtual std::recursive_mutex& serviceMutex() = 0;
    // Whether the service is started and enabled.
    virtual bool isAnalyticsEnabled() = 0;
    // The key under which the service keeps its enabled state
    // ("AnalyticsIsEnabled"); targets key theirs below it.
    virtual std::string serviceEnabledStateKey() const = 0;
    // Tracks an event for `target`, which refuses it when disabled.
    virtual void trackEventForTransmissionTarget(
        const std::string& name, std::shared_ptr<ZEDEEventProperties> properties,
        const std::shared_ptr<ZEDEAnalyticsTransmissionTarget>& target, std::uint64_t flags) = 0;
    // Holds back, or lets go, the stored logs of a target token.
    virtual void pauseTargetToken(const std::string& token) = 0;
    virtual void resumeTargetToken(const std::string& token) = 0;
};

}  // namespace zedezedid
