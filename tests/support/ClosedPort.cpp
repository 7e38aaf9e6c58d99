/*
 * Keeps the socket from boundLoopbackSocket open while the object lives, and joins its port with
 * paths to build URLs.
 */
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
    return loopbackUrl(port_, path);
}

}  // namespace support
