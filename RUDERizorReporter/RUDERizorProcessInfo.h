#pragma once

#include <sys/time.h>
#include <sys/types.h>

#include <optional>
#include <string>

namespace ruderizor {

// What the kernel says about one process, read once when the object is made
// (from /proc/<pid>/stat and /proc/<pid>/status). Not async-signal-safe: the
// reporter reads it while it is being enabled.
class RUDERizorProcessInfo {
public:
    // The calling process; nothing when /proc cannot be read.
    static std::optional<RUDERizorProcessInfo> currentProcessInfo();

    // The process `processID`; nothing when it does not exist or /proc cannot
    // be read.
    static std::optional<RUDERizorProcessInfo> initWithProcessID(pid_t processID);

    pid_t processID() const { return processID_; }
    // The kernel's command name (at most 15 bytes), cut before a character the
    // kernel's cut split; absent when nothing valid remains.
    const std::optional<std::string>& processName() const { return processName_; }
    pid_t parentProcessID() const { return parentProcessID_; }
    // Wall-clock time at which the process started.
    timeval startTime() const { return startTime_; }
    // Whether a tracer (a debugger) is attached.
    bool isTraced() const { return traced_; }

private:
    RUDERizorProcessInfo() = default;

    pid_t processID_ = 0;
    std::optional<std::string> processName_;
    pid_t parentProcessID_ = 0;
    timeval startTime_{};
    bool traced_ = false;
};

}  // namespace ruderizor
