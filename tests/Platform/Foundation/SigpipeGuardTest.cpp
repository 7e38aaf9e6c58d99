/*
 * Checks that SigpipeGuard blocks SIGPIPE for the current thread while it lives, so a write to a
 * closed pipe fails with EPIPE instead of ending the process. On leaving, it restores the mask and
 * leaves no SIGPIPE raised inside it pending. A SIGPIPE already pending before the guard began is
 * still pending afterwards.
 */
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>

#include "Platform/Foundation/SigpipeGuard.h"

namespace {

bool sigpipePending() {
    sigset_t pending;
    sigemptyset(&pending);
    // True only when sigpending succeeds and reports SIGPIPE as raised but not yet delivered.
    return ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
}

bool sigpipeBlocked() {
    sigset_t mask;
    ::pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    // The mask was read above with a null new set, which changes nothing.
    return sigismember(&mask, SIGPIPE) == 1;
}

TEST(SigpipeGuard, AWriteToAClosedPipeFailsWithoutEndingTheProcess) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    // With the read end closed, writing raises SIGPIPE; the mask must start unblocked so that the
    // checks see the guard's own effect.
    ASSERT_FALSE(sigpipeBlocked());
    {
        const platform::SigpipeGuard guard;
        EXPECT_TRUE(sigpipeBlocked());
        errno = 0;
        EXPECT_EQ(::write(fds[1], "x", 1), -1);
        EXPECT_EQ(errno, EPIPE);
    }
    EXPECT_FALSE(sigpipePending());
    EXPECT_FALSE(sigpipeBlocked());
    ::close(fds[1]);
}

TEST(SigpipeGuard, LeavesASignalThatWasPendingBeforeIt) {
    sigset_t sigpipe;
    sigemptyset(&sigpipe);
    sigaddset(&sigpipe, SIGPIPE);
    // Blocking first and then raising the signal at this thread leaves it pending before the guard
    // starts.
    sigset_t previous;
    ::pthread_sigmask(SIG_BLOCK, &sigpipe, &previous);
    ::pthread_kill(::pthread_self(), SIGPIPE);
    ASSERT_TRUE(sigpipePending());
    { const platform::SigpipeGuard guard; }
    EXPECT_TRUE(sigpipePending());
    const timespec noWait{};
    // A zero timeout takes the pending signal without waiting, so it is not delivered when the old
    // mask is restored below.
    EXPECT_EQ(::sigtimedwait(&sigpipe, nullptr, &noWait), SIGPIPE);
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace
