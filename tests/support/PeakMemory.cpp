/*
 * Resets and reads the kernel's record of this process's peak resident memory.
 */
#include "tests/support/PeakMemory.h"

#include <fstream>
#include <string>

namespace support {

bool resetPeakMemory() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return clear.good();
}

std::uint64_t peakMemory() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmHWM:")) {
            // substr(6) drops the label, and stoull skips spaces and stops at " kB", so "VmHWM:
            // 2048 kB" gives 2097152.
            return std::stoull(line.substr(6)) * 1024;
        }
    }
    return 0;
}

}  // namespace support
