/*
 * Steps through one thread's call stack, one frame per call. Each step hands the current and
 * previous register states to a list of frame readers, and the first reader to succeed supplies
 * the caller's state. The cursor keeps the last two states and a depth counter: the first step
 * only reports the initial state, and later steps move the current state into previous before the
 * new one takes its place. The built-in frame-pointer reader follows the saved chain on the stack,
 * reading two words at the frame pointer through the task memory copy.
 */
#include "RUDERizorReporter/FrameCursor.h"

#include "RUDERizorReporter/DwarfFrameReader.h"

namespace ruderizor {
namespace {

// A new program counter at or below this value ends the walk with RUDERIZOR_FRAME_NO_FRAME instead
// of being reported as a frame.
constexpr uint64_t kLowestProgramCounter = 0x1000;

}  // namespace

const char* ruderizor_frame_strerror(int error) {
    switch (error) {
        case RUDERIZOR_FRAME_OK:
            return "No error";
        case RUDERIZOR_FRAME_UNKNOWN:
            return "Unknown error";
        case RUDERIZOR_FRAME_NO_FRAME:
            return "No frames are available";
        case RUDERIZOR_FRAME_BAD_FRAME:
            return "Corrupted frame";
        case RUDERIZOR_FRAME_NOT_SUPPORTED:
            return "Operation not supported";
        case RUDERIZOR_FRAME_INVALID_ARG:
            return "Invalid argument";
        case RUDERIZOR_FRAME_INTERNAL:
            return "Internal error";
        case RUDERIZOR_FRAME_BAD_REGISTER:
            return "Invalid register";
        default:
            return "Unhandled error code";
    }
}

// Both slots start as copies of the initial state and depth starts at 0, so the first call to next
// reports that state without reading any memory.
void ruderizor_async_frame_cursor_init(ruderizor_async_frame_cursor* cursor, ruderizor_task_t task,
                                       const ruderizor_async_thread_state* state,
                                       ruderizor_async_image_list* image_list) {
    cursor->task = task;
    cursor->image_list = image_list;
    cursor->depth = 0;
    ruderizor_async_thread_state_copy(&cursor->current_frame, state);
    ruderizor_async_thread_state_copy(&cursor->previous_frame, state);
}

ruderizor_frame_error_t ruderizor_async_frame_cursor_next(ruderizor_async_frame_cursor* cursor) {
    // DWARF unwinding is tried first; the frame-pointer chain is used only when it fails.
    static const ruderizor_frame_reader_fn readers[] = {&ruderizor_async_frame_read_dwarf,
                                                        &ruderizor_async_frame_read_frame_pointer};
    return ruderizor_async_frame_cursor_next_with_readers(cursor, readers,
                                                          sizeof(readers) / sizeof(readers[0]));
}

ruderizor_frame_error_t ruderizor_async_frame_cursor_next_with_readers(
    ruderizor_async_frame_cursor* cursor, const ruderizor_frame_reader_fn* readers, size_t count) {
    // The first step reports the initial registers already held in current_frame.
    if (cursor->depth == 0) {
        cursor->depth = 1;
        return RUDERIZOR_FRAME_OK;
    }
    // At depth 1, previous_frame still holds a copy of the initial state rather than a callee, so
    // the readers get null instead.
    const ruderizor_async_thread_state* previous = cursor->depth == 1 ? nullptr : &cursor->previous_frame;
    // This check comes after the depth 0 step, so the first call succeeds even with no readers.
    if (count == 0) {
        return RUDERIZOR_FRAME_INVALID_ARG;
    }
    ruderizor_async_thread_state next;
    ruderizor_frame_error_t error = RUDERIZOR_FRAME_UNKNOWN;
    // Each reader writes into the scratch `next`. If none succeeds, the error returned is the last
    // reader's, for example BAD_FRAME from the frame-pointer reader after DWARF failed.
    for (size_t i = 0; i < count; ++i) {
        error = readers[i](cursor->task, cursor->image_list, &cursor->current_frame, previous, &next);
        if (error == RUDERIZOR_FRAME_OK) {
            break;
        }
    }
    if (error != RUDERIZOR_FRAME_OK) {
        return error;
    }
    // Register 0 is the program counter. A new pc that is missing, or is for example 0x800, ends
    // the walk, and the cursor keeps its state and depth.
    if (!ruderizor_async_thread_state_has_reg(&next, 0) ||
        ruderizor_async_thread_state_read_reg(&next, 0) <= kLowestProgramCounter) {
        return RUDERIZOR_FRAME_NO_FRAME;
    }
    // Current must be copied into previous before being overwritten, or the next step would
    // compare the new frame with itself.
    ruderizor_async_thread_state_copy(&cursor->previous_frame, &cursor->current_frame);
    ruderizor_async_thread_state_copy(&cursor->current_frame, &next);
    cursor->depth += 1;
    return RUDERIZOR_FRAME_OK;
}

ruderizor_frame_error_t ruderizor_async_frame_cursor_get_reg(const ruderizor_async_frame_cursor* cursor,
                                                             uint32_t reg, uint64_t* value) {
    // The index is checked against the register count before has_reg sees it.
    if (reg >= ruderizor_async_thread_state_reg_count(&cursor->current_frame) ||
        !ruderizor_async_thread_state_has_reg(&cursor->current_frame, reg)) {
        return RUDERIZOR_FRAME_NOT_SUPPORTED;
    }
    *value = ruderizor_async_thread_state_read_reg(&cursor->current_frame, reg);
    return RUDERIZOR_FRAME_OK;
}

ruderizor_frame_error_t ruderizor_async_frame_read_frame_pointer(ruderizor_task_t task,
                                                                 ruderizor_async_image_list*,
                                                                 const ruderizor_async_thread_state* current,
                                                                 const ruderizor_async_thread_state* previous,
                                                                 ruderizor_async_thread_state* next) {
    // Register 1 holds the frame pointer and register 0 the program counter, matching the
    // numbering the cursor uses.
    constexpr uint32_t kFramePointer = 1;
    if (!ruderizor_async_thread_state_has_reg(current, kFramePointer)) {
        return RUDERIZOR_FRAME_BAD_FRAME;
    }
    uint64_t fp = ruderizor_async_thread_state_read_reg(current, kFramePointer);
    // A zero frame pointer ends the chain.
    if (fp == 0) {
        return RUDERIZOR_FRAME_NO_FRAME;
    }
    // Where the stack grows down (direction 2), callers lie at higher addresses. A frame pointer
    // below the callee's, such as 0x7000 after 0x8000, means the chain went backwards and is
    // rejected. The check is skipped for the first step or when the callee has no frame pointer.
    if (previous != nullptr && ruderizor_async_thread_state_has_reg(previous, kFramePointer)) {
        uint64_t previousFp = ruderizor_async_thread_state_read_reg(previous, kFramePointer);
        bool growsDown = ruderizor_async_thread_state_stack_direction(current) == 2;
        if ((growsDown && fp < previousFp) || (!growsDown && fp > previousFp)) {
            return RUDERIZOR_FRAME_BAD_FRAME;
        }
    }
    // With 8-byte registers, 16 bytes are read at fp: [fp] is the saved frame pointer and [fp+8]
    // the return address. Otherwise two 4-byte words are read at [fp] and [fp+4] and
    // zero-extended.
    uint64_t width = ruderizor_async_thread_state_greg_size(current);
    uint64_t words[2] = {};
    if (width == 8) {
        if (ruderizor_async_task_memcpy(task, fp, 0, words, sizeof(words)) != RUDERIZOR_ESUCCESS) {
            return RUDERIZOR_FRAME_BAD_FRAME;
        }
    } else {
        uint32_t narrow[2] = {};
        if (ruderizor_async_task_memcpy(task, fp, 0, narrow, sizeof(narrow)) != RUDERIZOR_ESUCCESS) {
            return RUDERIZOR_FRAME_BAD_FRAME;
        }
        words[0] = narrow[0];
        words[1] = narrow[1];
    }
    // The caller keeps the current state's layout but drops every register, so only the frame
    // pointer and pc below are known. The pc comes from a return address, so it is marked as not
    // exact.
    ruderizor_async_thread_state_copy(next, current);
    ruderizor_async_thread_state_clear_all(next);
    next->exact_pc = false;
    ruderizor_async_thread_state_write_reg(next, kFramePointer, words[0]);
    ruderizor_async_thread_state_write_reg(next, 0, words[1]);
    return RUDERIZOR_FRAME_OK;
}

}  // namespace ruderizor
