// The client's settings operations: install id, logging, log URL, device
// details, user id, custom properties, storage limit, debugger test.
#include "ZedEzedid/Internals/Channel/ZEDEChannelGroupDefault.h"
#include "ZedEzedid/Internals/Channel/ZEDEChannelUnitProtocol.h"
#include "ZedEzedid/Internals/Channel/ZEDEDevOzederiroChannelDelegate.h"
#include "ZedEzedid/Internals/Context/Device/ZEDEDeviceTracker.h"
#include "ZedEzedid/Internals/Context/UserId/ZEDEUserIdContext.h"
#include "ZedEzedid/Internals/DelegateForwarder/ZEDEDelegateForwarder.h"
#include "ZedEzedid/Internals/Ingestion/ZEDEHttpIngestion.h"
#include "ZedEzedid/Internals/Model/ZEDECustomPropertiesLog.h"
#include "ZedEzedid/Internals/Util/ZEDEInstallId.h"
#include "ZedEzedid/Internals/Util/ZEDEUtility.h"
#include "ZedEzedid/Model/ZEDECustomProperties.h"
#include "ZedEzedid/ZEDEDebugger.h"
#include "ZedEzedid/ZEDEZedEzedid.h"

namespace zedezedid {

std::string ZEDEZedEzedid::installId() {
    std::lock_guard lock(sharedInstance()->monitor_);
    return ZEDEInstallId::installId();
}

ZEDELogLevel ZEDEZedEzedid::logLevel() {
    return ZEDELogger::currentLogLevel();
}

void ZEDEZedEzedid::setLogLevel(ZEDELogLevel level) {
    ZEDELogger::setCurrentLogLevel(level);
    ZEDEDelegateForwarder::flushTraceBuffer();
}

ZEDELogHandler ZEDEZedEzedid::logHandler() {
    return ZEDELogger::logHandler();
}

void ZEDEZedEzedid::setLogHandler(ZEDELogHandler handler) {
    ZEDELogger::setLogHandler(std::move(handler));
}

std::string ZEDEZedEzedid::sdkVersion() {
    return ZEDEUtility::sdkVersion();
}

void ZEDEZedEzedid::setWrapperSdk(std::shared_ptr<ZEDEWrapperSdk> wrapperSdk) {
    ZEDEDeviceTracker::sharedInstance()->setWrapperSdk(std::move(wrapperSdk));
}

std::shared_ptr<ZEDEWrapperSdk> ZEDEZedEzedid::wrapperSdk() {
    return ZEDEDeviceTracker::sharedInstance()->wrapperSdk();
}

void ZEDEZedEzedid::setCountryCode(const std::optional<std::string>& countryCode) {
    ZEDEDeviceTracker::sharedInstance()->setCountryCode(countryCode);
}

std::optional<std::string> ZEDEZedEzedid::countryCode() {
    return ZEDEDeviceTracker::sharedInstance()->countryCode();
}

bool ZEDEZedEzedid::isDebuggerAttached() {
    static const bool attached = ZEDEDebugger::isTracedProcess();
    return attached;
}

// ---- Log URL ----

void ZEDEZedEzedid::setLogUrl(const std::string& logUrl) {
    sharedInstance()->setLogUrlInstance(logUrl);
}

bool ZEDEZedEzedid::isAcceptedLogUrl(const std::string& logUrl) {
    return ZEDEHttpIngestion::buildURLWithBaseURL(logUrl, "", {}).has_value();
}

std::optional<std::string> ZEDEZedEzedid::logUrl() {
    const auto shared = sharedInstance();
    std::lock_guard lock(shared->monitor_);
    return shared->logUrl_;
}

void ZEDEZedEzedid::setLogUrlInstance(const std::string& logUrl) {
    // Logs may carry what the user typed: they go over TLS, or stay on this
    // machine.
    if (!isAcceptedLogUrl(logUrl)) {
        ZEDELogError(kLogTag, [&] {
            return "The log url " + ZEDEHttpIngestion::maskedURL(logUrl) +
                   " was refused: only https, or http to a loopback address, is accepted.";
        });
        return;
    }
    std::lock_guard lock(monitor_);
    logUrl_ = logUrl;
    if (!channelGroup_) {
        return;
    }
    if (appSecret_) {
        ZEDELogInfo(kLogTag, [&] { return "The log url of Zed Ezedid endpoint was changed to " + logUrl; });
        channelGroup_->setLogUrl(logUrl);
    } else {
        ZEDELogInfo(kLogTag,
                    [&] { return "The log url of Dev Ozederiro endpoint was changed to " + logUrl; });
        devOzederiroChannelDelegate_->setLogUrl(logUrl);
    }
}

// ---- Storage limit ----

void ZEDEZedEzedid::setMaxStorageSize(std::int64_t sizeInBytes, std::function<void(bool)> completionHandler) {
    if (sizeInBytes < kMinimumStorageSize) {
        if (completionHandler) {
            completionHandler(false);
        }
        ZEDELogWarning(kLogTag, [&] {
            return "Cannot set storage size to " + std::to_string(sizeInBytes) + " bytes, minimum value is " +
                   std::to_string(kMinimumStorageSize) + " bytes";
        });
        return;
    }
    sharedInstance()->setMaxStorageSizeInstance(sizeInBytes, std::move(completionHandler));
}

void ZEDEZedEzedid::setMaxStorageSizeInstance(std::int64_t sizeInBytes,
                                              std::function<void(bool)> completionHandler) {
    bool refused = true;
    {
        std::lock_guard lock(monitor_);
        if (setMaxStorageSizeHasBeenCalled_) {
            ZEDELogWarning(kLogTag, [] {
                return std::string(
                    "setMaxStorageSize:completionHandler: may only be called once per app launch");
            });
        } else {
            setMaxStorageSizeHasBeenCalled_ = true;
            if (configuredFromApplication_) {
                ZEDELogWarning(kLogTag, [] {
                    return std::string(
                        "Unable to set storage size after the application has configured Zed Ezedid");
                });
            } else {
                refused = false;
                requestedMaxStorageSizeInBytes_ = sizeInBytes;
                maxStorageSizeCompletionHandler_ = completionHandler;
                if (channelGroup_) {
                    channelGroup_->setMaxStorageSize(sizeInBytes, completionHandler);
                }
            }
        }
    }
    // Refusals are answered on the calling thread, outside the lock.
    if (refused && completionHandler) {
        completionHandler(false);
    }
}

// ---- User id and custom properties ----

void ZEDEZedEzedid::setUserId(const std::optional<std::string>& userId) {
    sharedInstance()->setUserIdInstance(userId);
}

std::optional<std::string> ZEDEZedEzedid::userId() {
    return ZEDEUserIdContext::sharedInstance()->userId();
}

void ZEDEZedEzedid::setUserIdInstance(const std::optional<std::string>& userId) {
    if (!isConfiguredFromApplication()) {
        ZEDELogError(kLogTag, [] {
            return std::string(
                "ZedEzedid must be configured from application, libraries cannot call setUserId.");
        });
        return;
    }
    const auto secret = appSecret();
    const auto token = defaultTransmissionTargetToken();
    if (!secret && !token) {
        ZEDELogError(kLogTag, [] {
            return std::string(
                "ZedEzedid must be configured with a secret from application to call setUserId.");
        });
        return;
    }
    if (userId && ((secret && !ZEDEUserIdContext::isUserIdValidForZedEzedid(userId)) ||
                   (token && !ZEDEUserIdContext::isUserIdValidForDevOzederiro(userId)))) {
        return;
    }
    ZEDEUserIdContext::sharedInstance()->setUserId(userId);
}

void ZEDEZedEzedid::setCustomProperties(const std::shared_ptr<ZEDECustomProperties>& customProperties) {
    const auto properties =
        customProperties ? customProperties->propertiesImmutableCopy() : ZEDECustomPropertyMap{};
    if (!customProperties || properties.empty()) {
        ZEDELogError(kLogTag, [] { return std::string("Custom properties may not be null or empty"); });
        return;
    }
    // Before configuration there is no unit, and the log goes nowhere.
    if (const auto unit = sharedInstance()->channelUnit()) {
        auto log = std::make_shared<ZEDECustomPropertiesLog>();
        log->properties = properties;
        unit->enqueueItem(log, 1);
    }
}

}  // namespace zedezedid
