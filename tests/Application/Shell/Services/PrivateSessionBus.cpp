/*
 * Starts one private dbus-daemon at the first call to privateSessionBus(), reads its address and
 * process number from its first two output lines, and points DBUS_SESSION_BUS_ADDRESS at it; the
 * daemon gets SIGTERM when statics are destroyed at exit.
 */
#include "tests/Application/Shell/Services/PrivateSessionBus.h"

#include <signal.h>
#include <stdlib.h>

#include <sstream>

#include "Platform/Foundation/Process.h"

namespace servicestest {

namespace {

struct Daemon {
    std::string address;
    pid_t pid = 0;

    Daemon() {
        // The daemon forks once it listens, after printing its address and
        // its process number.
        const auto started = platform::runProcess(
            "/usr/bin/dbus-daemon", {"--session", "--fork", "--print-address=1", "--print-pid=1"}, "");
        // A failed start leaves address empty and pid 0, so the destructor signals nothing.
        if (!started || started->status != 0) {
            return;
        }
        std::istringstream lines(started->output);
        std::string pidLine;
        std::getline(lines, address);
        std::getline(lines, pidLine);
        pid = static_cast<pid_t>(std::atol(pidLine.c_str()));
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    }
    ~Daemon() {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
        }
    }
};

}  // namespace

const std::string& privateSessionBus() {
    // Built once, even under concurrent first calls, and destroyed at program exit.
    static const Daemon daemon;
    return daemon.address;
}

}  // namespace servicestest
