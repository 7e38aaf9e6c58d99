#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ZedEzedid/Model/ZEDEWrapperSdk.h"

namespace zedezedid {

// The device, operating system, application and client that produced a log;
// every log carries one under "device". Filled by the device tracker.
class ZEDEDevice : public ZEDEWrapperSdk {
public:
    static constexpr const char kClassName[] = "ZEDEDevice";

    std::optional<std::string> sdkName;
    std::optional<std::string> sdkVersion;
    std::optional<std::string> model;
    std::optional<std::string> oemName;
    std::optional<std::string> osName;
    std::optional<std::string> osVersion;
    std::optional<std::string> osBuild;
    std::optional<std::int64_t> osApiLevel;
    std::optional<std::string> locale;
    // Minutes east of UTC.
    std::optional<std::int64_t> timeZoneOffset;
    std::optional<std::string> screenSize;
    std::optional<std::string> appVersion;
    std::optional<std::string> carrierName;
    std::optional<std::string> carrierCountry;
    std::optional<std::string> appBuild;
    std::optional<std::string> appNamespace;

    const char* className() const override { return kClassName; }
    // Requires sdkName, sdkVersion, osName, osVersion, locale, timeZoneOffset,
    // appVersion and appBuild, checked in that order; the first missing one is
    // reported. Empty strings count as present.
    bool isValid() const override;
    // Only another device with equal wrapper and device fields.
    bool isEqual(const ZEDECoding& other) const override;
    void encodeWithCoder(ZEDECoder& coder) const override;
    void initWithCoder(ZEDEDecoder& coder) override;

protected:
    // The wrapper's members, then every present device field under its name;
    // the two numbers as JSON numbers.
    void writeMembers(ZEDEJsonMembers& members) const override;
};

}  // namespace zedezedid
