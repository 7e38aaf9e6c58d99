/*
 * Answers permission and registration requests without asking anyone. Each request posts its
 * completion to a dispatch queue, authorization to the global one and registration to the main
 * one, and always reports success.
 */
#include "Platform/AppKit/UserNotifications.h"

#include "Platform/Foundation/Dispatch.h"

namespace platform::UserNotifications {

void requestAuthorization(int, std::function<void(bool, std::optional<QString>)> completion) {
    Dispatch::global().async([completion = std::move(completion)] {
        if (completion) {
            completion(true, std::nullopt);
        }
    });
}

void registerForRemoteNotifications(std::function<void(bool)> completion) {
    Dispatch::main().async([completion = std::move(completion)] {
        if (completion) {
            completion(true);
        }
    });
}

}  // namespace platform::UserNotifications
