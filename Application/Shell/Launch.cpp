/*
 * Runs the application's launch sequence. Settings defaults are registered first, then telemetry,
 * the appearance, the launch count, the notification request chain, custom links, the update check
 * and the hot keys. The icon and Services steps come last. Steps taken from launchSteps_ are
 * skipped when empty. Callbacks that may run later hold a QPointer to the delegate, so they do
 * nothing once it is destroyed.
 */
#include <QPointer>

#include "Application/Commands/Settings.h"
#include "Application/Editor/CustomLinks.h"
#include "Application/Shell/AppDelegate.h"
#include "Application/Shell/CommandRunner.h"
#include "Application/Shell/DefaultSettings.h"
#include "Application/Shell/Diagnostics.h"
#include "Application/Shell/GlobalHotKeys.h"
#include "Application/Shell/LaunchCount.h"
#include "Platform/AppKit/ApplicationControl.h"
#include "Platform/AppKit/SoftwareUpdater.h"
#include "Platform/AppKit/UserNotifications.h"
#include "Platform/Foundation/Dispatch.h"

namespace scrivloom {

void AppDelegate::bindShortcuts() {
    if (launchSteps_.bindShortcuts) {
        launchSteps_.bindShortcuts();
    }
}

void AppDelegate::didRegisterForRemoteNotifications(bool registered) {
    remoteNotificationsRegistered_ = registered;
    qCInfo(lcLaunch, registered ? "register success" : "register fail");
}

bool AppDelegate::applicationOpenUntitledFile() {
    showMainWindow();
    return false;
}

void AppDelegate::applicationDidFinishLaunching() {
    // Registered before any setting is read below.
    registerDefaultSettings();
    if (launchSteps_.startTelemetry) {
        launchSteps_.startTelemetry();
    }

    // An unset colour reads as an empty string; it, like any value but "light" or "dark", leaves
    // the appearance alone.
    const std::string color = settings::color().get().value_or(std::string());
    if (color == "light") {
        platform::ApplicationControl::setAppearance(platform::ApplicationControl::Appearance::Light);
    } else if (color == "dark") {
        platform::ApplicationControl::setAppearance(platform::ApplicationControl::Appearance::Dark);
    }

    countLaunch();

    QPointer<AppDelegate> weakSelf(this);
    using namespace platform::UserNotifications;
    // On an error nothing more happens. On success, registration is started from the main thread,
    // and its result is stored only if the delegate still exists.
    requestAuthorization(Badge | Sound | Alert, [weakSelf](bool, std::optional<QString> error) {
        if (error) {
            qCInfo(lcLaunch, "Error requesting authorization");
            return;
        }
        qCInfo(lcLaunch, "Notification authorization ok, registering for remote notifications");
        platform::Dispatch::main().async([weakSelf] {
            registerForRemoteNotifications([weakSelf](bool registered) {
                if (weakSelf) {
                    weakSelf->didRegisterForRemoteNotifications(registered);
                }
            });
        });
    });

    CustomLinks::load();
    updater_->checkForUpdatesInBackground();

    // Emptied first, so a second run does not keep earlier observations next to the new ones.
    shortcutObservations_.clear();
    for (const ValueSetting& hotKey : hotKeySettings()) {
        shortcutObservations_.push_back(hotKey.observe([weakSelf] {
            // Observers run on the thread that changed the setting.
            platform::Dispatch::main().async([weakSelf] {
                if (weakSelf) {
                    weakSelf->bindShortcuts();
                }
            });
        }));
    }
    // Bound once now, because the observers fire only on a later change.
    bindShortcuts();

    if (launchSteps_.setIcon) {
        launchSteps_.setIcon(settings::appIconIndex().get());
    }
    if (launchSteps_.registerServicesProvider) {
        launchSteps_.registerServicesProvider();
    }
    // Gathered only when the setting allows it and the step is installed.
    if (settings::offerThirdPartyServices().get() && launchSteps_.gatherThirdPartyServices) {
        launchSteps_.gatherThirdPartyServices();
    }
}

}  // namespace scrivloom
