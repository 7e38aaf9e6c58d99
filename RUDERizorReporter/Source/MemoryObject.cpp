/*
 * Copies a range of another task's memory into a private read-only mapping and translates task
 * addresses into pointers inside that copy. Init rounds the range out to whole pages, copies them
 * one by one and keeps whatever prefix was readable. remap_address and the typed readers check
 * bounds against the copied length before any access, and the wider readers pass the raw bytes
 * through the caller's byte order. Free unmaps the copy and zeroes the object, after which every
 * lookup answers null.
 */
#include "RUDERizorReporter/Source/MemoryObject.h"

#include <sys/mman.h>

#include <cstring>

namespace ruderizor {
namespace {

// Used both to round the range and as the size of each task read.
constexpr uint64_t kPageSize = 4096;

// Copies through memcpy because the local address may not be aligned for T. Fails with
// RUDERIZOR_EINVAL when the value does not lie wholly inside the copy.
template <typename T>
ruderizor_error_t readValue(const ruderizor_async_mobject* mobj, uint64_t address, int64_t offset,
                            T* result) {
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
    // Zeroing first leaves mobj empty on every failure path, so free and remap treat it as holding
    // nothing.
    memset(mobj, 0, sizeof(*mobj));
    uint64_t end = 0;
    if (__builtin_add_overflow(task_address, length, &end)) {
        return RUDERIZOR_EINVAL;
    }
    // Example: task_address 0x1234 and length 0x100 give end 0x1334, pageStart 0x1000 and a span
    // of 0x1000, which is one page.
    uint64_t pageStart = task_address & ~(kPageSize - 1);
    uint64_t span = (end - pageStart + kPageSize - 1) & ~(kPageSize - 1);
    if (length == 0 || span == 0) {
        return RUDERIZOR_ENOMEM;
    }
    void* mapping = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) {
        return RUDERIZOR_ENOMEM;
    }
    auto* local = static_cast<uint8_t*>(mapping);
    // Whole pages are copied one at a time, so a partly readable range keeps
    // its readable prefix.
    uint64_t copied = 0;
    // Stops at the first unreadable page, so copied counts only the pages before it.
    while (copied < span) {
        if (ruderizor_async_task_memcpy(task, pageStart + copied, 0, local + copied, kPageSize) !=
            RUDERIZOR_ESUCCESS) {
            break;
        }
        copied += kPageSize;
    }
    uint64_t lead = task_address - pageStart;
    // Fails when the readable pages end before the requested start. With require_full set, it also
    // fails when they end before the requested end.
    if (copied <= lead || (require_full && copied < lead + length)) {
        munmap(mapping, span);
        return RUDERIZOR_ENOMEM;
    }
    mprotect(mapping, span, PROT_READ);
    mobj->task = task;
    mobj->address = local + lead;
    mobj->task_address = task_address;
    // Without require_full the length is cut to what was copied. With lead 0x234, length 0x2000
    // and one page copied, the length becomes 0xDCC.
    mobj->length = copied - lead < length ? copied - lead : length;
    // slide is the distance from the local copy to the task address, so a local pointer plus slide
    // gives the task address.
    mobj->slide = static_cast<int64_t>(task_address - reinterpret_cast<uint64_t>(mobj->address));
    mobj->mapping = mapping;
    mobj->mapping_length = span;
    return RUDERIZOR_ESUCCESS;
}

void ruderizor_async_mobject_free(ruderizor_async_mobject* mobj) {
    if (mobj->mapping != nullptr) {
        munmap(mobj->mapping, mobj->mapping_length);
    }
    memset(mobj, 0, sizeof(*mobj));
}

// True when the bytes from pointer plus offset, for length bytes, lie inside the copy. An offset
// or end that overflows answers false.
bool ruderizor_async_mobject_verify_local_pointer(const ruderizor_async_mobject* mobj, const void* pointer,
                                                  int64_t offset, uint64_t length) {
    uint64_t start = 0;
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

// Maps task_address plus offset to its place in the copy, or answers null when the object is empty
// or the bytes fall outside it. The length test uses a subtraction so it cannot overflow. With
// task_address 0x1234 and length 0x100, address 0x1300 and 8 bytes give within 0xCC, and 8 fits in
// the 0x34 bytes left.
const uint8_t* ruderizor_async_mobject_remap_address(const ruderizor_async_mobject* mobj,
                                                     uint64_t task_address, int64_t offset, uint64_t length) {
    uint64_t start = 0;
    if (mobj->address == nullptr || !ruderizor_async_address_apply_offset(task_address, offset, &start)) {
        return nullptr;
    }
    if (start < mobj->task_address) {
        return nullptr;
    }
    uint64_t within = start - mobj->task_address;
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
    // The byte order is applied only after a successful read; on failure, result keeps its old
    // value.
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
