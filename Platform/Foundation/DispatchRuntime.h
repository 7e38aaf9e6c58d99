#pragma once

namespace platform::detail {

class MainQueue;
class TimerScheduler;

// The process-wide parts of the dispatch layer. They are made on first use and
// deliberately never destroyed, so worker threads still running while the
// process exits never touch a destroyed queue or scheduler.
MainQueue& mainQueue();
TimerScheduler& timerScheduler();

}  // namespace platform::detail
