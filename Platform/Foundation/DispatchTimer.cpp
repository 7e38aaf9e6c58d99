/*
 * Arms a timer's shared core with the process-wide scheduler on resume, and disarms it on the
 * first cancel.
 */
#include "Platform/Foundation/DispatchTimer.h"

#include "Platform/Foundation/DispatchRuntime.h"
#include "Platform/Foundation/TimerScheduler.h"

namespace platform::detail {

void DispatchTimer::resume() {
    timerScheduler().arm(core_);
}

void DispatchTimer::cancel() {
    // The exchange lets only the first cancel disarm, so the destructor's cancel after an explicit
    // one returns at once.
    if (core_->cancelled.exchange(true)) {
        return;
    }
    timerScheduler().disarm(*core_);
}

}  // namespace platform::detail
