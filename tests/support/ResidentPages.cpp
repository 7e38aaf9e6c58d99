/*
 * Counts the resident pages of a range by rounding it inward to page boundaries and asking mincore
 * about each page in between.
 */
#include "tests/support/ResidentPages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace support {

std::size_t residentPages(const void* from, const void* to) {
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    // from rounds up and to rounds down: with 4096-byte pages, from 0x1001 and to 0x4000 give
    // 0x2000 to 0x4000, two pages.
    const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(from) + page - 1) & ~(page - 1);
    const std::uintptr_t last = reinterpret_cast<std::uintptr_t>(to) & ~(page - 1);
    if (last <= first) {
        return 0;
    }
    std::vector<unsigned char> pages((last - first) / page);
    if (mincore(reinterpret_cast<void*>(first), last - first, pages.data()) != 0) {
        return 0;
    }
    // Only the lowest bit of each mincore byte says whether that page is resident.
    return std::size_t(
        std::count_if(pages.begin(), pages.end(), [](unsigned char state) { return (state & 1) != 0; }));
}

}  // namespace support
