/*
 * Holds a test's hook in an atomic pointer; at() asks that hook, and answers 0 when none is
 * installed.
 */
#include "Platform/Foundation/FaultPoints.h"

#include <atomic>

namespace platform::faults {
namespace {

std::atomic<Hook> installed{nullptr};

}  // namespace

void setHook(Hook hook) {
    installed.store(hook);
}

int at(Point point, const std::filesystem::path& file) {
    // A relaxed load keeps the path without a hook to one cheap read.
    const Hook hook = installed.load(std::memory_order_relaxed);
    return hook != nullptr ? hook(point, file) : 0;
}

}  // namespace platform::faults
