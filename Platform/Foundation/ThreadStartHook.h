#pragma once

namespace platform {

// One process-wide function that every thread the platform layers start
// (dispatch workers, serial queues, the timer thread, the HTTP session's,
// reachability's, memory-pressure and folder watchers) runs first, before
// any work. Crash reporting sets it so that each such thread gets what it needs
// to report its own failures (its alternate signal stack). Safe to set and
// read from any thread; null runs nothing.
using ThreadStartHook = void (*)();

void setThreadStartHook(ThreadStartHook hook);

// Runs the hook on the calling thread, if one is set.
void runThreadStartHook();

}  // namespace platform
