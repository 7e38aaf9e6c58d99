/*
 * Tells whether a tracer is attached by reading the kernel's status text for this process and
 * parsing its TracerPid line. isTracedProcess does the reading and falls back to false;
 * tracerIsAttached does the parsing and reports failure as no value.
 */
#include "ZedEzedid/ZEDEDebugger.h"

#include <syslog.h>

#include <charconv>
#include <fstream>
#include <sstream>
#include <string>

#include "Platform/Foundation/Log.h"

namespace zedezedid {

bool ZEDEDebugger::isTracedProcess() {
    std::ifstream file("/proc/self/status");
    std::stringstream text;
    text << file.rdbuf();
    // A stream that failed to open skips parsing; both that case and a status text without a
    // usable TracerPid line end in the logged false below.
    const auto attached = file ? tracerIsAttached(text.str()) : std::nullopt;
    if (!attached) {
        platform::Log::write(LOG_ERR,
                             "[ZEDECrashes] ERROR: Checking for a running debugger via sysctl() failed.");
        return false;
    }
    return *attached;
}

std::optional<bool> ZEDEDebugger::tracerIsAttached(std::string_view statusText) {
    constexpr std::string_view kField = "TracerPid:";
    std::size_t lineStart = 0;
    while (lineStart < statusText.size()) {
        // The last line may lack a newline: find then gives npos, and min clamps it to the end of
        // the text.
        const auto lineEnd = std::min(statusText.find('\n', lineStart), statusText.size());
        const auto line = statusText.substr(lineStart, lineEnd - lineStart);
        if (line.starts_with(kField)) {
            auto value = line.substr(kField.size());
            value.remove_prefix(std::min(value.find_first_not_of(" \t"), value.size()));
            long pid = 0;
            // Example: "TracerPid:\t1234" loses its tab, parses as 1234 and answers true;
            // "TracerPid:\t0" answers false; "TracerPid:\tx" fails to parse and answers nothing.
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), pid);
            if (error != std::errc() || end == value.data()) {
                return std::nullopt;
            }
            return pid != 0;
        }
        lineStart = lineEnd + 1;
    }
    return std::nullopt;
}

}  // namespace zedezedid
