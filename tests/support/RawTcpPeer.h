#pragma once

#include <string>
#include <thread>

namespace support {

// A TCP peer on 127.0.0.1 that does not speak HTTP, for failures a real
// server never produces: with no reply it never reads nor answers (connections
// wait in the backlog, so a client sees only silence); with a reply it writes
// those bytes to every connection it accepts and closes it.
class RawTcpPeer {
public:
    // Throws std::runtime_error when no listening socket can be made.
    RawTcpPeer();
    explicit RawTcpPeer(std::string reply);
    ~RawTcpPeer();
    RawTcpPeer(const RawTcpPeer&) = delete;
    RawTcpPeer& operator=(const RawTcpPeer&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:<port>" followed by `path`.
    std::string url(const std::string& path = "/") const;

private:
    void listen();
    void serve();

    std::string reply_;
    int listenFd_ = -1;
    int stopPipe_[2] = {-1, -1};
    int port_ = 0;
    std::thread thread_;
};

}  // namespace support
