/*
 * Holds one transmission target's overrides for app version, name, locale and user id, plus a
 * device id and a set of default event properties, and writes them into Common Schema logs as the
 * channel prepares them. Every read and write goes through lockService, which borrows the
 * analytics service's recursive lock through the owning target and keeps the service alive for the
 * length of the call. Once the target is gone, a private mutex stands in. channelPrepareLog takes
 * the app and user fields from the nearest target up the parent chain that sets them, but takes
 * the device id from this configurator alone, as filled by collectDeviceId.
 */
#include "ZedEzedidAnalytics/TransmissionTarget/ZEDEPropertyConfigurator.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>

#include "ZedEzedid/Internals/Context/UserId/ZEDEUserIdContext.h"
#include "ZedEzedid/Internals/Model/CommonSchema/ZEDECommonSchemaLog.h"
#include "ZedEzedid/Internals/Util/ZEDELogger.h"
#include "ZedEzedid/Internals/Util/ZEDEUuid.h"
#include "ZedEzedidAnalytics/Internals/Util/ZEDEAnalyticsLogTag.h"
#include "ZedEzedidAnalytics/TransmissionTarget/ZEDEAnalyticsTransmissionTarget.h"

namespace zedezedid {
namespace {

// Keys the hash of the machine id, so the device id says nothing about the
// machine id itself and differs from what other programs derive from it.
constexpr std::string_view kDeviceIdKey = "org.scrivloom.Scrivloom.ZedEzedid.DeviceLocalId";
// The machine id is 32 hexadecimal digits and a line break; anything much
// longer is not one.
constexpr std::size_t kMachineIdReadLimit = 256;
// The version nibble of a UUID whose bytes are of our own making.
constexpr unsigned kCustomUuidVersion = 8;

// Reads at most kMachineIdReadLimit bytes and trims surrounding spaces, tabs and line ends. A file
// that cannot be opened, or holds only blanks, yields nothing, so the caller never hashes an empty
// id.
std::optional<std::string> readMachineId(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    // Reads into a preset buffer and then shrinks it to gcount. A 33-byte file therefore leaves a
    // 33-character string rather than 256 characters with trailing zero bytes, and a longer file
    // is cut at 256.
    std::string text(kMachineIdReadLimit, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    const auto isBlank = [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; };
    // Trailing blanks go first, through the reverse iterator's base. For "ab12\n" this drops the
    // line break and leaves "ab12" to hash.
    text.erase(std::find_if_not(text.rbegin(), text.rend(), isBlank).base(), text.end());
    text.erase(text.begin(), std::find_if_not(text.begin(), text.end(), isBlank));
    return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

}  // namespace

ZEDEPropertyConfigurator::ZEDEPropertyConfigurator(
    const std::shared_ptr<ZEDEAnalyticsTransmissionTarget>& target)
    : transmissionTarget_(target) {}

// The target hands back both its lock and a reference to the service. Moving that reference into
// keepAlive, which every caller declares before its lock, makes the service outlive the
// unique_lock that refers to its mutex, because locals are destroyed in reverse order of
// declaration.
std::unique_lock<std::recursive_mutex> ZEDEPropertyConfigurator::lockService(
    std::shared_ptr<void>& keepAlive) const {
    if (const auto target = transmissionTarget_.lock()) {
        auto held = target->lockService();
        keepAlive = std::move(held.service);
        return std::move(held.lock);
    }
    // With the target expired there is no service lock to share, so the configurator's own
    // recursive mutex guards its fields and keepAlive stays empty.
    return std::unique_lock(orphanMutex_);
}

void ZEDEPropertyConfigurator::setAppVersion(const std::optional<std::string>& appVersion) {
    std::shared_ptr<void> service;
    const auto lock = lockService(service);
    appVersion_ = appVersion;
}

void ZEDEPropertyConfigurator::setAppName(const std::optional<std::string>& appName) {
    std::shared_ptr<void> service;
    const auto lock = lockService(service);
    appName_ = appName;
}

void ZEDEPropertyConfigurator::setAppLocale(const std::optional<std::string>& appLocale) {
    std::shared_ptr<void> service;
    const auto lock = lockService(service);
    appLocale_ = appLocale;
}

void ZEDEPropertyConfigurator::setUserId(const std::optional<std::string>& userId) {
    // The check runs before the lock is taken. A rejected id returns without touching userId_, and
    // an accepted one is stored in its prefixed form, which is also what userId() returns.
    if (!ZEDEUserIdContext::isUserIdValidForDevOzederiro(userId)) {
        return;
    }
    std::shared_ptr<void> service;
    const auto lock = lockService(service);
    userId_ = ZEDEUserIdContext::prefixedUserIdFromUserId(userId);
}

std::optional<std::string> ZEDEPropertyConfigurator::appVersion() const {
    std::shared_ptr<void> service;
    const auto lock = lockService(service);
    return appVersion_;
}

std::optional<std::string> ZEDEPropertyConfigurator::appName() const {
    std::shared_ptr<void> service;
    const auto lock = lockService(service);
    return appName_;
}

std::optional<std::string> ZEDEPropertyConfigurator::appLocale() const {
    std::shared_ptr<void> service;
    const auto lock = lockService(service);
    return appLocale_;
}

std::optional<std::string> ZEDEPropertyConfigurator::userId() const {
    std::shared_ptr<void> service;
    const auto lock = lockService(service);
    return userId_;
}

void ZEDEPropertyConfigurator::setEventPropertyString(const std::optional<std::string>& value,
                                                      const std::optional<std::string>& key) {
    std::shared_ptr<void> service;
    const auto lock = lockService(service);
    eventProperties_.setString(value, key);
}

void ZEDEPropertyConfigurator::setEventPropertyDouble(double value, const std::optional<std::string>& key) {
    std::shared_ptr<void> service;
    const auto lock = lockService(service);
    eventProperties_.setDouble(value, key);
}

void ZEDEPropertyConfigurator::setEventPropertyInt64(std::int64_t value,
                                                     const std::optional<std::string>& key) {
    std::shared_ptr<void> service;
    const auto lock = lockService(service);
    eventProperties_.setInt64(value, key);
}

void ZEDEPropertyConfigurator::setEventPropertyBool(bool value, const std::optional<std::string>& key) {
    std::shared_ptr<void> service;
    const auto lock = lockService(service);
    eventProperties_.setBool(value, key);
}

void ZEDEPropertyConfigurator::setEventPropertyDate(const std::optional<Date>& value,
                                                    const std::optional<std::string>& key) {
    std::shared_ptr<void> service;
    const auto lock = lockService(service);
    eventProperties_.setDate(value, key);
}

void ZEDEPropertyConfigurator::removeEventPropertyForKey(const std::optional<std::string>& key) {
    // The key is checked before any lock is taken, so the error is logged without holding the
    // service lock.
    if (!key) {
        ZEDELogError(kZEDEAnalyticsLogTag,
                     [] { return std::string("Event property key to remove cannot be nil."); });
        return;
    }
    std::shared_ptr<void> service;
    const auto lock = lockService(service);
    eventProperties_.removePropertyForKey(*key);
}

void ZEDEPropertyConfigurator::mergeTypedPropertiesWith(ZEDEEventProperties& properties) const {
    std::shared_ptr<void> service;
    const auto lock = lockService(service);
    // The event's keys are snapshotted before any default is added, so a key the event already has
    // beats the default. For example, event {a:1} with defaults {a:2, b:3} ends as {a:1, b:3}.
    const auto present = properties.snapshot();
    const auto defaults = eventProperties_.snapshot();
    for (const auto& [key, property] : *defaults) {
        if (!present->contains(key)) {
            properties.setTypedProperty(property, key);
        }
    }
}

void ZEDEPropertyConfigurator::collectDeviceId() {
    // Reading the file and hashing happen before the lock, so the service lock covers only the
    // assignment. A machine without a usable id sets deviceId_ to nothing and clears any earlier
    // value.
    auto deviceId = getDeviceIdentifier();
    std::shared_ptr<void> service;
    const auto lock = lockService(service);
    deviceId_ = std::move(deviceId);
}

std::optional<std::string> ZEDEPropertyConfigurator::deviceId() const {
    std::shared_ptr<void> service;
    const auto lock = lockService(service);
    return deviceId_;
}

std::optional<std::string> ZEDEPropertyConfigurator::getDeviceIdentifier(
    const std::filesystem::path& machineIdFile) {
    const auto machineId = readMachineId(machineIdFile);
    if (!machineId) {
        return std::nullopt;
    }
    // The buffer is sized for the largest digest OpenSSL supports; SHA-256 fills 32 bytes of it. A
    // failed HMAC, or fewer than 16 bytes, yields nothing rather than a partial id.
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), kDeviceIdKey.data(), static_cast<int>(kDeviceIdKey.size()),
              reinterpret_cast<const unsigned char*>(machineId->data()), machineId->size(), digest.data(),
              &length) ||
        length < 16) {
        return std::nullopt;
    }
    // The first 16 of the 32 digest bytes become the UUID bytes, which are passed to the formatter
    // with kCustomUuidVersion. An HMAC with a fixed key is deterministic, so the same machine id
    // always gives the same bytes.
    std::array<unsigned char, 16> bytes{};
    std::copy_n(digest.begin(), bytes.size(), bytes.begin());
    return "u:" + ZEDEUuidStringFromBytes(bytes, kCustomUuidVersion);
}

std::optional<std::string> ZEDEPropertyConfigurator::inherited(
    std::optional<std::string> ZEDEPropertyConfigurator::*field) const {
    // Walks from this configurator's target through the parentTarget links and reads the field of
    // each target's configurator through the member pointer. The first set value wins, so a
    // child's app name hides its parent's. A chain where no target sets the field, or an expired
    // target, gives nothing. The other configurators' fields are read directly, not through their
    // locking getters.
    for (auto target = transmissionTarget_.lock(); target; target = target->parentTarget()) {
        const auto& configurator = *target->propertyConfigurator();
        if (configurator.*field) {
            return configurator.*field;
        }
    }
    return std::nullopt;
}

void ZEDEPropertyConfigurator::channelPrepareLog(ZEDEChannelProtocol& /*channel*/,
                                                 const std::shared_ptr<ZEDEAbstractLog>& log) {
    // Only Common Schema logs are decorated. Logs of another target, logs arriving after the
    // target is gone and logs of a disabled target pass through untouched.
    auto* csLog = dynamic_cast<ZEDECommonSchemaLog*>(log.get());
    const auto target = transmissionTarget_.lock();
    // The tag is the target whose event the log was made from.
    if (!csLog || !target || log->tag.get() != target.get() || !target->isEnabled()) {
        return;
    }
    std::shared_ptr<void> service;
    const auto lock = lockService(service);
    // The extensions object is created whenever the log has none, even if every value below turns
    // out empty.
    if (!csLog->ext) {
        csLog->ext = std::make_shared<ZEDECSExtensions>();
    }
    auto& ext = *csLog->ext;
    // An empty value leaves the extension alone: it neither creates an empty app, user or device
    // extension nor clears a value the log already holds. Otherwise the lambda creates the
    // extension of its pointee type on first use and writes through the member pointer. The app
    // and user values come through inherited(), but deviceId_ is this configurator's own.
    const auto set = [](auto& extension, auto member, std::optional<std::string> value) {
        if (!value) {
            return;
        }
        if (!extension) {
            extension = std::make_shared<typename std::decay_t<decltype(extension)>::element_type>();
        }
        (*extension).*member = std::move(value);
    };
    set(ext.appExt, &ZEDEAppExtension::ver, inherited(&ZEDEPropertyConfigurator::appVersion_));
    set(ext.appExt, &ZEDEAppExtension::name, inherited(&ZEDEPropertyConfigurator::appName_));
    set(ext.appExt, &ZEDEAppExtension::locale, inherited(&ZEDEPropertyConfigurator::appLocale_));
    set(ext.userExt, &ZEDEUserExtension::localId, inherited(&ZEDEPropertyConfigurator::userId_));
    set(ext.deviceExt, &ZEDEDeviceExtension::localId, deviceId_);
}

}  // namespace zedezedid
