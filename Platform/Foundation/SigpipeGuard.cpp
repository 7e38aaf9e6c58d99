#include "Platform/Foundation/SigpipeGuard.h"

#include <pthread.h>

#include <cerrno>
#include <ctime>

namespace platform {

SigpipeGuard::SigpipeGuard() {
    sigemptyset(&sigpipe_);
    sigaddset(&sigpipe_, SIGPIPE);
    sigset_t pending;
    sigemptyset(&pending);
    wasPending_ = ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
    ::pthread_sigmask(SIG_BLOCK, &sigpipe_, &previousMask_);
}

SigpipeGuard::~SigpipeGuard() {
    // One that was pending before the guard belongs to someone else and stays.
    if (!wasPending_) {
        const timespec noWait{};
        while (::sigtimedwait(&sigpipe_, nullptr, &noWait) < 0 && errno == EINTR) {
        }
    }
    ::pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
}

}  // namespace platform
