#pragma once

#include <memory>
#include <string>
#include <vector>

namespace platform {

// Something that says when memory runs short: a descriptor that polls ready
// for `readyEvents()` once per pressure event.
class MemoryPressureTrigger {
public:
    virtual ~MemoryPressureTrigger() = default;
    virtual int descriptor() const = 0;
    virtual short readyEvents() const = 0;
    // Called after each event, before waiting for the next one: a trigger
    // whose readiness lasts until it is read clears it here.
    virtual void acknowledge() {}
};

// The kernel's pressure-stall trigger on the first of `files` that can be
// armed: it fires when tasks stalled on memory for 150 ms within a 2 s
// window (the shortest window an unprivileged process may ask for). Only
// files of procfs or the cgroup2 file system are tried, so a look-alike
// regular file is never mistaken for one. Answers null when none can be
// armed, with the reasons in `reason`.
std::unique_ptr<MemoryPressureTrigger> armMemoryPressureStallTrigger(const std::vector<std::string>& files,
                                                                     std::string* reason);

// Where this system reports memory stalls: "/proc/pressure/memory", then the
// "memory.pressure" file of this process's unified cgroup, read from
// `cgroupListPath` ("/proc/self/cgroup") under `cgroupRoot` ("/sys/fs/cgroup").
std::vector<std::string> memoryPressureFiles(const std::string& cgroupListPath = "/proc/self/cgroup",
                                             const std::string& cgroupRoot = "/sys/fs/cgroup");

}  // namespace platform
