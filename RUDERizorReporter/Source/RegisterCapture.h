#pragma once

#include "RUDERizorReporter/Source/ThreadState.h"

namespace ruderizor {

using ruderizor_capture_callback = int (*)(ruderizor_async_thread_state* state, void* context);

// Captures the calling thread's registers as they are where this function is
// called from: the program counter is the return address into the caller and
// the stack and frame pointers are the caller's, so unwinding the state starts
// in the routine that asked. Calls `callback` with the state and answers what
// it answers. Async-signal-safe.
extern "C" int ruderizor_capture_thread_state(ruderizor_capture_callback callback, void* context);

}  // namespace ruderizor
