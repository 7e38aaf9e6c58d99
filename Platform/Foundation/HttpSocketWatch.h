#pragma once

#include <map>
#include <utility>
#include <vector>

namespace platform::Http {

// The sockets a curl multi handle asks to have watched, kept in one epoll set
// that a thread waits on, beside an event that wakes that thread.
//
// `want`, `readyNow` and `apply` change or read the bookkeeping and are called
// under the session's lock; `wait` and `wake` only touch the kernel's objects
// and are called without it. A change from `want` reaches the epoll set at the
// next `apply`, so a socket that another thread is busy with does not wake the
// waiting thread in between.
class SocketWatch {
public:
    // A socket and what it is ready for, as curl's CURL_CSELECT_* bits.
    using Ready = std::vector<std::pair<int, int>>;

    SocketWatch();
    ~SocketWatch();
    SocketWatch(const SocketWatch&) = delete;
    SocketWatch& operator=(const SocketWatch&) = delete;

    // What curl wants of `fd` (CURL_POLL_IN, _OUT, _INOUT or _REMOVE).
    void want(int fd, int what);
    // The wanted sockets that are ready at this moment, without waiting.
    Ready readyNow() const;
    // Brings the epoll set in line with what is wanted.
    void apply();

    // Waits at most `milliseconds` for a wanted socket or a wake; a wake
    // reports nothing.
    Ready wait(int milliseconds);
    // Ends the current or the next `wait` early.
    void wake();

private:
    struct Interest {
        unsigned wanted = 0;      // epoll events
        unsigned registered = 0;  // in the epoll set since the last apply
        bool stale = false;       // curl let go of the socket it registered
    };

    int epoll_ = -1;
    int wakeEvent_ = -1;
    std::map<int, Interest> sockets_;
};

}  // namespace platform::Http
