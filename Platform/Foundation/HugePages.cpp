/*
 * Rounds address ranges to whole 2 MiB blocks or whole system pages before handing them to
 * madvise. It also builds scratch buffers: a small heap array below an eighth of a block,
 * otherwise an anonymous mapping whose data starts on a 2 MiB boundary and is advised onto huge
 * pages. The destructor unmaps only that mapping.
 */
#include "Platform/Foundation/HugePages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <new>

namespace platform {

void adviseHugePages(void* start, std::size_t size) {
    const auto begin = reinterpret_cast<std::uintptr_t>(start);
    const std::uintptr_t first = hugePageBoundaryFrom(begin);
    // The end is rounded down: begin 1 MiB with size 4 MiB gives first 2 MiB and last 4 MiB, so
    // just one block is advised.
    const std::uintptr_t last = (begin + size) & ~std::uintptr_t(kHugePageSize - 1);
    if (last <= first) {
        return;
    }
    ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

void releaseRoom(void* start, std::size_t size) {
    const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(start);
    // The start rounds up and the end rounds down, so partial pages at either edge keep their
    // bytes.
    const std::uintptr_t first = (begin + page - 1) & ~(page - 1);
    const std::uintptr_t last = (begin + size) & ~(page - 1);
    if (last <= first) {
        return;
    }
    ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

ScratchBuffer::ScratchBuffer(std::size_t size) {
    if (size < kHugePageSize / 8) {
        // Below 256 KiB a heap array is used; the size is at least 1, so data() is never null for
        // size 0.
        small_ = std::make_unique_for_overwrite<char[]>(std::max<std::size_t>(size, 1));
        data_ = small_.get();
        return;
    }
    // One block more than the whole blocks, so that they can start on one.
    const std::size_t blocks = hugePageBoundaryFrom(size);
    // The extra block lets data_ move up to the next boundary and still hold `blocks` bytes: 3 MiB
    // gives blocks of 4 MiB in a 6 MiB mapping.
    mappingSize_ = blocks + kHugePageSize;
    mapping_ = ::mmap(nullptr, mappingSize_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping_ == MAP_FAILED) {
        throw std::bad_alloc();
    }
    data_ = reinterpret_cast<char*>(hugePageBoundaryFrom(reinterpret_cast<std::uintptr_t>(mapping_)));
    adviseHugePages(data_, blocks);
}

ScratchBuffer::~ScratchBuffer() {
    // A small buffer leaves mapping_ null; its array frees itself.
    if (mapping_ != nullptr) {
        ::munmap(mapping_, mappingSize_);
    }
}

}  // namespace platform
