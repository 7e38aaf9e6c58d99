#pragma once

#include <cstddef>
#include <cstdint>

#include "RUDERizorReporter/AsyncByteOrder.h"
#include "RUDERizorReporter/AsyncTask.h"

namespace ruderizor {

// A checked copy of a range of the task's memory in pages of our own.
// Crash-time readers parse image data only through one of these: the bytes
// are copied with checked reads, so a range that is unmapped or changes under
// us can never fault the reader, and every access is range-checked.
struct ruderizor_async_mobject {
    ruderizor_task_t task;
    // Local address of the byte at `task_address`.
    uint8_t* address;
    uint64_t task_address;
    // Usable bytes from `task_address`: the requested length, or fewer when
    // only a prefix could be read.
    uint64_t length;
    // task_address - local address.
    int64_t slide;
    void* mapping;
    size_t mapping_length;
};

// Copies [task_address, task_address + length). With `require_full` any
// unreadable byte fails the call; without, the object keeps the readable
// prefix (whole pages). RUDERIZOR_ENOMEM when nothing can be read or pages
// cannot be mapped, RUDERIZOR_EINVAL for a range that wraps the address space.
ruderizor_error_t ruderizor_async_mobject_init(ruderizor_async_mobject* mobj, ruderizor_task_t task,
                                               uint64_t task_address, uint64_t length, bool require_full);
void ruderizor_async_mobject_free(ruderizor_async_mobject* mobj);

// Whether [pointer + offset, + length) lies inside the object's bytes.
bool ruderizor_async_mobject_verify_local_pointer(const ruderizor_async_mobject* mobj, const void* pointer,
                                                  int64_t offset, uint64_t length);
// The local pointer for task address + offset when [that, + length) lies
// inside the object; null otherwise.
const uint8_t* ruderizor_async_mobject_remap_address(const ruderizor_async_mobject* mobj,
                                                     uint64_t task_address, int64_t offset, uint64_t length);

// One value at task address + offset; RUDERIZOR_EINVAL outside the object.
ruderizor_error_t ruderizor_async_mobject_read_uint8(const ruderizor_async_mobject* mobj, uint64_t address,
                                                     int64_t offset, uint8_t* result);
ruderizor_error_t ruderizor_async_mobject_read_uint16(const ruderizor_async_mobject* mobj,
                                                      const RUderizor_async_byteorder* byteorder,
                                                      uint64_t address, int64_t offset, uint16_t* result);
ruderizor_error_t ruderizor_async_mobject_read_uint32(const ruderizor_async_mobject* mobj,
                                                      const RUderizor_async_byteorder* byteorder,
                                                      uint64_t address, int64_t offset, uint32_t* result);
ruderizor_error_t ruderizor_async_mobject_read_uint64(const ruderizor_async_mobject* mobj,
                                                      const RUderizor_async_byteorder* byteorder,
                                                      uint64_t address, int64_t offset, uint64_t* result);

}  // namespace ruderizor
