#include <QPointer>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>
#include <cstdio>
#include <string_view>

#include "Application/Commands/Settings.h"
#include "Application/Editor/CustomLinks.h"
#include "Application/Shell/AppDelegate.h"
#include "Application/Shell/CommandRunner.h"
#include "Application/Shell/Diagnostics.h"
#include "Application/Shell/Selectors.h"
#include "Platform/AppKit/ApplicationControl.h"
#include "Platform/AppKit/Bundle.h"
#include "Platform/AppKit/SoftwareUpdater.h"
#include "Platform/AppKit/UserNotifications.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Http.h"
#include "Platform/Foundation/PropertyList.h"

namespace scrivloom {

namespace {

// The notice of a first launch goes to the address in
// settings::firstLaunchNoticeURL(), which is empty unless the user sets one:
// nothing leaves the machine by default.
void sendFirstLaunchNotice() {
    const std::string base = settings::firstLaunchNoticeURL().get().value_or(std::string());
    const QUrl baseURL(QString::fromStdString(base));
    if (base.empty() || !baseURL.isValid() ||
        (baseURL.scheme() != QLatin1String("https") && baseURL.scheme() != QLatin1String("http"))) {
        return;
    }
    QUrl url = baseURL.resolved(QUrl(QStringLiteral("saleNotify.php")));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("msg"), QStringLiteral("ScrivloomFirstLaunchSparkle"));
    url.setQuery(query);
    const std::string address = url.toString(QUrl::FullyEncoded).toStdString();
    platform::Dispatch::global().async([address] { platform::Http::get(address); });
}

const char* kindName(const platform::PlistValue& value) {
    if (value.is<bool>() || value.is<std::int64_t>() || value.is<double>()) {
        return "a number";
    }
    if (value.is<std::string>()) {
        return "text";
    }
    if (value.is<platform::PlistArray>()) {
        return "a list";
    }
    if (value.is<platform::PlistDict>()) {
        return "a dictionary";
    }
    if (value.is<platform::PlistDate>()) {
        return "a date";
    }
    return "data";
}

// A setting stored as another kind of value than its default cannot mean
// what the user wanted; they hear about it once per launch, and the stored
// value is kept so that nothing they set is lost.
void reportMistypedSettings(const platform::PlistDict& registered) {
    const auto current = platform::UserDefaults::standard().dictionaryRepresentation();
    for (const auto& [key, registeredValue] : registered) {
        const auto stored = current.find(key);
        if (stored == current.end()) {
            continue;
        }
        const char* expected = kindName(registeredValue);
        const char* found = kindName(stored->second);
        if (std::string_view(expected) != found) {
            qCWarning(lcLaunch, "the setting \"%s\" holds %s where %s belongs.", key.c_str(), found,
                      expected);
        }
    }
}

}  // namespace

bool AppDelegate::registerDefaults() {
    const auto path = platform::Bundle::pathForResource(QStringLiteral("Defaults"), QStringLiteral("plist"));
    std::string error;
    const auto value = path ? platform::PropertyList::readFile(path->toStdString(), &error) : std::nullopt;
    const platform::PlistDict* defaults = value ? value->get<platform::PlistDict>() : nullptr;
    if (defaults == nullptr) {
        const std::string why =
            path ? path->toStdString() + (error.empty() ? "" : ": " + error) : "Defaults.plist is missing";
        qCWarning(lcLaunch, "the default settings could not be read (%s); built-in defaults apply.",
                  why.c_str());
        return false;
    }
    platform::UserDefaults::standard().registerDefaults(*defaults);
    reportMistypedSettings(*defaults);
    return true;
}

std::int64_t AppDelegate::launchCount() {
    const IntegerSetting counted = settings::launchCount();
    const auto stored = counted.object();
    if (!stored || !(stored->is<std::int64_t>() || stored->is<double>())) {
        return 0;
    }
    return counted.get();
}

void AppDelegate::countLaunch() {
    const std::int64_t count = launchCount();
    if (count == 0) {
        sendFirstLaunchNotice();
    }
    settings::launchCount().set(count + 1);
}

HotKeyActions AppDelegate::hotKeyActions() {
    QPointer<AppDelegate> weakSelf(this);
    HotKeyActions actions;
    actions.showMainWindow = [weakSelf] {
        if (weakSelf) {
            weakSelf->showMainWindow();
        }
    };
    actions.captureScreen = [weakSelf] {
        if (weakSelf) {
            weakSelf->perform(selectors::kOCRScreen);
        }
    };
    actions.transformClipboard = [weakSelf] {
        if (weakSelf && !weakSelf->runner().isRunPending()) {
            weakSelf->outsideRequests().quickClipboardActionFromHotKey();
        }
    };
    return actions;
}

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
    registerDefaults();
    if (launchSteps_.startTelemetry) {
        launchSteps_.startTelemetry();
    }

    const std::string color = settings::color().get().value_or(std::string());
    if (color == "light") {
        platform::ApplicationControl::setAppearance(platform::ApplicationControl::Appearance::Light);
    } else if (color == "dark") {
        platform::ApplicationControl::setAppearance(platform::ApplicationControl::Appearance::Dark);
    }

    countLaunch();

    QPointer<AppDelegate> weakSelf(this);
    using namespace platform::UserNotifications;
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
    bindShortcuts();

    if (launchSteps_.setIcon) {
        launchSteps_.setIcon(settings::appIconIndex().get());
    }
    if (launchSteps_.registerServicesProvider) {
        launchSteps_.registerServicesProvider();
    }
    if (settings::offerThirdPartyServices().get() && launchSteps_.gatherThirdPartyServices) {
        launchSteps_.gatherThirdPartyServices();
    }
}

}  // namespace scrivloom
