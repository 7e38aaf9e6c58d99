#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "ZedEzedid/ZEDEServiceAbstract.h"
#include "ZedEzedid/ZEDEServiceCommon.h"

namespace zedezedid {

// The class side of a service. A service derives as
//
//     class ZEDEAnalytics : public ZEDEService<ZEDEAnalytics> {
//     public:
//         static constexpr const char kServiceName[] = "Analytics";
//         static constexpr const char kGroupId[] = "Analytics";
//         static constexpr const char kLogTag[] = "ZedEzedidAnalytics";
//         ...
//     };
//
// and gets its shared instance, the descriptor the client starts it by, and
// the class operations the application calls (isServiceEnabled,
// setServiceEnabled: named apart from the instance's isEnabled/setEnabled,
// which change the flag without the guards). The class name is "ZEDE"
// followed by kServiceName. Derived needs a public default constructor.
template <typename Derived>
class ZEDEService : public ZEDEServiceAbstract {
public:
    static std::string className() { return std::string("ZEDE") + Derived::kServiceName; }
    static std::string logTag() { return Derived::kLogTag; }

    // Made on first use, once per process (or after resetSharedInstance).
    static std::shared_ptr<Derived> sharedInstance() {
        std::lock_guard lock(instanceMutex_);
        if (!instance()) {
            instance() = std::make_shared<Derived>();
        }
        return instance();
    }
    // Drops the shared instance, so the next use makes a new one (a new
    // launch in tests).
    static void resetSharedInstance() {
        std::lock_guard lock(instanceMutex_);
        instance().reset();
    }

    // The descriptor to hand to ZEDEZedEzedid's start operations.
    static const ZEDEServiceCommon* serviceClass() {
        static const ZEDEServiceCommon common{
            className(),
            Derived::kServiceName,
            [] { return std::static_pointer_cast<ZEDEServiceAbstract>(sharedInstance()); },
            [] { return isServiceEnabled(); },
            [](bool isEnabled) { setServiceEnabled(isEnabled); },
        };
        return &common;
    }

    // True only once the client is configured and the service started, and
    // while its flag is on.
    static bool isServiceEnabled() { return sharedInstance()->guardedIsEnabled(); }
    // Ignored, with an Error line, before the service is started or while
    // the whole client is disabled.
    static void setServiceEnabled(bool isEnabled) { sharedInstance()->guardedSetEnabled(isEnabled); }

    std::string serviceName() const override { return Derived::kServiceName; }

protected:
    ZEDEService() : ZEDEServiceAbstract(Derived::kGroupId) {}

private:
    // Never destroyed: a service lives until the process ends, and work
    // still queued at exit must not find it gone.
    static std::shared_ptr<Derived>& instance() {
        static auto* shared = new std::shared_ptr<Derived>;
        return *shared;
    }
    static inline std::mutex instanceMutex_;
};

}  // namespace zedezedid
