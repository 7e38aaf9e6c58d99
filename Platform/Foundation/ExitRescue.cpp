#include "Platform/Foundation/ExitRescue.h"

#include <utility>

#include "Platform/Foundation/ProcessEnd.h"

namespace platform {
namespace {

// exit() destroys the exiting thread's objects of thread storage duration
// before any static one, and before it calls what atexit registered: this
// one's destructor is the first thing a library's exit() runs.
struct ArmedRescue {
    std::function<void()> rescue;

    ~ArmedRescue() {
        if (const auto run = std::exchange(rescue, {})) {
            run();
            endProcess(ExitRescue::kStatus);
        }
    }
};

thread_local ArmedRescue armed;

}  // namespace

void ExitRescue::arm(std::function<void()> rescue) {
    armed.rescue = std::move(rescue);
}

void ExitRescue::disarm() {
    armed.rescue = {};
}

}  // namespace platform
