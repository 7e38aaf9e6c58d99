#pragma once

#include <string>

namespace support {

// A port on 127.0.0.1 that refuses every connection for as long as this
// object lives. The socket is bound but never listens, so the kernel answers
// a connection with a reset, and no other test running alongside can take the
// port in between, as it could one that was freed.
class ClosedPort {
public:
    // Throws std::runtime_error when no socket can be bound.
    ClosedPort();
    ~ClosedPort();
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:<port>" followed by `path`.
    std::string url(const std::string& path = "/") const;

private:
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace support
