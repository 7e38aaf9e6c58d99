#include "Platform/JavaScript/ProcessMemory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>

namespace platform {

namespace {

// The number after `name` in a line of /proc/self/status ("VmRSS:  1234 kB").
std::uint64_t statusKilobytes(const std::string& line, std::string_view name) {
    if (!line.starts_with(name)) {
        return 0;
    }
    const std::size_t digits = line.find_first_of("0123456789", name.size());
    if (digits == std::string::npos) {
        return 0;
    }
    std::uint64_t value = 0;
    std::from_chars(line.data() + digits, line.data() + line.size(), value);
    return value;
}

// A control group's memory limit file: a number of bytes, or "max" (and, in
// the first version of control groups, a huge number) for none.
std::uint64_t limitIn(const std::string& file) {
    std::ifstream stream(file);
    std::string text;
    if (!(stream >> text)) {
        return 0;
    }
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

// The limit of this process's control group, or 0 when it has none or it
// cannot be read.
std::uint64_t controlGroupLimit() {
    std::ifstream groups("/proc/self/cgroup");
    std::string line;
    while (std::getline(groups, line)) {
        // "0::/path" in the unified hierarchy, "N:memory:/path" in the first one.
        const std::size_t first = line.find(':');
        const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) {
            continue;
        }
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        if (controllers.empty()) {
            if (const std::uint64_t limit = limitIn("/sys/fs/cgroup" + path + "/memory.max")) {
                return limit;
            }
        } else if (controllers == "memory") {
            if (const std::uint64_t limit =
                    limitIn("/sys/fs/cgroup/memory" + path + "/memory.limit_in_bytes")) {
                return limit;
            }
        }
    }
    return 0;
}

// The sum of the named lines of /proc/self/status, in bytes.
std::uint64_t statusBytes(std::initializer_list<std::string_view> names) {
    std::ifstream status("/proc/self/status");
    std::uint64_t kilobytes = 0;
    std::string line;
    while (std::getline(status, line)) {
        for (const std::string_view name : names) {
            kilobytes += statusKilobytes(line, name);
        }
    }
    return kilobytes * 1024;
}

}  // namespace

std::uint64_t processMemoryInUse() {
    return statusBytes({"VmRSS:", "VmSwap:"});
}

std::uint64_t peakResidentMemory() {
    return statusBytes({"VmHWM:"});
}

bool restartPeakResidentMemory() {
    std::ofstream clear("/proc/self/clear_refs");
    // Resets the peak to what is resident now, and nothing else.
    clear << "5";
    clear.flush();
    return clear.good();
}

bool addressSpaceHasRoom(std::uint64_t bytes) {
    void* const probe = ::mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (probe == MAP_FAILED) {
        return false;
    }
    ::munmap(probe, bytes);
    return true;
}

bool boundAddressSpaceGrowth(std::uint64_t bytes) {
    const std::uint64_t mapped = statusBytes({"VmSize:"});
    if (mapped == 0) {
        return false;
    }
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0) {
        return false;
    }
    const std::uint64_t bound = bytes > RLIM_INFINITY - mapped ? RLIM_INFINITY : mapped + bytes;
    limit.rlim_cur = std::min<std::uint64_t>(bound, limit.rlim_max);
    if (::setrlimit(RLIMIT_AS, &limit) != 0) {
        return false;
    }
    // Each thread that allocates would otherwise get an arena of its own,
    // which reserves 64 MB of address space up front: a thread or two the
    // engine starts mid-run would take the bound for reservations.
    ::mallopt(M_ARENA_MAX, 1);
    return true;
}

std::uint64_t memoryAvailableToProcess() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    const std::uint64_t physical =
        pages > 0 && pageSize > 0 ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize)
                                  : 0;
    const std::uint64_t group = controlGroupLimit();
    if (group == 0 || physical == 0) {
        return std::max(group, physical);
    }
    return std::min(group, physical);
}

}  // namespace platform
