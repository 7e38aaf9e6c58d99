#pragma once

#include <sys/types.h>

#include <cstdint>

#include "RUDERizorReporter/RUDERizorError.h"
#include "RUDERizorReporter/ThreadState.h"

namespace ruderizor {

// Stops the process's other threads while a report is written, without a
// tracer: each thread is sent a real-time signal reserved at set-up, whose
// handler copies the thread's registers into a slot prepared beforehand and
// waits on a futex until it is released. Everything after set-up is
// async-signal-safe.

// The most threads one report lists; further ones are left out.
inline constexpr uint32_t kMaxStoppedThreads = 1024;
// How long the writer waits for threads to report in.
inline constexpr uint64_t kStopTimeoutNanoseconds = 100'000'000;

// Reserves the stop signal (the highest of SIGRTMIN+1 … SIGRTMAX still at its
// default action), installs its handler and maps the slots. Calling it again
// keeps what the first call set up. False with `error` set when no signal is
// free or the slots cannot be mapped.
bool ruderizor_thread_stopper_prepare(ReporterError* error);

// The reserved signal, or 0 before set-up.
int ruderizor_thread_stopper_signal();

// Lists the process's threads (/proc/self/task, in the kernel's order) and
// stops all but the calling thread, waiting at most kStopTimeoutNanoseconds
// for them. Answers the number of threads listed, the calling one included;
// 0 when the list cannot be read or another stop is in progress.
uint32_t ruderizor_thread_stopper_stop_all();

// The listed threads, by index below the count stop_all answered.
pid_t ruderizor_thread_stopper_thread(uint32_t index);
// The registers of a stopped thread; false for the calling thread and for a
// thread that did not report in (it blocks the signal, or was too slow).
bool ruderizor_thread_stopper_state(uint32_t index, ruderizor_async_thread_state* state);

// Lets every stopped thread go on and ends the stop.
void ruderizor_thread_stopper_resume_all();

}  // namespace ruderizor
