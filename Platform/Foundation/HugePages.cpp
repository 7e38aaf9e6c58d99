#include "Platform/Foundation/HugePages.h"

#include <sys/mman.h>

#include <algorithm>
#include <new>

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

ScratchBuffer::ScratchBuffer(std::size_t size) {
    if (size >= kHugePageSize / 8) {
        const std::size_t blocks = hugePageBoundaryFrom(size);
        bytes_.reset(static_cast<char*>(std::aligned_alloc(kHugePageSize, blocks)));
        adviseHugePages(bytes_.get(), blocks);
    } else {
        bytes_.reset(static_cast<char*>(std::malloc(std::max<std::size_t>(size, 1))));
    }
    if (!bytes_) {
        throw std::bad_alloc();
    }
}

}  // namespace platform
