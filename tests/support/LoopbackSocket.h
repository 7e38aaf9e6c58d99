#pragma once

#include <string>

namespace support {

// A TCP socket bound to a free port on 127.0.0.1, which it writes to `port`.
// Throws std::runtime_error when none can be made.
int boundLoopbackSocket(int& port);

// "http://127.0.0.1:<port>" followed by `path`.
std::string loopbackUrl(int port, const std::string& path);

}  // namespace support
