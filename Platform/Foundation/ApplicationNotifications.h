#pragma once

namespace platform {

// Names of the application-state notifications that the application shell
// posts on NotificationCenter::defaultCenter(), on the main thread, with the
// application object (or nothing) as sender. Code below the shell follows the
// application's activity through these instead of through the GUI toolkit.

// The application became active again: a window of it has the focus.
inline constexpr const char kApplicationWillBecomeActiveNotification[] = "ApplicationWillBecomeActive";
// The application stopped being active: it lost the focus or was hidden.
inline constexpr const char kApplicationDidResignActiveNotification[] = "ApplicationDidResignActive";

}  // namespace platform
