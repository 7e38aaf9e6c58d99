#pragma once

#include <string_view>

#include "RUDERizorReporter/ThreadState.h"

namespace ruderizor {

using ruderizor_capture_callback = int (*)(ruderizor_async_thread_state* state, void* context);

// The processor this program was built for, as uname(2) names it
// ("x86_64", "aarch64"); "unknown" for one not listed here.
const char* ruderizor_build_processor();

// Whether crash capture can read `processor`'s registers and signal frames:
// only "x86_64". Built for another processor, ruderizor_capture_thread_state
// answers RUDERIZOR_ENOTSUP without calling back and a state taken from a
// signal frame has no valid register, so the reporter refuses to enable
// rather than write reports without stacks.
bool ruderizor_capture_supports_processor(std::string_view processor);

// Captures the calling thread's registers as they are where this function is
// called from (x86-64 only, see above): the program counter is the return address into the caller and
// the stack and frame pointers are the caller's, so unwinding the state starts
// in the routine that asked. Calls `callback` with the state and answers what
// it answers. Async-signal-safe.
extern "C" int ruderizor_capture_thread_state(ruderizor_capture_callback callback, void* context);

}  // namespace ruderizor
