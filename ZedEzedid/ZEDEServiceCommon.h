#pragma once

#include <functional>
#include <memory>
#include <string>

namespace zedezedid {

class ZEDEServiceAbstract;

// What the service registry knows of a service class: its names, its shared
// instance and its class-level switch. A service class hands out one of these
// (ZEDEService<Derived>::serviceClass()); the registry answers a null pointer,
// or one with an operation missing, with "Provided value is nil or invalid.".
struct ZEDEServiceCommon {
    // The class name, "ZEDEAnalytics", as start-up messages name services.
    std::string className;
    // The name the start-service log and "ZED_EZEDID_DISABLE" use, "Analytics".
    std::string serviceName;
    // The service's one instance, made on first use.
    std::function<std::shared_ptr<ZEDEServiceAbstract>()> sharedInstance;
    // The class operations: guarded by the service's start and the client's
    // own switch.
    std::function<bool()> isEnabled;
    std::function<void(bool)> setEnabled;

    bool isValid() const { return sharedInstance && isEnabled && setEnabled; }
};

}  // namespace zedezedid
