#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace platform::UserNotifications {

// What a notification may do.
enum Option : int { Badge = 1, Sound = 2, Alert = 4 };

// Asks for permission to notify with `options`. Desktop notifications need no
// permission, so the answer is always granted without an error; like any
// permission answer it arrives on another thread, never inside this call.
void requestAuthorization(int options,
                          std::function<void(bool granted, std::optional<QString> error)> completion);

// Registers for notifications pushed by the sync peer. The sync folder's
// watcher delivers them, so registering cannot fail: `completion` gets true
// on the main queue.
void registerForRemoteNotifications(std::function<void(bool registered)> completion);

}  // namespace platform::UserNotifications
