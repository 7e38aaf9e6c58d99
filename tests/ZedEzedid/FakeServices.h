#pragma once

#include <mutex>
#include <optional>
#include <vector>

#include "ZedEzedid/ZEDEService.h"

namespace zedetest {

// A service as the registry sees it, with a unit of its own and a record of
// the enabled states applied to it.
template <typename Derived>
class RecordingService : public zedezedid::ZEDEService<Derived> {
public:
    std::optional<zedezedid::ZEDEChannelUnitConfiguration> channelUnitConfiguration() const override {
        if (!withUnit) {
            return std::nullopt;
        }
        return zedezedid::ZEDEChannelUnitConfiguration(Derived::kGroupId);
    }
    void applyEnabledState(bool isEnabled) override {
        {
            std::lock_guard lock(mutex_);
            applied_.push_back(isEnabled);
        }
        zedezedid::ZEDEService<Derived>::applyEnabledState(isEnabled);
    }
    std::vector<bool> applied() const {
        std::lock_guard lock(mutex_);
        return applied_;
    }

    bool withUnit = true;

private:
    mutable std::mutex mutex_;
    std::vector<bool> applied_;
};

// Stand-ins named like the application's two services, with their
// priorities, so start order and the disabling variable can be checked
// without them.
class FakeCrashes : public RecordingService<FakeCrashes> {
public:
    static constexpr const char kServiceName[] = "Crashes";
    static constexpr const char kGroupId[] = "FakeCrashes";
    static constexpr const char kLogTag[] = "ZedEzedidCrashes";
    std::int64_t initializationPriority() const override { return 999; }
};

class FakeAnalytics : public RecordingService<FakeAnalytics> {
public:
    static constexpr const char kServiceName[] = "Analytics";
    static constexpr const char kGroupId[] = "FakeAnalytics";
    static constexpr const char kLogTag[] = "ZedEzedidAnalytics";
};

// A service that needs no secret.
class FakeOpenService : public RecordingService<FakeOpenService> {
public:
    static constexpr const char kServiceName[] = "OpenService";
    static constexpr const char kGroupId[] = "OpenService";
    static constexpr const char kLogTag[] = "ZedEzedidOpenService";
    bool isAppSecretRequired() const override { return false; }
};

}  // namespace zedetest
