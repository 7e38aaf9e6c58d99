#pragma once

#include <optional>
#include <string>

#include "Platform/Foundation/PropertyList.h"

namespace platform::AppInfo {

// What the build says about the application (set by CMake at configure time).

// "org.scrivloom.Scrivloom".
const std::string& identifier();
// The release number shown to users ("0.1.0").
const std::string& shortVersion();
// The build number within a release.
const std::string& build();
// The language of the application's own texts ("en").
const std::string& preferredLocalization();
// The four values above and the name, under the usual information keys
// ("CFBundleIdentifier", "CFBundleShortVersionString", "CFBundleVersion",
// "CFBundleName", "CFBundleDevelopmentRegion").
const PlistDict& infoDictionary();

// The value of an information key: one set with setInfoValue, else the
// information dictionary's, else nothing. Safe from any thread.
std::optional<PlistValue> infoValue(const std::string& key);
// Sets (nothing: removes) an information key beyond the built-in ones, for
// what the program that embeds the libraries decides at start, and for tests.
void setInfoValue(const std::string& key, std::optional<PlistValue> value);

}  // namespace platform::AppInfo
