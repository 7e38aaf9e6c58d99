#pragma once

namespace platform {

// Ends the process with `status` once the program has done what it does at
// its end: the settings waiting to be saved reach their file and the
// standard streams are flushed; then the process ends without taking its
// static objects apart and without the functions registered with atexit.
//
// Work on background threads (the figures of a long note, a command, a
// recognition, a script) may still run when the program ends, and it reads
// tables the process made once and keeps in statics: a normal exit destroys
// them under that work and the quit ends in a crash, which the next start
// reports. Nothing that must reach the disk may therefore wait for a static's
// destructor: the caller writes it before calling this.
//
// In a build with the leak checker the check runs first, as it would at a
// normal exit; leaks end the process with the checker's status instead. In a
// build with the race detector the process ends normally, so that a race
// it reported still shows in the status.
// Any thread; never returns.
[[noreturn]] void endProcess(int status);

}  // namespace platform
