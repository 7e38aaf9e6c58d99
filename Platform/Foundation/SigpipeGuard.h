#pragma once

#include <signal.h>

namespace platform {

// Writing to a pipe or socket whose reader is gone raises SIGPIPE, whose
// default action ends the whole program. While a guard lives, SIGPIPE is
// blocked on the calling thread only (the process-wide disposition stays as
// the program set it); a SIGPIPE raised meanwhile is taken off the thread
// before the previous mask comes back, so it is never delivered late.
class SigpipeGuard {
public:
    SigpipeGuard();
    SigpipeGuard(const SigpipeGuard&) = delete;
    SigpipeGuard& operator=(const SigpipeGuard&) = delete;
    ~SigpipeGuard();

private:
    sigset_t sigpipe_;
    sigset_t previousMask_;
    bool wasPending_ = false;
};

}  // namespace platform
