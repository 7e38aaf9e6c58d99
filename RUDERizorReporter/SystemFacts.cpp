/*
 * Gathers host facts under sysctl-style keys into a SystemFacts map when read is called, then
 * answers typed lookups by name. The values come from uname, the device info object, the
 * compile-time architecture, sysconf and /proc/cpuinfo. A lookup fails with ENOENT in errno when
 * the key is missing or holds the other type.
 */
#include "RUDERizorReporter/SystemFacts.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <set>
#include <utility>

#include "RUDERizorReporter/RUDERizorReportInfo.h"

namespace ruderizor {
namespace {

// Distinct (physical id, core id) pairs of /proc/cpuinfo; 0 when it lists none.
int32_t physicalCoreCount() {
    // Each core id line is paired with the last physical id seen above it, so two packages that
    // both list core id 0 count as 2. A file without physical id lines pairs every core with an
    // empty package.
    std::ifstream in("/proc/cpuinfo");
    std::set<std::pair<std::string, std::string>> cores;
    std::string line;
    std::string package;
    while (std::getline(in, line)) {
        size_t colon = line.find(':');
        if (colon == std::string::npos) {
            continue;
        }
        // The key is trimmed of the spaces and tabs that pad it before the colon.
        std::string key = line.substr(0, line.find_last_not_of(" \t", colon - 1) + 1);
        // The value starts two characters past the colon, after the separating space; a line that
        // ends at the colon gives an empty value.
        std::string value = colon + 2 <= line.size() ? line.substr(colon + 2) : "";
        if (key == "physical id") {
            package = value;
        } else if (key == "core id") {
            cores.emplace(package, value);
        }
    }
    return static_cast<int32_t>(cores.size());
}

// Architectures other than these three record a type and subtype of 0.
std::pair<int32_t, int32_t> machCPUType() {
#if defined(__x86_64__)
    return {static_cast<int32_t>(kCPUTypeX86_64), 3};
#elif defined(__aarch64__)
    return {static_cast<int32_t>(kCPUTypeARM64), 0};
#elif defined(__i386__)
    return {static_cast<int32_t>(kCPUTypeX86), 3};
#else
    return {0, 0};
#endif
}

}  // namespace

SystemFacts SystemFacts::read(const platform::DeviceInfo& device) {
    std::map<std::string, Value> values;
    utsname names{};
    if (uname(&names) == 0) {
        values["kern.osrelease"] = std::string(names.release);
    }
    if (std::optional<std::string> build = device.osBuild()) {
        values["kern.osversion"] = *build;
    }
    if (std::optional<std::string> model = device.model()) {
        values["hw.model"] = *model;
    }
    auto [type, subtype] = machCPUType();
    values["hw.cputype"] = type;
    values["hw.cpusubtype"] = subtype;
    auto logical = static_cast<int32_t>(sysconf(_SC_NPROCESSORS_CONF));
    int32_t physical = physicalCoreCount();
    values["hw.logicalcpu_max"] = logical;
    // When cpuinfo yields no core ids, the physical count falls back to the logical one.
    values["hw.physicalcpu_max"] = physical > 0 ? physical : logical;
    values["sysctl.proc_native"] = int32_t{1};
    return SystemFacts(std::move(values));
}

std::optional<std::string> SystemFacts::stringNamed(const std::string& name) const {
    auto found = values_.find(name);
    // A key that holds the other type answers the same as a missing one.
    if (found == values_.end() || !std::holds_alternative<std::string>(found->second)) {
        errno = ENOENT;
        return std::nullopt;
    }
    return std::get<std::string>(found->second);
}

std::optional<int32_t> SystemFacts::int32Named(const std::string& name) const {
    auto found = values_.find(name);
    if (found == values_.end() || !std::holds_alternative<int32_t>(found->second)) {
        errno = ENOENT;
        return std::nullopt;
    }
    return std::get<int32_t>(found->second);
}

}  // namespace ruderizor
