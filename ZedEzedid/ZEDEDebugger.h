#pragma once

#include <optional>
#include <string_view>

namespace zedezedid {

// Whether a tracer (a debugger) is attached to this process, as the kernel
// reports it in /proc/self/status.
class ZEDEDebugger {
public:
    // Reads /proc/self/status; when it cannot be read, writes one line to the
    // system log and answers false.
    static bool isTracedProcess();
    // The "TracerPid:" line of a status text: true when it names a process,
    // nothing when the line is missing or not a number.
    static std::optional<bool> tracerIsAttached(std::string_view statusText);
};

}  // namespace zedezedid
