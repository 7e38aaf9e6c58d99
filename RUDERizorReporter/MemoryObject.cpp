/*
 * Copies a range of another task's memory into a local anonymous mapping, one page at a time, and
 * answers bounds-checked reads of that copy. Init turns the task range into whole pages and keeps
 * the readable prefix. It records the offset from the task address to the local copy so that
 * remap_address can translate task addresses. The typed readers take values through remap_address
 * and convert them with the given byte order. Spans of up to two pages draw mappings from a small
 * pool of atomic slots, and free returns them there.
 */
#include "RUDERizorReporter/MemoryObject.h"

#include <sys/mman.h>

#include <atomic>
#include <cstring>

namespace ruderizor {
namespace {

constexpr uint64_t kPageSize = 4096;

// Crash-time readers copy many small ranges (one call-frame entry each);
// mappings of up to two pages are kept for reuse instead of being unmapped,
// which saves two system calls per copy. Taking and returning one is a
// single atomic exchange, safe inside a signal handler.
constexpr uint64_t kReusedSpan = 2 * kPageSize;
constexpr int kReusedMappings = 8;
std::atomic<void*> reusedMappings[kReusedMappings];

// Any span of two pages or less gets a two-page mapping, for example 8192 bytes for a one-page
// span, so that the mapping can later go back into the pool.
void* takeMapping(uint64_t span, uint64_t* length) {
    if (span <= kReusedSpan) {
        *length = kReusedSpan;
        for (auto& slot : reusedMappings) {
            if (void* mapping = slot.exchange(nullptr)) {
                return mapping;
            }
        }
    } else {
        *length = span;
    }
    void* mapping = mmap(nullptr, *length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return mapping == MAP_FAILED ? nullptr : mapping;
}

void releaseMapping(void* mapping, uint64_t length) {
    // Only two-page mappings enter the pool, each in the first empty slot found. When all eight
    // slots are full, the mapping is unmapped.
    if (length == kReusedSpan) {
        for (auto& slot : reusedMappings) {
            void* empty = nullptr;
            if (slot.compare_exchange_strong(empty, mapping)) {
                return;
            }
        }
    }
    munmap(mapping, length);
}

template <typename T>
ruderizor_error_t readValue(const ruderizor_async_mobject* mobj, uint64_t address, int64_t offset,
                            T* result) {
    // The value is copied with memcpy because the location inside the copied bytes may be
    // unaligned.
    const uint8_t* local = ruderizor_async_mobject_remap_address(mobj, address, offset, sizeof(T));
    if (local == nullptr) {
        return RUDERIZOR_EINVAL;
    }
    memcpy(result, local, sizeof(T));
    return RUDERIZOR_ESUCCESS;
}

}  // namespace

ruderizor_error_t ruderizor_async_mobject_init(ruderizor_async_mobject* mobj, ruderizor_task_t task,
                                               uint64_t task_address, uint64_t length, bool require_full) {
    // Zeroing first leaves mapping null on every failure path, so free is harmless after a failed
    // init.
    memset(mobj, 0, sizeof(*mobj));
    uint64_t end = 0;
    if (__builtin_add_overflow(task_address, length, &end)) {
        return RUDERIZOR_EINVAL;
    }
    uint64_t pageStart = task_address & ~(kPageSize - 1);
    // Example: a task_address of 0x1ff0 and a length of 0x20 give end 0x2010 and pageStart 0x1000.
    // The span rounds up to 0x2000, two pages, and lead is 0xff0.
    uint64_t span = (end - pageStart + kPageSize - 1) & ~(kPageSize - 1);
    // A length of zero, or a span that wrapped to zero when rounding near the top of the address
    // space, is refused.
    if (length == 0 || span == 0) {
        return RUDERIZOR_ENOMEM;
    }
    uint64_t mappingLength = 0;
    void* mapping = takeMapping(span, &mappingLength);
    if (mapping == nullptr) {
        return RUDERIZOR_ENOMEM;
    }
    auto* local = static_cast<uint8_t*>(mapping);
    // Whole pages are copied one at a time, so a partly readable range keeps
    // its readable prefix.
    uint64_t copied = 0;
    // Copying stops at the first page that cannot be read.
    while (copied < span) {
        if (ruderizor_async_task_memcpy(task, pageStart + copied, 0, local + copied, kPageSize) !=
            RUDERIZOR_ESUCCESS) {
            break;
        }
        copied += kPageSize;
    }
    uint64_t lead = task_address - pageStart;
    // Fails when not even the first requested byte was copied, or when require_full is set and the
    // range is incomplete. In the example, if only the first page was read, copied is 0x1000.
    // Without require_full, the length then becomes 0x10 instead of 0x20.
    if (copied <= lead || (require_full && copied < lead + length)) {
        releaseMapping(mapping, mappingLength);
        return RUDERIZOR_ENOMEM;
    }
    mobj->task = task;
    mobj->address = local + lead;
    mobj->task_address = task_address;
    mobj->length = copied - lead < length ? copied - lead : length;
    // The slide is the task address minus the local address, stored as a signed difference.
    mobj->slide = static_cast<int64_t>(task_address - reinterpret_cast<uint64_t>(mobj->address));
    mobj->mapping = mapping;
    mobj->mapping_length = mappingLength;
    return RUDERIZOR_ESUCCESS;
}

void ruderizor_async_mobject_free(ruderizor_async_mobject* mobj) {
    if (mobj->mapping != nullptr) {
        releaseMapping(mobj->mapping, mobj->mapping_length);
    }
    memset(mobj, 0, sizeof(*mobj));
}

bool ruderizor_async_mobject_verify_local_pointer(const ruderizor_async_mobject* mobj, const void* pointer,
                                                  int64_t offset, uint64_t length) {
    uint64_t start = 0;
    // The offset is applied with an overflow check, and the resulting span must lie wholly inside
    // the copied bytes.
    if (!ruderizor_async_address_apply_offset(reinterpret_cast<uint64_t>(pointer), offset, &start)) {
        return false;
    }
    uint64_t end = 0;
    if (__builtin_add_overflow(start, length, &end)) {
        return false;
    }
    uint64_t base = reinterpret_cast<uint64_t>(mobj->address);
    return start >= base && end <= base + mobj->length;
}

const uint8_t* ruderizor_async_mobject_remap_address(const ruderizor_async_mobject* mobj,
                                                     uint64_t task_address, int64_t offset, uint64_t length) {
    uint64_t start = 0;
    if (mobj->address == nullptr || !ruderizor_async_address_apply_offset(task_address, offset, &start)) {
        return nullptr;
    }
    // A start below the copied range is rejected, which keeps `within` from wrapping.
    if (start < mobj->task_address) {
        return nullptr;
    }
    uint64_t within = start - mobj->task_address;
    // Testing `within` first keeps `mobj->length - within` from underflowing. A zero-length
    // request exactly at the end is allowed.
    if (within > mobj->length || length > mobj->length - within) {
        return nullptr;
    }
    return mobj->address + within;
}

ruderizor_error_t ruderizor_async_mobject_read_uint8(const ruderizor_async_mobject* mobj, uint64_t address,
                                                     int64_t offset, uint8_t* result) {
    return readValue(mobj, address, offset, result);
}

ruderizor_error_t ruderizor_async_mobject_read_uint16(const ruderizor_async_mobject* mobj,
                                                      const RUderizor_async_byteorder* byteorder,
                                                      uint64_t address, int64_t offset, uint16_t* result) {
    ruderizor_error_t error = readValue(mobj, address, offset, result);
    if (error == RUDERIZOR_ESUCCESS) {
        *result = byteorder->swap16(*result);
    }
    return error;
}

ruderizor_error_t ruderizor_async_mobject_read_uint32(const ruderizor_async_mobject* mobj,
                                                      const RUderizor_async_byteorder* byteorder,
                                                      uint64_t address, int64_t offset, uint32_t* result) {
    ruderizor_error_t error = readValue(mobj, address, offset, result);
    if (error == RUDERIZOR_ESUCCESS) {
        *result = byteorder->swap32(*result);
    }
    return error;
}

ruderizor_error_t ruderizor_async_mobject_read_uint64(const ruderizor_async_mobject* mobj,
                                                      const RUderizor_async_byteorder* byteorder,
                                                      uint64_t address, int64_t offset, uint64_t* result) {
    ruderizor_error_t error = readValue(mobj, address, offset, result);
    if (error == RUDERIZOR_ESUCCESS) {
        *result = byteorder->swap64(*result);
    }
    return error;
}

}  // namespace ruderizor
