#include "Platform/Foundation/HugePages.h"

#include <sys/mman.h>

namespace platform {

void adviseHugePages(void* start, std::size_t size) {
    const auto begin = reinterpret_cast<std::uintptr_t>(start);
    const std::uintptr_t first = hugePageBoundaryFrom(begin);
    const std::uintptr_t last = (begin + size) & ~std::uintptr_t(kHugePageSize - 1);
    if (last <= first) {
        return;
    }
    ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace platform
