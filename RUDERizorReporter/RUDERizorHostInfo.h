#pragma once

#include <cstdint>
#include <optional>

#include "RUDERizorReporter/SystemFacts.h"

namespace ruderizor {

// The kernel's release as three numbers ("6.1.0-13-amd64" gives 6, 1, 0).
class RUDERizorHostInfo {
public:
    struct KernelVersion {
        uint32_t major = 0;
        uint32_t minor = 0;
        uint32_t revision = 0;
        bool operator==(const KernelVersion&) const = default;
    };

    // The running kernel; nothing (and a system-log line) when its release
    // cannot be read.
    static std::optional<RUDERizorHostInfo> currentHostInfo();

    // From the "kern.osrelease" fact of `facts`. A release that is not
    // "major.minor.revision" keeps what could be read (zeros for the rest) and
    // writes a system-log line.
    static std::optional<RUDERizorHostInfo> initWithFacts(const SystemFacts& facts);

    KernelVersion darwinVersion() const { return darwinVersion_; }

private:
    KernelVersion darwinVersion_;
};

}  // namespace ruderizor
