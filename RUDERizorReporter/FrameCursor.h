#pragma once

#include <cstddef>
#include <cstdint>

#include "RUDERizorReporter/ImageList.h"
#include "RUDERizorReporter/ThreadState.h"

namespace ruderizor {

enum ruderizor_frame_error_t {
    RUDERIZOR_FRAME_OK = 0,
    RUDERIZOR_FRAME_UNKNOWN = 1,
    RUDERIZOR_FRAME_NO_FRAME = 2,
    RUDERIZOR_FRAME_BAD_FRAME = 3,
    RUDERIZOR_FRAME_NOT_SUPPORTED = 4,
    RUDERIZOR_FRAME_INVALID_ARG = 5,
    RUDERIZOR_FRAME_INTERNAL = 6,
    RUDERIZOR_FRAME_BAD_REGISTER = 7,
};

// "No error", "Corrupted frame" …; "Unhandled error code" outside the list.
const char* ruderizor_frame_strerror(int error);

// Produces the caller of `current`. `previous` is the frame produced before
// `current` (its callee), null for the first frame.
using ruderizor_frame_reader_fn = ruderizor_frame_error_t (*)(ruderizor_task_t task,
                                                              ruderizor_async_image_list* image_list,
                                                              const ruderizor_async_thread_state* current,
                                                              const ruderizor_async_thread_state* previous,
                                                              ruderizor_async_thread_state* next);

// Walks one thread's frames from a register state to its callers, trying the
// DWARF reader, then the frame-pointer reader at each step. No allocation;
// lives on the walking thread's stack.
struct ruderizor_async_frame_cursor {
    ruderizor_task_t task;
    ruderizor_async_image_list* image_list;
    uint32_t depth;
    ruderizor_async_thread_state previous_frame;
    ruderizor_async_thread_state current_frame;
};

void ruderizor_async_frame_cursor_init(ruderizor_async_frame_cursor* cursor, ruderizor_task_t task,
                                       const ruderizor_async_thread_state* state,
                                       ruderizor_async_image_list* image_list);
// One step with the default readers. The first call yields the initial state
// itself.
ruderizor_frame_error_t ruderizor_async_frame_cursor_next(ruderizor_async_frame_cursor* cursor);
// One step trying `readers` in order; the first that succeeds wins, else the
// last one's error. A new program counter of 0x1000 or less ends the walk
// with RUDERIZOR_FRAME_NO_FRAME.
ruderizor_frame_error_t ruderizor_async_frame_cursor_next_with_readers(
    ruderizor_async_frame_cursor* cursor, const ruderizor_frame_reader_fn* readers, size_t count);
// A register of the current frame: RUDERIZOR_FRAME_NOT_SUPPORTED when it has
// no value.
ruderizor_frame_error_t ruderizor_async_frame_cursor_get_reg(const ruderizor_async_frame_cursor* cursor,
                                                             uint32_t reg, uint64_t* value);

// The caller through the saved frame-pointer chain: [fp] is the caller's frame
// pointer and [fp + word] the return address.
ruderizor_frame_error_t ruderizor_async_frame_read_frame_pointer(ruderizor_task_t task,
                                                                 ruderizor_async_image_list* image_list,
                                                                 const ruderizor_async_thread_state* current,
                                                                 const ruderizor_async_thread_state* previous,
                                                                 ruderizor_async_thread_state* next);

}  // namespace ruderizor
