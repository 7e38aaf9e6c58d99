#include "Platform/Foundation/HttpSocketWatch.h"

#include <curl/curl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>

namespace platform::Http {
namespace {

unsigned epollEventsFor(int what) {
    unsigned events = 0;
    if (what == CURL_POLL_IN || what == CURL_POLL_INOUT) {
        events |= EPOLLIN;
    }
    if (what == CURL_POLL_OUT || what == CURL_POLL_INOUT) {
        events |= EPOLLOUT;
    }
    return events;
}

// poll and epoll share the bit values of these events.
int selectBitsFor(unsigned events) {
    int bits = 0;
    if (events & (EPOLLIN | EPOLLHUP | EPOLLRDHUP)) {
        bits |= CURL_CSELECT_IN;
    }
    if (events & EPOLLOUT) {
        bits |= CURL_CSELECT_OUT;
    }
    if (events & EPOLLERR) {
        bits |= CURL_CSELECT_ERR;
    }
    return bits;
}

}  // namespace

SocketWatch::SocketWatch()
    : epoll_(epoll_create1(EPOLL_CLOEXEC)), wakeEvent_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = wakeEvent_;
    epoll_ctl(epoll_, EPOLL_CTL_ADD, wakeEvent_, &event);
}

SocketWatch::~SocketWatch() {
    if (wakeEvent_ >= 0) {
        close(wakeEvent_);
    }
    if (epoll_ >= 0) {
        close(epoll_);
    }
}

void SocketWatch::want(int fd, int what) {
    Interest& interest = sockets_[fd];
    if (what == CURL_POLL_REMOVE) {
        // curl may close the socket now and open another under the same
        // number; the next apply starts that one afresh.
        interest.stale = interest.stale || interest.registered != 0;
    }
    interest.wanted = epollEventsFor(what);
}

SocketWatch::Ready SocketWatch::readyNow() const {
    std::vector<pollfd> polled;
    for (const auto& [fd, interest] : sockets_) {
        if (interest.wanted != 0) {
            polled.push_back({fd, static_cast<short>(interest.wanted), 0});
        }
    }
    Ready ready;
    if (polled.empty() || poll(polled.data(), polled.size(), 0) <= 0) {
        return ready;
    }
    for (const pollfd& socket : polled) {
        if (socket.revents != 0) {
            ready.emplace_back(socket.fd, selectBitsFor(static_cast<unsigned>(socket.revents)));
        }
    }
    return ready;
}

void SocketWatch::apply() {
    for (auto it = sockets_.begin(); it != sockets_.end();) {
        const int fd = it->first;
        Interest& interest = it->second;
        if (interest.stale) {
            // Fails harmlessly when the socket was closed, which took it out of the set.
            epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
            interest.registered = 0;
            interest.stale = false;
        }
        if (interest.wanted == 0) {
            if (interest.registered != 0) {
                epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
            }
            it = sockets_.erase(it);
            continue;
        }
        if (interest.wanted != interest.registered) {
            epoll_event event{};
            event.events = interest.wanted;
            event.data.fd = fd;
            const int operation = interest.registered != 0 ? EPOLL_CTL_MOD : EPOLL_CTL_ADD;
            if (epoll_ctl(epoll_, operation, fd, &event) != 0) {
                // The set knew better: the socket left it on closing, or is still in it.
                epoll_ctl(epoll_, operation == EPOLL_CTL_MOD ? EPOLL_CTL_ADD : EPOLL_CTL_MOD, fd, &event);
            }
            interest.registered = interest.wanted;
        }
        ++it;
    }
}

SocketWatch::Ready SocketWatch::wait(int milliseconds) {
    std::array<epoll_event, 32> events{};
    if (epoll_ < 0) {
        // Without a set (no descriptors left) the session only keeps time, so
        // its transfers end by timing out instead of hanging.
        poll(nullptr, 0, milliseconds);
        return {};
    }
    const int count = epoll_wait(epoll_, events.data(), static_cast<int>(events.size()), milliseconds);
    Ready ready;
    for (int i = 0; i < count; ++i) {
        const int fd = events[i].data.fd;
        if (fd == wakeEvent_) {
            std::uint64_t wakes = 0;
            while (read(wakeEvent_, &wakes, sizeof wakes) > 0) {
            }
            continue;
        }
        ready.emplace_back(fd, selectBitsFor(events[i].events));
    }
    return ready;
}

void SocketWatch::wake() {
    const std::uint64_t one = 1;
    while (write(wakeEvent_, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

}  // namespace platform::Http
