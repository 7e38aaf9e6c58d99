#pragma once

namespace ruderizor {

// Gives the calling thread its own alternate signal stack, so that a signal
// caused by overflowing the thread's normal stack can still run its handler.
// The stack is 64 KiB plus the system's minimum signal stack size, mapped
// fresh with an inaccessible guard page below it; it is released when the
// thread ends. A thread that already has one (ours or its own) keeps it.
// Answers false with errno set when the stack cannot be mapped or installed.
bool ruderizor_install_thread_signal_stack();

}  // namespace ruderizor
