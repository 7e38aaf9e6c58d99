/*
 * Answers the application's identity facts, each built once on first call from build-time values,
 * and joins them in one information dictionary. A mutex-guarded table of keys set at run time is
 * looked up before that dictionary, so a set key shadows a built-in one until it is removed.
 */
#include "Platform/Foundation/AppInfo.h"

#include <mutex>

#include "AppVersion.h"
#include "Platform/Foundation/Paths.h"

namespace platform::AppInfo {

const std::string& identifier() {
    return FileManager::applicationIdentifier();
}

// The facts are never destroyed: telemetry reads them on background threads
// that may still run while the process exits.
const std::string& shortVersion() {
    static const auto* const version = new std::string(SCRIVLOOM_APP_VERSION);
    return *version;
}

const std::string& build() {
    static const auto* const number = new std::string(SCRIVLOOM_APP_BUILD);
    return *number;
}

const std::string& preferredLocalization() {
    static const auto* const language = new std::string("en");
    return *language;
}

const PlistDict& infoDictionary() {
    static const auto* const info = new PlistDict{
        {"CFBundleIdentifier", identifier()},
        {"CFBundleShortVersionString", shortVersion()},
        {"CFBundleVersion", build()},
        {"CFBundleName", std::string(SCRIVLOOM_APP_NAME)},
        {"CFBundleDevelopmentRegion", preferredLocalization()},
    };
    return *info;
}

namespace {

struct SetInfo {
    std::mutex mutex;
    PlistDict values;
};

SetInfo& setInfo() {
    // Made on the heap and never freed, like the built-in facts, so a late reader never meets a
    // destroyed mutex.
    static auto* info = new SetInfo;
    return *info;
}

}  // namespace

std::optional<PlistValue> infoValue(const std::string& key) {
    {
        SetInfo& set = setInfo();
        std::lock_guard lock(set.mutex);
        if (const auto found = set.values.find(key); found != set.values.end()) {
            return found->second;
        }
    }
    // The lock covers only the set table; the built-in dictionary is made once under the
    // language's thread-safe static initialisation and never changed afterwards.
    const PlistDict& info = infoDictionary();
    if (const auto found = info.find(key); found != info.end()) {
        return found->second;
    }
    return std::nullopt;
}

void setInfoValue(const std::string& key, std::optional<PlistValue> value) {
    SetInfo& set = setInfo();
    std::lock_guard lock(set.mutex);
    if (value) {
        set.values[key] = std::move(*value);
    } else {
        // Setting nothing erases the key, so a later infoValue falls back to the built-in value
        // again.
        set.values.erase(key);
    }
}

}  // namespace platform::AppInfo
