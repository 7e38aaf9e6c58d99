#include "tests/support/ClosedPort.h"

#include <unistd.h>

#include "tests/support/LoopbackSocket.h"

namespace support {

ClosedPort::ClosedPort() {
    fd_ = boundLoopbackSocket(port_);
}

ClosedPort::~ClosedPort() {
    ::close(fd_);
}

std::string ClosedPort::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

}  // namespace support
