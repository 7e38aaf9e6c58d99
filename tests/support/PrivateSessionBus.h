#pragma once

#include <sys/types.h>

#include <string>

namespace support {

// A dbus-daemon of the test's own, listening at `address`.
struct BusDaemon {
    std::string address;
    pid_t pid = 0;
};

// Starts a dbus-daemon with the session configuration, or with the one in
// `configurationFile` when one is given, and puts its address in
// DBUS_SESSION_BUS_ADDRESS. The daemon runs until it is sent SIGTERM; a
// BusDaemon without a process (pid 0) when none could be started.
BusDaemon startBusDaemon(const std::string& configurationFile = {});

// A session bus of its own for the whole test program: a daemon started at
// the first call and ended when the program ends. Answers the address, or ""
// when no daemon could be started.
const std::string& privateSessionBus();

}  // namespace support
