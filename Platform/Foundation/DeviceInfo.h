#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {

// What the system says about the machine, its operating system and the
// user's language. Reached through an interface so that code which stamps this
// into records can be tested with fixed answers.
class DeviceInfo {
public:
    virtual ~DeviceInfo() = default;
    // The machine's product name and maker (firmware tables); nothing when the
    // system does not say.
    virtual std::optional<std::string> model() const = 0;
    virtual std::optional<std::string> vendor() const = 0;
    // "Linux".
    virtual std::string osName() const = 0;
    // The distribution's version number (VERSION_ID), else the kernel release.
    virtual std::optional<std::string> osVersion() const = 0;
    // The distribution's full name (PRETTY_NAME).
    virtual std::optional<std::string> osBuild() const = 0;
    // Language, "-" and script when there is one, "_" and country:
    // "en_US", "zh-Hans_CN". See localeIdentifier.
    virtual std::string locale() const = 0;
    // The local time zone's offset from UTC now, in whole minutes east.
    virtual std::int64_t timeZoneOffsetMinutes() const = 0;
    // "<width>x<height>" of the main screen as the application reported it;
    // "0x0" until it does.
    virtual std::string screenSize() const = 0;

    // The running system.
    static std::shared_ptr<DeviceInfo> system();
    // Called by the application once it knows its main screen (any thread).
    static void setScreenSize(int width, int height);
};

// Reads the system from files below `root` ("/" for the real one):
// etc/os-release (or usr/lib/os-release) and sys/class/dmi/id/; the kernel
// release from uname(2); the language from the environment as `environment`
// answers it (LANGUAGE, then LC_ALL, LC_MESSAGES, LANG).
class SystemDeviceInfo final : public DeviceInfo {
public:
    using Environment = std::function<const char*(const char* name)>;
    explicit SystemDeviceInfo(std::filesystem::path root = "/", Environment environment = nullptr);

    std::optional<std::string> model() const override;
    std::optional<std::string> vendor() const override;
    std::string osName() const override;
    std::optional<std::string> osVersion() const override;
    std::optional<std::string> osBuild() const override;
    std::string locale() const override;
    std::int64_t timeZoneOffsetMinutes() const override;
    std::string screenSize() const override;

private:
    std::optional<std::string> osRelease(const std::string& key) const;
    std::optional<std::string> dmi(const char* name) const;

    std::filesystem::path root_;
    Environment environment_;
};

// The locale text of a preferred language (a POSIX or BCP 47 name such as
// "de_CH.UTF-8" or "zh-Hans-CN") with the country of `current` when the
// language names none. "C", "POSIX" and nothing give "en_US"; a language with
// no country anywhere gives the language (and script) alone.
std::string localeIdentifier(const std::string& preferred, const std::string& current);

}  // namespace platform
