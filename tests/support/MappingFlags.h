#pragma once

#include <string>

namespace support {

// The kernel's flags of the mapping that holds `address` (the "VmFlags:" line
// of /proc/self/smaps), or an empty string when no mapping holds it.
std::string mappingFlags(const void* address);

// Whether the mapping that holds `address` asked for 2 MiB pages.
bool advisedForHugePages(const void* address);

}  // namespace support
