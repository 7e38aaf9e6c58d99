/*
 * Test double for the platform's device information: each answer comes from a public field that a
 * test can overwrite before the tracker reads it, except the operating system name, which is
 * fixed. The defaults are the values the device tracker tests expect unless a test changes them.
 */
#pragma once

#include <string>

#include "Platform/Foundation/DeviceInfo.h"

namespace zedetest {

// A system whose answers the test sets.
class FakeDeviceInfo : public platform::DeviceInfo {
public:
    std::optional<std::string> modelValue = "ThinkPad X1";
    std::optional<std::string> vendorValue = "LENOVO";
    std::optional<std::string> osVersionValue = "12";
    std::optional<std::string> osBuildValue = "Debian GNU/Linux 12 (bookworm)";
    std::string localeValue = "de_CH";
    // In minutes; tests also set negative values such as -210.
    std::int64_t offset = 60;
    std::string screen = "1920x1080";

    std::optional<std::string> model() const override { return modelValue; }
    std::optional<std::string> vendor() const override { return vendorValue; }
    std::string osName() const override { return "Linux"; }
    std::optional<std::string> osVersion() const override { return osVersionValue; }
    std::optional<std::string> osBuild() const override { return osBuildValue; }
    std::string locale() const override { return localeValue; }
    std::int64_t timeZoneOffsetMinutes() const override { return offset; }
    std::string screenSize() const override { return screen; }
};

}  // namespace zedetest
