#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "Platform/Foundation/Reachability.h"

namespace zedezedid {

enum class ZEDENetworkStatus { NotReachable = 0, Reachable = 1 };

// Posted on the main thread, with the monitor as object, when a monitor's
// state may have changed, and once when its notifier starts.
inline constexpr char kZEDENetworkReachabilityChangedNotification[] =
    "kZSNetworkReachabilityChangedNotification";

// The telemetry client's view of the network over a platform monitor.
// Construct through the factories or, for tests, over any monitor; always
// owned by a shared_ptr.
class ZEDE_Reachability : public std::enable_shared_from_this<ZEDE_Reachability> {
public:
    // The bits of a monitor's flags that matter here. On Linux only the
    // reachable bit is ever set.
    static constexpr std::uint32_t kReachableFlag = 2;
    static constexpr std::uint32_t kConnectionRequiredFlag = 4;
    static constexpr std::uint32_t kConnectionOnTrafficFlag = 8;
    static constexpr std::uint32_t kInterventionRequiredFlag = 16;
    static constexpr std::uint32_t kConnectionOnDemandFlag = 32;

    explicit ZEDE_Reachability(std::shared_ptr<platform::Reachability> monitor);
    ~ZEDE_Reachability();
    ZEDE_Reachability(const ZEDE_Reachability&) = delete;
    ZEDE_Reachability& operator=(const ZEDE_Reachability&) = delete;

    // Nothing when no monitor can be made for it.
    static std::shared_ptr<ZEDE_Reachability> reachabilityWithHostName(const std::string& hostName);
    static std::shared_ptr<ZEDE_Reachability> reachabilityWithAddress(const sockaddr* address);
    // The monitor of 0.0.0.0: any default route over a usable link.
    static std::shared_ptr<ZEDE_Reachability> reachabilityForInternetConnection();

    // Hands to the main thread, without waiting: watching the monitor, then one
    // notification with the present state. False only when called with no monitor.
    bool startNotifier();
    // Hands to the main thread: stop watching.
    void stopNotifier();

    ZEDENetworkStatus currentReachabilityStatus();
    // Reachable needs the reachable bit and either no connection-required bit,
    // or an on-traffic or on-demand bit without the intervention bit.
    static ZEDENetworkStatus networkStatusForFlags(std::uint32_t flags);
    bool connectionRequired();

private:
    // The monitor's answer as flags: nothing reachable gives 0; reachable and
    // no answer give the reachable bit.
    std::uint32_t currentFlags();

    const std::shared_ptr<platform::Reachability> monitor_;
};

}  // namespace zedezedid
