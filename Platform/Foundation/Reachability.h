#pragma once

#include <sys/socket.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace platform {

// Watches whether the network can reach a destination.
class Reachability {
public:
    enum class Status { notReachable, reachable, unknown };

    virtual ~Reachability() = default;
    // Asks the system now. Callers treat unknown (no answer) as reachable.
    virtual Status status() = 0;
    // Calls `onChange` on a thread of the monitor's after every change of the
    // system's links or routes, until stop(). False when it cannot watch.
    virtual bool start(std::function<void()> onChange) = 0;
    // Once this returns `onChange` is not called again.
    virtual void stop() = 0;
};

// The rtnetlink monitor of the system's routing tables.
// - Internet (the address 0.0.0.0): reachable when a default route runs over
//   a link that is up and is not the loopback.
// - An address: reachable when the kernel finds a route to it.
// - A host name: its first address, resolved at every question; unknown when
//   it does not resolve.
class NetlinkReachability final : public Reachability {
public:
    static std::shared_ptr<NetlinkReachability> forInternet();
    // Nothing for a family other than IPv4 and IPv6.
    static std::shared_ptr<NetlinkReachability> forAddress(const sockaddr* address);
    static std::shared_ptr<NetlinkReachability> forHost(const std::string& host);

    ~NetlinkReachability() override;

    Status status() override;
    bool start(std::function<void()> onChange) override;
    void stop() override;

private:
    struct Destination {
        std::string host;
        sockaddr_storage address{};
        bool internet = false;
    };
    explicit NetlinkReachability(Destination destination) : destination_(std::move(destination)) {}

    const Destination destination_;
    std::mutex mutex_;
    std::thread thread_;
    int stopPipe_[2] = {-1, -1};
};

}  // namespace platform
