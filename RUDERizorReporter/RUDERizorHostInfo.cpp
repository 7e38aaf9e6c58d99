/*
 * Reads the kernel's release fact from the platform's system facts and parses it into the three
 * numbers RUDERizorHostInfo keeps. A missing fact gives no object; a malformed release still gives
 * one.
 */
#include "RUDERizorReporter/RUDERizorHostInfo.h"

#include <syslog.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "Platform/Foundation/Log.h"

namespace ruderizor {

std::optional<RUDERizorHostInfo> RUDERizorHostInfo::currentHostInfo() {
    return initWithFacts(SystemFacts::read(*platform::DeviceInfo::system()));
}

std::optional<RUDERizorHostInfo> RUDERizorHostInfo::initWithFacts(const SystemFacts& facts) {
    std::optional<std::string> release = facts.stringNamed("kern.osrelease");
    if (!release) {
        // errno is saved first so that building the log message cannot change the value that is
        // reported.
        int error = errno;
        platform::Log::write(LOG_INFO, "[RUDERizorReporter] Failed to fetch kern.osrelease value " +
                                           std::to_string(error) + ": " + std::strerror(error));
        return std::nullopt;
    }
    RUDERizorHostInfo info;
    KernelVersion& version = info.darwinVersion_;
    // On "6.1.0-13-amd64" each %u stops at the next non-digit, giving 6, 1, 0; on "6.1" only two
    // fields match, revision keeps its default 0 and the object is still returned.
    if (std::sscanf(release->c_str(), "%u.%u.%u", &version.major, &version.minor, &version.revision) != 3) {
        platform::Log::write(LOG_INFO,
                             "[RUDERizorReporter] Unexpected kern.osrelease string format: " + *release);
    }
    return info;
}

}  // namespace ruderizor
