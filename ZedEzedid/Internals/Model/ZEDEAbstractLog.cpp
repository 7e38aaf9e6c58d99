/*
 * The base log: guarded target tokens, JSON members, validation, equality, archiving, and
 * conversion to one Common Schema log per target token. Subclasses extend writeMembers, isEqual
 * and the coder methods by calling these first. The conversion copies the timestamp and flags,
 * derives iKey from the token, and fills each extension from the device. A field stays absent when
 * the device or that device field is absent.
 */
#include "ZedEzedid/Internals/Model/ZEDEAbstractLog.h"

#include <cstdlib>

#include "Platform/Foundation/AppInfo.h"
#include "ZedEzedid/Internals/Model/CommonSchema/ZEDECommonSchemaLog.h"
#include "ZedEzedid/Internals/Util/ZEDECoder.h"
#include "ZedEzedid/Internals/Util/ZEDEJsonWriter.h"
#include "ZedEzedid/Internals/Util/ZEDEUserIdPrefix.h"
#include "ZedEzedid/Internals/Util/ZEDEUtility.h"

namespace zedezedid {
namespace {

// Works on a copy passed by value and replaces every occurrence.
std::string replacingAll(std::string text, char from, char to) {
    for (auto& c : text) {
        if (c == from) {
            c = to;
        }
    }
    return text;
}

// Pads only values below 10, for hours and minutes: 5 gives "05", and 30 gives "30".
std::string twoDigits(std::int64_t value) {
    return (value < 10 ? "0" : "") + std::to_string(value);
}

}  // namespace

std::optional<std::set<std::string>> ZEDEAbstractLog::transmissionTargetTokens() const {
    // Returns a copy taken under the lock, so callers can iterate over it without holding
    // tokensMutex_.
    std::lock_guard lock(tokensMutex_);
    return transmissionTargetTokens_;
}

void ZEDEAbstractLog::setTransmissionTargetTokens(std::optional<std::set<std::string>> tokens) {
    std::lock_guard lock(tokensMutex_);
    transmissionTargetTokens_ = std::move(tokens);
}

void ZEDEAbstractLog::addTransmissionTargetToken(const std::string& token) {
    std::lock_guard lock(tokensMutex_);
    // An absent set becomes a one-element set. Adding a token that is already present changes
    // nothing.
    if (!transmissionTargetTokens_) {
        transmissionTargetTokens_.emplace();
    }
    transmissionTargetTokens_->insert(token);
}

void ZEDEAbstractLog::writeMembers(ZEDEJsonMembers& members) const {
    if (type) {
        members.putString("type", *type);
    }
    if (timestamp) {
        members.putString("timestamp", ZEDEUtility::dateToISO8601(*timestamp));
    }
    if (sid) {
        members.putString("sid", *sid);
    }
    if (distributionGroupId) {
        members.putString("distributionGroupId", *distributionGroupId);
    }
    if (userId) {
        members.putString("userId", *userId);
    }
    if (device) {
        members.putObject("device", *device);
    }
}

std::optional<std::string> ZEDEAbstractLog::serializeLogWithPrettyPrinting(bool prettyPrint) const {
    // Pretty printing builds the full dictionary first. The compact path writes through writeJson
    // into a ZEDEJsonWriter instead.
    if (prettyPrint) {
        return ZEDEJsonText(serializeToDictionary(), true);
    }
    ZEDEJsonWriter writer;
    writeJson(writer);
    return writer.take();
}

bool ZEDEAbstractLog::isValid() const {
    // The first missing field in this order is logged. A device that fails its own isValid is
    // reported as "device".
    const char* missing = !type                           ? "type"
                          : !timestamp                    ? "timestamp"
                          : !device || !device->isValid() ? "device"
                                                          : nullptr;
    if (missing) {
        ZEDELogInvalidField(className(), missing);
        return false;
    }
    return true;
}

bool ZEDEAbstractLog::isEqual(const ZEDECoding& other) const {
    const auto* log = dynamic_cast<const ZEDEAbstractLog*>(&other);
    // tag is compared here but is not among the archived keys. The target tokens are not compared.
    return log && tag == log->tag && type == log->type && timestamp == log->timestamp && sid == log->sid &&
           distributionGroupId == log->distributionGroupId && userId == log->userId &&
           ZEDEObjectsEqual(device, log->device);
}

void ZEDEAbstractLog::encodeWithCoder(ZEDECoder& coder) const {
    coder.encodeString("type", type);
    coder.encodeDate("timestamp", timestamp);
    coder.encodeString("sid", sid);
    coder.encodeString("distributionGroupId", distributionGroupId);
    coder.encodeString("userId", userId);
    coder.encodeRecurringObject("device", device);
}

void ZEDEAbstractLog::initWithCoder(ZEDEDecoder& coder) {
    type = coder.decodeString("type");
    timestamp = coder.decodeDate("timestamp");
    sid = coder.decodeString("sid");
    distributionGroupId = coder.decodeString("distributionGroupId");
    userId = coder.decodeString("userId");
    device = coder.decodeObject<ZEDEDevice>("device");
}

std::optional<std::vector<std::shared_ptr<ZEDECommonSchemaLog>>> ZEDEAbstractLog::toCommonSchemaLogsWithFlags(
    std::int64_t flags) const {
    std::vector<std::shared_ptr<ZEDECommonSchemaLog>> logs;
    // A missing token set counts as empty. Each token gives one log, in the set's sorted order.
    for (const auto& token : transmissionTargetTokens().value_or(std::set<std::string>())) {
        if (auto log = toCommonSchemaLogForTargetToken(token, flags)) {
            logs.push_back(std::move(log));
        }
    }
    // No tokens gives nullopt rather than an empty vector.
    if (logs.empty()) {
        return std::nullopt;
    }
    return logs;
}

std::shared_ptr<ZEDECommonSchemaLog> ZEDEAbstractLog::toCommonSchemaLogForTargetToken(
    const std::string& token, std::int64_t flags) const {
    auto log = std::make_shared<ZEDECommonSchemaLog>();
    // Each new log carries only the token it was made for.
    log->setTransmissionTargetTokens(std::set<std::string>{token});
    // name and data are not set here.
    log->ver = "3.0";
    log->timestamp = timestamp;
    log->iKey = ZEDEUtility::iKeyFromTargetToken(token);
    log->flags = flags;

    auto ext = std::make_shared<ZEDECSExtensions>();
    // Reads one optional text field of the device, or nullopt when there is no device.
    const auto fromDevice = [this](std::optional<std::string> ZEDEDevice::*field) {
        return device ? device.get()->*field : std::nullopt;
    };

    ext->protocolExt = std::make_shared<ZEDEProtocolExtension>();
    ext->protocolExt->devMake = fromDevice(&ZEDEDevice::oemName);
    ext->protocolExt->devModel = fromDevice(&ZEDEDevice::model);

    ext->userExt = std::make_shared<ZEDEUserExtension>();
    ext->userExt->localId = ZEDEPrefixedUserIdFromUserId(userId);
    if (const auto locale = fromDevice(&ZEDEDevice::locale)) {
        // Underscores become hyphens: "en_US" becomes "en-US".
        ext->userExt->locale = replacingAll(*locale, '_', '-');
    }

    ext->osExt = std::make_shared<ZEDEOSExtension>();
    ext->osExt->name = fromDevice(&ZEDEDevice::osName);
    ext->osExt->ver = combineOsVersion(fromDevice(&ZEDEDevice::osVersion), fromDevice(&ZEDEDevice::osBuild));

    ext->appExt = std::make_shared<ZEDEAppExtension>();
    if (const auto appNamespace = fromDevice(&ZEDEDevice::appNamespace)) {
        // An absent namespace leaves appId absent rather than writing a bare "I:".
        ext->appExt->appId = "I:" + *appNamespace;
    }
    ext->appExt->ver = fromDevice(&ZEDEDevice::appVersion);
    // The app locale comes from the application's preferred localization, not from the device.
    ext->appExt->locale = platform::AppInfo::preferredLocalization();

    ext->netExt = std::make_shared<ZEDENetExtension>();
    ext->netExt->provider = fromDevice(&ZEDEDevice::carrierName);

    ext->sdkExt = std::make_shared<ZEDESDKExtension>();
    ext->sdkExt->libVer =
        combineSDKLibVer(fromDevice(&ZEDEDevice::sdkName), fromDevice(&ZEDEDevice::sdkVersion));

    ext->locExt = std::make_shared<ZEDELocExtension>();
    // An offset of 0 is present, so it is still written as "+00:00".
    if (device && device->timeZoneOffset) {
        ext->locExt->tz = convertTimeZoneOffsetToISO8601(*device->timeZoneOffset);
    }

    // The device extension is created empty, and its localId is not filled here.
    ext->deviceExt = std::make_shared<ZEDEDeviceExtension>();
    log->ext = std::move(ext);
    return log;
}

std::optional<std::string> ZEDEAbstractLog::combineOsVersion(const std::optional<std::string>& version,
                                                             const std::optional<std::string>& build) {
    std::optional<std::string> text;
    // Empty strings count as absent. "1.2" with "X9" gives "Version 1.2 (Build X9)", a build alone
    // gives "(Build X9)", and neither gives nullopt.
    if (version && !version->empty()) {
        text = "Version " + *version;
    }
    if (build && !build->empty()) {
        text = (text ? *text + " " : std::string()) + "(Build " + *build + ")";
    }
    return text;
}

std::optional<std::string> ZEDEAbstractLog::combineSDKLibVer(const std::optional<std::string>& name,
                                                             const std::optional<std::string>& version) {
    // Both parts are needed: "sdk" and "1.0" give "sdk-1.0", and a missing or empty part gives
    // nullopt.
    if (!name || name->empty() || !version || version->empty()) {
        return std::nullopt;
    }
    return *name + "-" + *version;
}

std::string ZEDEAbstractLog::convertTimeZoneOffsetToISO8601(std::int64_t minutes) {
    // The sign comes from the original value and the digits from its magnitude: -330 gives
    // "-05:30", and 60 gives "+01:00". Hours of 100 or more print three digits.
    const auto magnitude = std::llabs(minutes);
    return (minutes < 0 ? "-" : "+") + twoDigits(magnitude / 60) + ":" + twoDigits(magnitude % 60);
}

}  // namespace zedezedid
