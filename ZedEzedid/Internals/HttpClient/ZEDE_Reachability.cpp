/*
 * Wraps a platform monitor, turning its change callbacks into notifications posted on the main
 * thread and reducing its status to flags and a reachable or not-reachable status. The factories
 * return null when the platform makes no monitor. Starting and stopping are both handed to the
 * main thread. Every block and callback holds the wrapper only weakly, so it never keeps the
 * wrapper alive.
 */
#include "ZedEzedid/Internals/HttpClient/ZEDE_Reachability.h"

#include <netinet/in.h>

#include "Platform/Foundation/NotificationCenter.h"
#include "ZedEzedid/Internals/Util/ZEDEDispatcherUtil.h"

namespace zedezedid {
namespace {

void postChange(const ZEDE_Reachability* reachability) {
    platform::NotificationCenter::defaultCenter().post(kZEDENetworkReachabilityChangedNotification,
                                                       reachability);
}

// A null monitor gives a null wrapper, so factory results must be checked.
std::shared_ptr<ZEDE_Reachability> over(std::shared_ptr<platform::Reachability> monitor) {
    return monitor ? std::make_shared<ZEDE_Reachability>(std::move(monitor)) : nullptr;
}

}  // namespace

ZEDE_Reachability::ZEDE_Reachability(std::shared_ptr<platform::Reachability> monitor)
    : monitor_(std::move(monitor)) {}

// Stops the monitor on the destroying thread, not through the main thread as stopNotifier does.
ZEDE_Reachability::~ZEDE_Reachability() {
    if (monitor_) {
        monitor_->stop();
    }
}

std::shared_ptr<ZEDE_Reachability> ZEDE_Reachability::reachabilityWithHostName(const std::string& hostName) {
    return over(platform::NetlinkReachability::forHost(hostName));
}

std::shared_ptr<ZEDE_Reachability> ZEDE_Reachability::reachabilityWithAddress(const sockaddr* address) {
    return over(platform::NetlinkReachability::forAddress(address));
}

std::shared_ptr<ZEDE_Reachability> ZEDE_Reachability::reachabilityForInternetConnection() {
    sockaddr_in zero{};
    zero.sin_family = AF_INET;
    return reachabilityWithAddress(reinterpret_cast<const sockaddr*>(&zero));
}

bool ZEDE_Reachability::startNotifier() {
    if (!monitor_) {
        return false;
    }
    // If the wrapper is destroyed before the main-thread block runs, the lock fails and nothing
    // starts.
    const std::weak_ptr<ZEDE_Reachability> weak = weak_from_this();
    ZEDEDispatcherUtil::performBlockOnMainThread([weak] {
        const auto self = weak.lock();
        if (!self) {
            return;
        }
        // The raw address is the notification object; it is posted only if the wrapper was still
        // alive at the check.
        const ZEDE_Reachability* address = self.get();
        const bool watching = self->monitor_->start([weak, address] {
            ZEDEDispatcherUtil::performBlockOnMainThread([weak, address] {
                if (weak.lock()) {
                    postChange(address);
                }
            });
        });
        // A monitor that fails to start posts nothing, even though startNotifier has already
        // returned true.
        if (watching) {
            postChange(address);
        }
    });
    return true;
}

void ZEDE_Reachability::stopNotifier() {
    if (!monitor_) {
        return;
    }
    // Captures the monitor itself, so the stop still runs if the wrapper is gone by then.
    ZEDEDispatcherUtil::performBlockOnMainThread([monitor = monitor_] { monitor->stop(); });
}

std::uint32_t ZEDE_Reachability::currentFlags() {
    // No monitor, or any status but notReachable, counts as reachable.
    return monitor_ && monitor_->status() == platform::Reachability::Status::notReachable ? 0
                                                                                          : kReachableFlag;
}

ZEDENetworkStatus ZEDE_Reachability::currentReachabilityStatus() {
    return networkStatusForFlags(currentFlags());
}

// Example: 6 (reachable and connection required) is NotReachable, 14 (adds on-traffic) is
// Reachable, and 30 (adds intervention) is NotReachable.
ZEDENetworkStatus ZEDE_Reachability::networkStatusForFlags(std::uint32_t flags) {
    if (!(flags & kReachableFlag)) {
        return ZEDENetworkStatus::NotReachable;
    }
    if (!(flags & kConnectionRequiredFlag)) {
        return ZEDENetworkStatus::Reachable;
    }
    if ((flags & (kConnectionOnTrafficFlag | kConnectionOnDemandFlag)) &&
        !(flags & kInterventionRequiredFlag)) {
        return ZEDENetworkStatus::Reachable;
    }
    return ZEDENetworkStatus::NotReachable;
}

// currentFlags sets only the reachable bit, so this is always false.
bool ZEDE_Reachability::connectionRequired() {
    return (currentFlags() & kConnectionRequiredFlag) != 0;
}

}  // namespace zedezedid
