#include "Application/Shell/TelemetryStart.h"

#include <QApplication>
#include <QDesktopServices>
#include <QPointer>
#include <QScreen>
#include <QUrl>

#include "Application/Commands/Settings.h"
#include "Application/Shell/Diagnostics.h"
#include "Platform/AppKit/ApplicationStateNotifier.h"
#include "Platform/Foundation/DeviceInfo.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Keychain.h"
#include "Platform/Foundation/Paths.h"
#include "ZedEzedid/Internals/Channel/ZEDEChannelGroupDefault.h"
#include "ZedEzedid/Internals/Util/ZEDEUtility.h"
#include "ZedEzedid/ZEDEDependencyConfiguration.h"
#include "ZedEzedidAnalytics/ZEDEAnalytics.h"
#include "ZedEzedidCrashes/ZEDECrashes.h"

namespace scrivloom {
namespace {

// The URL in the setting, when it is one telemetry may send to. A value of
// another kind is already reported with the other mistyped settings.
std::optional<std::string> endpointSetting(const ValueSetting& setting) {
    const auto stored = setting.object();
    const std::string* url = stored ? stored->get<std::string>() : nullptr;
    if (url == nullptr || url->empty()) {
        return std::nullopt;
    }
    if (!zedezedid::ZEDEZedEzedid::isAcceptedLogUrl(*url)) {
        qCWarning(lcTelemetry,
                  "the setting \"%s\" is no https address (nor http on this machine); telemetry is kept here "
                  "and not sent.",
                  setting.key().c_str());
        return std::nullopt;
    }
    return *url;
}

// Whether this run started telemetry; asking the client would make it.
bool telemetryStarted = false;

// Shares an object the application owns for its whole run, without owning it.
template <typename T>
std::shared_ptr<void> unowned(T* object) {
    return std::shared_ptr<void>(static_cast<void*>(object), [](void*) {});
}

}  // namespace

zedezedid::ZEDEServiceList telemetryServices() {
    return std::vector<const zedezedid::ZEDEServiceCommon*>{zedezedid::ZEDEAnalytics::serviceClass(),
                                                            zedezedid::ZEDECrashes::serviceClass()};
}

void startTelemetry(QObject& delegate) {
    QPointer<QObject> weakDelegate(&delegate);
    // Off the main thread: even a keyring that asks nothing waits for the
    // session bus, and the window must not wait for it.
    platform::Dispatch::global().async([weakDelegate] {
        std::string secret;
        // Never unlocking: the keyring's unlock prompt would come up before
        // the window, unasked for, and take the keys meant for the note.
        const auto status = platform::Keychain::standard()->copyWithoutUnlocking(
            platform::FileManager::applicationIdentifier(), kTelemetryAppSecretAccount, secret);
        platform::Dispatch::main().async([weakDelegate, status, secret = std::move(secret)] {
            // The application ended while the keychain was read.
            if (weakDelegate) {
                startTelemetry(*weakDelegate, status, secret);
            }
        });
    });
}

void startTelemetry(QObject& delegate, platform::KeychainStatus status, const std::string& secret) {
    if (status == platform::KeychainStatus::Locked) {
        qCInfo(lcTelemetry, "Telemetry is off for this run: the keyring is locked.");
        return;
    }
    if (status == platform::KeychainStatus::Failure) {
        qCInfo(lcTelemetry, "Telemetry is off for this run: the keychain could not be read.");
        return;
    }
    if (status != platform::KeychainStatus::Success || secret.empty()) {
        qCInfo(lcTelemetry, "Telemetry is off: no app secret is stored.");
        return;
    }
    zedezedid::ZEDEDependencyConfiguration::setIngestionBaseUrl(
        endpointSetting(settings::telemetryIngestionURL()));
    zedezedid::ZEDEDependencyConfiguration::setDevOzederiroBaseUrl(
        endpointSetting(settings::telemetryDevOzederiroURL()));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // In device-independent pixels, the toolkit's own unit: a screen
        // scaled by two reports the size its windows are laid out in, as on a
        // screen that is not scaled, not twice that.
        const QSize size = screen->size();
        platform::DeviceInfo::setScreenSize(size.width(), size.height());
    }
    zedezedid::ZEDEUtility::registerApplication({
        .isHidden = &platform::ApplicationStateNotifier::isHidden,
        .openUrl =
            [](const std::string& url) {
                return QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
            },
        .object = unowned(qApp),
        .delegate = unowned(&delegate),
    });
    zedezedid::ZEDEZedEzedid::start(secret, telemetryServices());
    telemetryStarted = true;
}

void waitForTelemetryLogs() {
    if (!telemetryStarted) {
        return;
    }
    if (const auto group = zedezedid::ZEDEZedEzedid::sharedInstance()->channelGroup()) {
        group->logsDispatchQueue()->sync([] {});
    }
}

}  // namespace scrivloom
