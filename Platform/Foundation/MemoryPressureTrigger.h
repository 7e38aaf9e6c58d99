#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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
    // whose readiness lasts until it is read clears it here. Answers whether
    // the event is memory pressure; one that is not is dropped.
    virtual bool acknowledge() { return true; }
};

// The kernel's pressure-stall trigger on the first of `files` that can be
// armed: it fires when tasks stalled on memory for 150 ms within a 2 s
// window (the shortest window an unprivileged process may ask for), and
// its events count only when that file's stall total confirms them (see
// requireStallGrowth). Only files of procfs or the cgroup2 file system are
// tried, so a look-alike regular file is never mistaken for one. Answers
// null when none can be armed, with the reasons in `reason`.
std::unique_ptr<MemoryPressureTrigger> armMemoryPressureStallTrigger(const std::vector<std::string>& files,
                                                                     std::string* reason);

// Wraps `trigger` so that its events count only when the "some" stall total
// in `stallFile` grew by at least `threshold` since the previous reading; the
// first reading is taken here. Some kernels (seen in paravirtualised guests)
// fire the trigger every window without any stall. Where the file cannot be
// read or parsed, the event counts.
std::unique_ptr<MemoryPressureTrigger> requireStallGrowth(std::unique_ptr<MemoryPressureTrigger> trigger,
                                                          std::string stallFile,
                                                          std::chrono::microseconds threshold);

// The total stall time, in microseconds, of the "some" line of a
// pressure-stall file's text ("some avg10=... total=N"), or nothing when the
// text has no such line or its total is not a number.
std::optional<std::uint64_t> someStallTotal(std::string_view text);

// Where this system reports memory stalls: "/proc/pressure/memory", then the
// "memory.pressure" file of this process's unified cgroup, read from
// `cgroupListPath` ("/proc/self/cgroup") under `cgroupRoot` ("/sys/fs/cgroup").
std::vector<std::string> memoryPressureFiles(const std::string& cgroupListPath = "/proc/self/cgroup",
                                             const std::string& cgroupRoot = "/sys/fs/cgroup");

}  // namespace platform
