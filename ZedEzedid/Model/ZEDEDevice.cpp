/*
 * Describes the device in three forms, as JSON members, as a keyed archive and as restored from
 * one, and also checks validity and equality. Each operation first hands the inherited wrapper
 * fields to ZEDEWrapperSdk and then walks one shared field list. eachField names every field once
 * with its key, and each operation passes it two callbacks, one for the text fields and one for
 * the two number fields. A field added to that list is therefore written, archived and restored
 * alike; isEqual and isValid list their fields by hand and must be kept in step.
 */
#include "ZedEzedid/Model/ZEDEDevice.h"

#include "ZedEzedid/Internals/Util/ZEDECoder.h"
#include "ZedEzedid/Internals/Util/ZEDEJsonMembers.h"

namespace zedezedid {
namespace {

// Every field in the order of the JSON object. Names are JSON member names
// and archive keys alike.
template <typename Self, typename Text, typename Number>
void eachField(Self& self, Text&& text, Number&& number) {
    // Self is deduced as const when writing or archiving and as non-const when decoding, so the
    // same list hands out read-only or writable references to the callbacks.
    text("sdkName", self.sdkName);
    text("sdkVersion", self.sdkVersion);
    text("model", self.model);
    text("oemName", self.oemName);
    text("osName", self.osName);
    text("osVersion", self.osVersion);
    text("osBuild", self.osBuild);
    number("osApiLevel", self.osApiLevel);
    text("locale", self.locale);
    number("timeZoneOffset", self.timeZoneOffset);
    text("screenSize", self.screenSize);
    text("appVersion", self.appVersion);
    text("carrierName", self.carrierName);
    text("carrierCountry", self.carrierCountry);
    text("appBuild", self.appBuild);
    text("appNamespace", self.appNamespace);
}

}  // namespace

void ZEDEDevice::writeMembers(ZEDEJsonMembers& members) const {
    ZEDEWrapperSdk::writeMembers(members);
    eachField(
        *this,
        [&members](const char* key, const std::optional<std::string>& value) {
            // An absent field is left out of the JSON entirely rather than written as null.
            if (value) {
                members.putString(key, *value);
            }
        },
        [&members](const char* key, const std::optional<std::int64_t>& value) {
            if (value) {
                members.putNumber(key, *value);
            }
        });
}

bool ZEDEDevice::isValid() const {
    if (!ZEDEWrapperSdk::isValid()) {
        return false;
    }
    const std::pair<const char*, bool> required[] = {
        {"sdkName", sdkName.has_value()},       {"sdkVersion", sdkVersion.has_value()},
        {"osName", osName.has_value()},         {"osVersion", osVersion.has_value()},
        {"locale", locale.has_value()},         {"timeZoneOffset", timeZoneOffset.has_value()},
        {"appVersion", appVersion.has_value()}, {"appBuild", appBuild.has_value()},
    };
    // Example: with sdkName and osName both missing, only sdkName is logged, because the array
    // order decides which absence is reported.
    for (const auto& [field, present] : required) {
        if (!present) {
            ZEDELogInvalidField(kClassName, field);
            return false;
        }
    }
    return true;
}

bool ZEDEDevice::isEqual(const ZEDECoding& other) const {
    // A plain ZEDEWrapperSdk never equals a device here, while the wrapper's own isEqual accepts a
    // device with the same six fields, so the result depends on which side the comparison is
    // called on.
    const auto* device = dynamic_cast<const ZEDEDevice*>(&other);
    return device && ZEDEWrapperSdk::isEqual(other) && sdkName == device->sdkName &&
           sdkVersion == device->sdkVersion && model == device->model && oemName == device->oemName &&
           osName == device->osName && osVersion == device->osVersion && osBuild == device->osBuild &&
           osApiLevel == device->osApiLevel && locale == device->locale &&
           timeZoneOffset == device->timeZoneOffset && screenSize == device->screenSize &&
           appVersion == device->appVersion && carrierName == device->carrierName &&
           carrierCountry == device->carrierCountry && appBuild == device->appBuild &&
           appNamespace == device->appNamespace;
}

void ZEDEDevice::encodeWithCoder(ZEDECoder& coder) const {
    ZEDEWrapperSdk::encodeWithCoder(coder);
    eachField(
        *this,
        [&coder](const char* key, const std::optional<std::string>& value) {
            // Strings are handed to the coder even when absent, while the numbers below are
            // archived only when present.
            coder.encodeString(key, value);
        },
        [&coder](const char* key, const std::optional<std::int64_t>& value) {
            if (value) {
                coder.encodeInt64(key, *value);
            }
        });
}

void ZEDEDevice::initWithCoder(ZEDEDecoder& coder) {
    ZEDEWrapperSdk::initWithCoder(coder);
    eachField(
        *this,
        [&coder](const char* key, std::optional<std::string>& value) { value = coder.decodeString(key); },
        [&coder](const char* key, std::optional<std::int64_t>& value) {
            // The field is reset first so that a key missing from the archive leaves it empty
            // instead of keeping a value set before decoding. Checking archivedValue keeps an
            // absent number absent rather than taking whatever decodeInt64 gives for a missing
            // key.
            value.reset();
            if (coder.archivedValue(key)) {
                value = coder.decodeInt64(key);
            }
        });
}

}  // namespace zedezedid
