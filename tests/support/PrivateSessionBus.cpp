/*
 * Starts dbus-daemon as a child that forks into the background and reads back where it listens.
 * privateSessionBus keeps one such daemon in a function-local static, so the first call starts it
 * and later calls reuse it. The static's destructor sends the daemon SIGTERM when the program
 * ends.
 */
#include "tests/support/PrivateSessionBus.h"

#include <signal.h>
#include <stdlib.h>

#include <sstream>
#include <vector>

#include "Platform/Foundation/Process.h"

namespace support {

BusDaemon startBusDaemon(const std::string& configurationFile) {
    std::vector<std::string> arguments{"--fork", "--print-address=1", "--print-pid=1"};
    // The configuration option goes first: a file f gives --config-file=f, and no file gives
    // --session.
    arguments.insert(arguments.begin(),
                     configurationFile.empty() ? "--session" : "--config-file=" + configurationFile);
    // The daemon forks once it listens, after printing its address and its
    // process number.
    const auto started = platform::runProcess("/usr/bin/dbus-daemon", arguments, "");
    BusDaemon daemon;
    // A failed start returns an empty address and pid 0, and leaves DBUS_SESSION_BUS_ADDRESS as it
    // was.
    if (!started || started->status != 0) {
        return daemon;
    }
    std::istringstream lines(started->output);
    std::string pidLine;
    std::getline(lines, daemon.address);
    std::getline(lines, pidLine);
    // The first output line is taken as the address and the second as the pid; a missing or
    // unreadable pid line gives 0 through atol.
    daemon.pid = static_cast<pid_t>(std::atol(pidLine.c_str()));
    ::setenv("DBUS_SESSION_BUS_ADDRESS", daemon.address.c_str(), 1);
    return daemon;
}

namespace {

struct SessionBus {
    BusDaemon daemon = startBusDaemon();
    ~SessionBus() {
        // pid 0 marks a daemon that never started, so nothing is signalled.
        if (daemon.pid > 0) {
            ::kill(daemon.pid, SIGTERM);
        }
    }
};

}  // namespace

const std::string& privateSessionBus() {
    static const SessionBus bus;
    return bus.daemon.address;
}

}  // namespace support
