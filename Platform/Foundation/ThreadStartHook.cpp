/*
 * Keeps one process-wide hook in an atomic slot; each run loads it once and calls it only when it
 * is non-null.
 */
#include "Platform/Foundation/ThreadStartHook.h"

#include <atomic>

namespace platform {
namespace {

std::atomic<ThreadStartHook> hookSlot{nullptr};

}  // namespace

void setThreadStartHook(ThreadStartHook hook) {
    hookSlot.store(hook);
}

void runThreadStartHook() {
    if (ThreadStartHook hook = hookSlot.load()) {
        hook();
    }
}

}  // namespace platform
