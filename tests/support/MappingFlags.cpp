/*
 * Scans /proc/self/smaps for the mapping whose address range holds a pointer and returns its
 * VmFlags line, or checks that line for the huge-page advice flag.
 */
#include "tests/support/MappingFlags.h"

#include <cstdint>
#include <fstream>
#include <sstream>

namespace support {

std::string mappingFlags(const void* address) {
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        std::uintptr_t begin = 0;
        std::uintptr_t end = 0;
        char dash = 0;
        std::istringstream range(line);
        // The dash check rejects field lines such as "AnonHugePages:", whose leading A parses as
        // hex and is followed by 'n'.
        if (range >> std::hex >> begin >> dash >> end && dash == '-') {
            inside = begin <= at && at < end;
        } else if (inside && line.starts_with("VmFlags:")) {
            return line;
        }
    }
    return {};
}

bool advisedForHugePages(const void* address) {
    // "hg" marks a range advised for 2 MiB pages.
    return (mappingFlags(address) + " ").find(" hg ") != std::string::npos;
}

}  // namespace support
