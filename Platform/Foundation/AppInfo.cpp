#include "Platform/Foundation/AppInfo.h"

#include "AppVersion.h"
#include "Platform/Foundation/Paths.h"

namespace platform::AppInfo {

const std::string& identifier() {
    return FileManager::applicationIdentifier();
}

const std::string& shortVersion() {
    static const std::string version = SCRIVLOOM_APP_VERSION;
    return version;
}

const std::string& build() {
    static const std::string number = SCRIVLOOM_APP_BUILD;
    return number;
}

const std::string& preferredLocalization() {
    static const std::string language = "en";
    return language;
}

const PlistDict& infoDictionary() {
    static const PlistDict info = {
        {"CFBundleIdentifier", identifier()},
        {"CFBundleShortVersionString", shortVersion()},
        {"CFBundleVersion", build()},
        {"CFBundleName", std::string(SCRIVLOOM_APP_NAME)},
        {"CFBundleDevelopmentRegion", preferredLocalization()},
    };
    return info;
}

}  // namespace platform::AppInfo
