#pragma once

#include <functional>

namespace platform {

// What is kept when a library ends the process with exit() from under the
// program: the toolkit does so on the spot when its display connection
// breaks (the X server ended, the session's display went away), without
// returning to the event loop, so no quit of the program's own runs.
//
// Armed on a thread, `rescue` runs when that thread calls exit(), before
// any object with static storage duration is destroyed and before the
// functions registered with atexit (the objects with thread storage
// duration of the exiting thread go first); the process then ends as
// endProcess(kStatus) ends it, so that the statics background work still
// reads are never taken apart under it. The program's own end (endProcess)
// does not run it, nor does exit() called on another thread.
//
// Arm it on the thread whose end is the process's end (the main thread):
// a thread that ends while armed runs its rescue as exit() would. `rescue`
// must not call exit() or wait for work of the thread it runs on; it may
// wait for other threads, which still run. Arming again replaces the rescue.
class ExitRescue {
public:
    // A library that ends the process reports a failure.
    static constexpr int kStatus = 1;

    static void arm(std::function<void()> rescue);
    static void disarm();
};

}  // namespace platform
