#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>

#include "Platform/Foundation/DeviceInfo.h"

namespace ruderizor {

// The system facts the reporter records, looked up by the names its report
// writer asks for. On Linux they are one fixed table read when the reporter is
// enabled (never at crash time):
//   "kern.osrelease"      kernel release (uname)
//   "kern.osversion"      the distribution's full name (PRETTY_NAME)
//   "hw.model"            the machine's product name, when the firmware says
//   "hw.cputype", "hw.cpusubtype"   the CPU as Mach-O numbers (x86-64: 0x01000007, 3)
//   "hw.physicalcpu_max"  CPU cores (/proc/cpuinfo; the logical count when it does not say)
//   "hw.logicalcpu_max"   configured processors (sysconf)
//   "sysctl.proc_native"  1: the process runs natively
class SystemFacts {
public:
    using Value = std::variant<std::string, int32_t>;

    explicit SystemFacts(std::map<std::string, Value> values) : values_(std::move(values)) {}

    // The running system, with `device` for the distribution and the model.
    static SystemFacts read(const platform::DeviceInfo& device);

    // A string fact; nothing (errno ENOENT) for a name without one.
    std::optional<std::string> stringNamed(const std::string& name) const;
    // A 32-bit integer fact; nothing (errno ENOENT) for a name without one.
    std::optional<int32_t> int32Named(const std::string& name) const;

private:
    std::map<std::string, Value> values_;
};

}  // namespace ruderizor
