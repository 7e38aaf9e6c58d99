#include "Platform/Foundation/LargeAllocations.h"

#include <malloc.h>

namespace platform {

void keepLargeAllocationsApart() {
    // Setting the limit also stops the allocator from moving it.
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kLargeAllocation));
}

}  // namespace platform
