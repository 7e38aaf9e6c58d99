/*
 * Answers whether the internet, an address or a named host can be reached by asking the kernel's
 * routing tables over netlink, and watches those tables for changes on a thread of its own.
 * RouteSocket sends one request and walks the replies. internetStatus combines a link dump with
 * the default routes, addressStatus asks for the route to one address, and status picks between
 * them by destination, resolving a host name first. start opens a socket subscribed to link, route
 * and address groups plus a stop pipe; stop writes to the pipe and joins the thread, and the
 * destructor calls stop.
 */
#include "Platform/Foundation/Reachability.h"

#include <fcntl.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <vector>

#include "Platform/Foundation/ThreadStartHook.h"

namespace platform {
namespace {

// A netlink route socket, closed with the object.
class RouteSocket {
public:
    // Nonzero groups subscribe the socket to those kernel notifications; with 0 it only gets
    // answers to its own requests. Any failure leaves fd_ at -1, which ask and start both check.
    explicit RouteSocket(unsigned groups = 0) {
        fd_ = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
        if (fd_ < 0) {
            return;
        }
        sockaddr_nl local{};
        local.nl_family = AF_NETLINK;
        local.nl_groups = groups;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~RouteSocket() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    RouteSocket(const RouteSocket&) = delete;
    RouteSocket& operator=(const RouteSocket&) = delete;

    int fd() const { return fd_; }

    // Sends one request and hands every answered message to `onMessage` until
    // the answer ends. Answers the kernel's error (0 for none), or -1 when the
    // socket failed.
    template <typename OnMessage>
    int ask(const void* request, std::size_t length, OnMessage&& onMessage) {
        if (fd_ < 0 || ::send(fd_, request, length, 0) < 0) {
            return -1;
        }
        std::vector<char> buffer(32768);
        // A dump may span several datagrams, each holding several messages flagged NLM_F_MULTI,
        // and ends with NLMSG_DONE.
        for (;;) {
            pollfd wait{fd_, POLLIN, 0};
            // The kernel answers at once; a second of silence means no answer.
            if (::poll(&wait, 1, 1000) <= 0) {
                return -1;
            }
            const ssize_t received = ::recv(fd_, buffer.data(), buffer.size(), 0);
            if (received <= 0) {
                return -1;
            }
            auto remaining = static_cast<int>(received);
            // NLMSG_OK and NLMSG_NEXT count down `remaining`, so the walk stops at the end of this
            // datagram's bytes.
            for (auto* header = reinterpret_cast<nlmsghdr*>(buffer.data()); NLMSG_OK(header, remaining);
                 header = NLMSG_NEXT(header, remaining)) {
                if (header->nlmsg_type == NLMSG_DONE) {
                    return 0;
                }
                if (header->nlmsg_type == NLMSG_ERROR) {
                    const auto* error = static_cast<const nlmsgerr*>(NLMSG_DATA(header));
                    // The kernel stores a negated errno, so this answers it positive (ENETUNREACH,
                    // say), as addressStatus compares it; an error of 0 is a plain acknowledgement
                    // and reads as success.
                    return -error->error;
                }
                onMessage(header);
                // An answer without the multi flag is complete in one message, as for the
                // single-route lookup in addressStatus.
                if (!(header->nlmsg_flags & NLM_F_MULTI)) {
                    return 0;
                }
            }
        }
    }

private:
    int fd_ = -1;
};

// A request header followed by the body of either a link or a route dump; the union is as large as
// the bigger body.
struct DumpRequest {
    nlmsghdr header;
    union {
        ifinfomsg link;
        rtmsg route;
    };
};

template <typename Body>
DumpRequest dumpRequest(std::uint16_t type, unsigned char family) {
    DumpRequest request{};
    // The length covers only Body, so a link dump sends sizeof(ifinfomsg) bytes of the union.
    request.header.nlmsg_len = NLMSG_LENGTH(sizeof(Body));
    request.header.nlmsg_type = type;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = 1;
    // Setting rtm_family also sets ifi_family for a link dump, since both are the first byte of
    // their structures.
    request.route.rtm_family = family;
    return request;
}

// Interface index → whether the link is up and not the loopback.
std::optional<std::map<int, bool>> usableLinks(RouteSocket& socket) {
    std::map<int, bool> links;
    const auto request = dumpRequest<ifinfomsg>(RTM_GETLINK, AF_UNSPEC);
    const int error = socket.ask(&request, request.header.nlmsg_len, [&](const nlmsghdr* header) {
        if (header->nlmsg_type == RTM_NEWLINK) {
            const auto* link = static_cast<const ifinfomsg*>(NLMSG_DATA(header));
            // Loopback counts as unusable, so a default route only through lo does not make the
            // internet reachable.
            links[link->ifi_index] = (link->ifi_flags & IFF_UP) && !(link->ifi_flags & IFF_LOOPBACK);
        }
    });
    if (error != 0) {
        return std::nullopt;
    }
    return links;
}

// Both dumps reuse one socket in turn, which works because ask reads each answer to its end.
// Unknown when either dump fails.
Reachability::Status internetStatus() {
    RouteSocket socket;
    const auto links = usableLinks(socket);
    if (!links) {
        return Reachability::Status::unknown;
    }
    bool reachable = false;
    const auto request = dumpRequest<rtmsg>(RTM_GETROUTE, AF_UNSPEC);
    const int error = socket.ask(&request, request.header.nlmsg_len, [&](const nlmsghdr* header) {
        if (header->nlmsg_type != RTM_NEWROUTE) {
            return;
        }
        const auto* route = static_cast<const rtmsg*>(NLMSG_DATA(header));
        // A destination length of 0 keeps only default routes; routes in other tables or of other
        // types are ignored.
        if (route->rtm_dst_len != 0 || route->rtm_type != RTN_UNICAST || route->rtm_table != RT_TABLE_MAIN) {
            return;
        }
        int length = static_cast<int>(RTM_PAYLOAD(header));
        for (auto* attribute = RTM_RTA(route); RTA_OK(attribute, length);
             attribute = RTA_NEXT(attribute, length)) {
            // A route names its device either directly with RTA_OIF or, for a multipath route, in
            // each next hop; an index absent from the link dump counts as unusable.
            if (attribute->rta_type == RTA_OIF) {
                const int index = *static_cast<const int*>(RTA_DATA(attribute));
                const auto link = links->find(index);
                reachable = reachable || (link != links->end() && link->second);
            } else if (attribute->rta_type == RTA_MULTIPATH) {
                auto* hop = static_cast<rtnexthop*>(RTA_DATA(attribute));
                auto hops = static_cast<int>(RTA_PAYLOAD(attribute));
                while (RTNH_OK(hop, hops)) {
                    const auto link = links->find(hop->rtnh_ifindex);
                    reachable = reachable || (link != links->end() && link->second);
                    // RTNH_OK checks the hop against `hops`, so the remaining length shrinks by
                    // each hop's aligned size before stepping.
                    hops -= RTNH_ALIGN(hop->rtnh_len);
                    hop = RTNH_NEXT(hop);
                }
            }
        }
    });
    if (error != 0) {
        return Reachability::Status::unknown;
    }
    return reachable ? Reachability::Status::reachable : Reachability::Status::notReachable;
}

// Asks for the route the kernel would use to this exact address: the prefix length is 32 for IPv4
// and 128 otherwise. Any family other than AF_INET is read as IPv6.
Reachability::Status addressStatus(const sockaddr_storage& address) {
    struct {
        nlmsghdr header;
        rtmsg route;
        // Room for one RTA_DST attribute: its header plus at most 16 address bytes fit within 64.
        char attributes[64];
    } request{};
    const void* bytes = nullptr;
    std::size_t size = 0;
    if (address.ss_family == AF_INET) {
        bytes = &reinterpret_cast<const sockaddr_in&>(address).sin_addr;
        size = 4;
    } else {
        bytes = &reinterpret_cast<const sockaddr_in6&>(address).sin6_addr;
        size = 16;
    }
    request.header.nlmsg_len = NLMSG_LENGTH(sizeof(rtmsg));
    request.header.nlmsg_type = RTM_GETROUTE;
    request.header.nlmsg_flags = NLM_F_REQUEST;
    request.header.nlmsg_seq = 1;
    request.route.rtm_family = static_cast<unsigned char>(address.ss_family);
    request.route.rtm_dst_len = static_cast<unsigned char>(size * 8);
    // The attribute starts right after the aligned route body, and the message length then grows
    // to include it.
    auto* attribute =
        reinterpret_cast<rtattr*>(reinterpret_cast<char*>(&request) + NLMSG_ALIGN(request.header.nlmsg_len));
    attribute->rta_type = RTA_DST;
    attribute->rta_len = static_cast<unsigned short>(RTA_LENGTH(size));
    std::memcpy(RTA_DATA(attribute), bytes, size);
    request.header.nlmsg_len = NLMSG_ALIGN(request.header.nlmsg_len) + RTA_ALIGN(attribute->rta_len);

    RouteSocket socket;
    std::optional<unsigned char> type;
    const int error = socket.ask(&request, request.header.nlmsg_len, [&](const nlmsghdr* header) {
        if (header->nlmsg_type == RTM_NEWROUTE) {
            type = static_cast<const rtmsg*>(NLMSG_DATA(header))->rtm_type;
        }
    });
    // The kernel refuses a lookup that has no route with one of these, which means not reachable
    // rather than unknown.
    if (error == ENETUNREACH || error == EHOSTUNREACH) {
        return Reachability::Status::notReachable;
    }
    if (error != 0 || !type) {
        return Reachability::Status::unknown;
    }
    // Other route types, such as blackhole, unreachable or prohibit, mean the address cannot be
    // reached.
    return *type == RTN_UNICAST || *type == RTN_LOCAL ? Reachability::Status::reachable
                                                      : Reachability::Status::notReachable;
}

// Only the IPv4 wildcard counts; an IPv6 address is always looked up as an ordinary address.
bool isAnyAddress(const sockaddr_storage& address) {
    return address.ss_family == AF_INET &&
           reinterpret_cast<const sockaddr_in&>(address).sin_addr.s_addr == htonl(INADDR_ANY);
}

}  // namespace

std::shared_ptr<NetlinkReachability> NetlinkReachability::forInternet() {
    Destination destination;
    destination.internet = true;
    return std::shared_ptr<NetlinkReachability>(new NetlinkReachability(std::move(destination)));
}

std::shared_ptr<NetlinkReachability> NetlinkReachability::forAddress(const sockaddr* address) {
    if (!address || (address->sa_family != AF_INET && address->sa_family != AF_INET6)) {
        return nullptr;
    }
    Destination destination;
    // Copies just the family's own structure, so a short sockaddr_in is never read past its end.
    std::memcpy(&destination.address, address,
                address->sa_family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6));
    destination.internet = isAnyAddress(destination.address);
    return std::shared_ptr<NetlinkReachability>(new NetlinkReachability(std::move(destination)));
}

std::shared_ptr<NetlinkReachability> NetlinkReachability::forHost(const std::string& host) {
    Destination destination;
    destination.host = host;
    return std::shared_ptr<NetlinkReachability>(new NetlinkReachability(std::move(destination)));
}

NetlinkReachability::~NetlinkReachability() {
    stop();
}

// Asks the kernel afresh on every call with a new socket; nothing is cached between calls.
Reachability::Status NetlinkReachability::status() {
    if (destination_.internet) {
        return internetStatus();
    }
    if (destination_.host.empty()) {
        return addressStatus(destination_.address);
    }
    // Only the first address getaddrinfo returns is checked; a failed lookup gives unknown rather
    // than not reachable, and the call blocks for as long as resolution takes.
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(destination_.host.c_str(), nullptr, &hints, &found) != 0 || !found) {
        return Status::unknown;
    }
    sockaddr_storage address{};
    std::memcpy(&address, found->ai_addr, found->ai_addrlen);
    ::freeaddrinfo(found);
    return addressStatus(address);
}

// A second start while the thread runs keeps the first callback and answers true. onChange runs on
// the watcher thread, not the caller's.
bool NetlinkReachability::start(std::function<void()> onChange) {
    std::lock_guard lock(mutex_);
    if (thread_.joinable()) {
        return true;
    }
    // Shared with the thread so the socket stays open until the thread ends; when start fails it
    // closes here.
    auto socket = std::make_shared<RouteSocket>(RTMGRP_LINK | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE |
                                                RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR);
    if (socket->fd() < 0 || ::pipe2(stopPipe_, O_CLOEXEC) != 0) {
        return false;
    }
    const int stopFd = stopPipe_[0];
    // The thread captures only the read end; stop closes both ends only after join, so the thread
    // never polls a closed descriptor.
    thread_ = std::thread([socket, stopFd, onChange = std::move(onChange)] {
        runThreadStartHook();
        std::vector<char> buffer(32768);
        for (;;) {
            pollfd waits[2] = {{socket->fd(), POLLIN, 0}, {stopFd, POLLIN, 0}};
            // Waits without a timeout on the route socket and the stop pipe; a poll error other
            // than EINTR ends the thread without telling anyone.
            if (::poll(waits, 2, -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return;
            }
            if (waits[1].revents) {
                return;
            }
            // One call per burst of messages: a change touches several tables.
            if (::recv(socket->fd(), buffer.data(), buffer.size(), MSG_DONTWAIT) > 0 || errno == ENOBUFS) {
                while (::recv(socket->fd(), buffer.data(), buffer.size(), MSG_DONTWAIT) > 0) {
                }
                onChange();
            }
        }
    });
    return true;
}

// Holds the mutex across the join, so start or stop on other threads wait until the watcher has
// ended; onChange must not call stop, which would join its own thread.
void NetlinkReachability::stop() {
    std::lock_guard lock(mutex_);
    if (!thread_.joinable()) {
        return;
    }
    const char byte = 0;
    // The pipe is empty and ours: the byte always fits.
    [[maybe_unused]] const auto written = ::write(stopPipe_[1], &byte, 1);
    thread_.join();
    ::close(stopPipe_[0]);
    ::close(stopPipe_[1]);
    // Reset so that a later start makes a fresh pipe.
    stopPipe_[0] = stopPipe_[1] = -1;
}

}  // namespace platform
