/*
 * Answers questions about the machine by reading files under a chosen root, calling uname and
 * localtime, and looking up locale variables through a replaceable environment function. The
 * firmware and os-release readers trim values and drop empty ones. For the locale, the first set
 * variable among LC_ALL, LC_MESSAGES and LANG may give way to the first entry of LANGUAGE, and ICU
 * splits the result into language, script and country. The screen size sits in one atomic word
 * shared by the setter and every instance.
 */
#include "Platform/Foundation/DeviceInfo.h"

#include <sys/utsname.h>
#include <unicode/locid.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

namespace platform {
namespace {

std::atomic<std::uint64_t>& reportedScreen() {
    // Width in the high 32 bits, height in the low; the initial 0 reads as "0x0".
    static std::atomic<std::uint64_t> size{0};
    return size;
}

std::string trimmed(std::string text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return {};
    }
    // Runs from the first to the last non-blank: "  ab c \n" gives "ab c".
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// A value of os-release: shell-like, optionally in single or double quotes,
// with backslash escapes inside double quotes.
std::string unquoted(const std::string& value) {
    // A value shorter than two, or not wrapped in one matching quote at both ends, is returned as
    // it stands.
    if (value.size() < 2 || (value.front() != '"' && value.front() != '\'') ||
        value.back() != value.front()) {
        return value;
    }
    const std::string inner = value.substr(1, value.size() - 2);
    if (value.front() == '\'') {
        return inner;
    }
    std::string text;
    for (std::size_t i = 0; i < inner.size(); ++i) {
        // A backslash keeps the character after it: a\"b gives a"b; a lone trailing backslash is
        // kept.
        if (inner[i] == '\\' && i + 1 < inner.size()) {
            ++i;
        }
        text += inner[i];
    }
    return text;
}

struct LocaleParts {
    std::string language;
    std::string script;
    std::string country;
};

std::optional<LocaleParts> parseLocale(const std::string& name) {
    if (name.empty() || name == "C" || name == "POSIX" || name.starts_with("C.") ||
        name.starts_with("POSIX.")) {
        return std::nullopt;
    }
    // ICU reads POSIX names ("de_CH.UTF-8") and BCP 47 tags alike once
    // canonicalised; the C library's script modifiers ("sr_RS@latin") it
    // does not know, so they are read here.
    const auto at = name.find('@');
    // For "sr_RS@latin" the modifier is "latin" and ICU sees only "sr_RS"; without '@' ICU gets
    // the whole name.
    const std::string modifier = at == std::string::npos ? "" : name.substr(at + 1);
    const icu::Locale locale = icu::Locale::createCanonical(name.substr(0, at).c_str());
    // A name ICU cannot read, or one with no language, is treated like C.
    if (locale.isBogus() || std::string(locale.getLanguage()).empty()) {
        return std::nullopt;
    }
    LocaleParts parts{locale.getLanguage(), locale.getScript(), locale.getCountry()};
    static const std::pair<const char*, const char*> kScriptModifiers[] = {
        {"latin", "Latn"}, {"cyrillic", "Cyrl"}, {"devanagari", "Deva"}};
    for (const auto& [glibcName, script] : kScriptModifiers) {
        // A script that ICU found wins over the modifier; "sr_RS@latin" gets Latn.
        if (parts.script.empty() && modifier == glibcName) {
            parts.script = script;
        }
    }
    return parts;
}

}  // namespace

std::shared_ptr<DeviceInfo> DeviceInfo::system() {
    // One shared instance reads the real root and the process environment.
    static const auto info = std::make_shared<SystemDeviceInfo>();
    return info;
}

void DeviceInfo::setScreenSize(int width, int height) {
    // Going through uint32_t keeps a negative width from spilling into the height's bits.
    reportedScreen().store(static_cast<std::uint64_t>(static_cast<std::uint32_t>(width)) << 32 |
                           static_cast<std::uint32_t>(height));
}

SystemDeviceInfo::SystemDeviceInfo(std::filesystem::path root, Environment environment)
    : root_(std::move(root)), environment_(std::move(environment)) {
    if (!environment_) {
        // With no lookup given, the process environment is read.
        environment_ = [](const char* name) { return static_cast<const char*>(std::getenv(name)); };
    }
}

std::optional<std::string> SystemDeviceInfo::dmi(const char* name) const {
    std::ifstream file(root_ / "sys/class/dmi/id" / name);
    std::string line;
    // Only the first line of the file counts.
    if (!file || !std::getline(file, line)) {
        return std::nullopt;
    }
    line = trimmed(line);
    if (line.empty()) {
        return std::nullopt;
    }
    return line;
}

std::optional<std::string> SystemDeviceInfo::osRelease(const std::string& key) const {
    // Only the first file that opens is searched; a key missing there gives nothing, without
    // trying the other file.
    for (const char* candidate : {"etc/os-release", "usr/lib/os-release"}) {
        std::ifstream file(root_ / candidate);
        if (!file) {
            continue;
        }
        std::string line;
        while (std::getline(file, line)) {
            // Matching the key with its '=' keeps VERSION from matching VERSION_ID lines.
            if (line.starts_with(key + "=")) {
                auto value = unquoted(trimmed(line.substr(key.size() + 1)));
                return value.empty() ? std::nullopt : std::optional(value);
            }
        }
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> SystemDeviceInfo::model() const {
    return dmi("product_name");
}

std::optional<std::string> SystemDeviceInfo::vendor() const {
    return dmi("sys_vendor");
}

std::string SystemDeviceInfo::osName() const {
    return "Linux";
}

std::optional<std::string> SystemDeviceInfo::osVersion() const {
    if (auto version = osRelease("VERSION_ID")) {
        return version;
    }
    // Without VERSION_ID, the kernel release from uname answers.
    utsname names{};
    if (::uname(&names) != 0) {
        return std::nullopt;
    }
    return std::string(names.release);
}

std::optional<std::string> SystemDeviceInfo::osBuild() const {
    return osRelease("PRETTY_NAME");
}

std::string SystemDeviceInfo::locale() const {
    const auto variable = [this](const char* name) {
        const char* value = environment_(name);
        return std::string(value ? value : "");
    };
    std::string current;
    // The first of these that is set and not empty wins.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        current = variable(name);
        if (!current.empty()) {
            break;
        }
    }
    // LANGUAGE is a list of preferences, most wanted first; it only counts
    // when a locale other than C is in effect, as gettext reads it.
    std::string preferred = current;
    const std::string languages = variable("LANGUAGE");
    // With LANGUAGE=fr:de and LANG=de_CH.UTF-8 the preference becomes "fr", and localeIdentifier
    // adds CH to give "fr_CH".
    if (parseLocale(current) && !languages.empty()) {
        preferred = languages.substr(0, languages.find(':'));
    }
    return localeIdentifier(preferred, current);
}

std::int64_t SystemDeviceInfo::timeZoneOffsetMinutes() const {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    // tm_gmtoff is in seconds east of UTC, so 3600 gives 60.
    return local.tm_gmtoff / 60;
}

std::string SystemDeviceInfo::screenSize() const {
    const auto size = reportedScreen().load();
    // Casting back to int32_t restores the signs that setScreenSize stored.
    return std::to_string(static_cast<std::int32_t>(size >> 32)) + "x" +
           std::to_string(static_cast<std::int32_t>(size & 0xFFFFFFFF));
}

std::string localeIdentifier(const std::string& preferred, const std::string& current) {
    const auto parts = parseLocale(preferred);
    if (!parts) {
        return "en_US";
    }
    std::string text = parts->language;
    if (!parts->script.empty()) {
        // The script joins with '-' and the country with '_', so "zh-Hans-CN" gives "zh-Hans_CN".
        text += "-" + parts->script;
    }
    std::string country = parts->country;
    if (country.empty()) {
        if (const auto fallback = parseLocale(current)) {
            country = fallback->country;
        }
    }
    if (!country.empty()) {
        text += "_" + country;
    }
    return text;
}

}  // namespace platform
