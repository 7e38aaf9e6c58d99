/*
 * Records, for transmission-target tests, every call a target makes, in public vectors that the
 * test reads afterwards; the enabled flag is a plain field that the test flips. No method here
 * locks the mutex; serviceMutex only hands it out.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ZedEzedidAnalytics/Model/ZEDEEventProperties.h"
#include "ZedEzedidAnalytics/TransmissionTarget/ZEDEAnalyticsTargetService.h"
#include "ZedEzedidAnalytics/TransmissionTarget/ZEDEAnalyticsTransmissionTarget.h"

namespace zedetest {

// Stands for the analytics service beneath targets: keeps every event and
// pause request a target hands it, and answers a switchable enabled state.
class RecordingTargetService : public zedezedid::ZEDEAnalyticsTargetService {
public:
    struct Event {
        std::string name;
        std::shared_ptr<zedezedid::ZEDEEventProperties> properties;
        std::shared_ptr<zedezedid::ZEDEAnalyticsTransmissionTarget> target;
        // Keeps whatever flags value the target passes; it is 0 only if nothing sets it.
        std::uint64_t flags = 0;
    };

    std::recursive_mutex& serviceMutex() override { return mutex; }
    bool isAnalyticsEnabled() override { return enabled; }
    // A fixed key; target tests expect enabled keys to begin with it, as in
    // "AnalyticsIsEnabled/child".
    std::string serviceEnabledStateKey() const override { return "AnalyticsIsEnabled"; }
    void trackEventForTransmissionTarget(
        const std::string& name, std::shared_ptr<zedezedid::ZEDEEventProperties> properties,
        const std::shared_ptr<zedezedid::ZEDEAnalyticsTransmissionTarget>& target,
        std::uint64_t flags) override {
        events.push_back({name, std::move(properties), target, flags});
    }
    void pauseTargetToken(const std::string& token) override { paused.push_back(token); }
    void resumeTargetToken(const std::string& token) override { resumed.push_back(token); }

    std::recursive_mutex mutex;
    bool enabled = true;
    std::vector<Event> events;
    std::vector<std::string> paused;
    std::vector<std::string> resumed;
};

}  // namespace zedetest
