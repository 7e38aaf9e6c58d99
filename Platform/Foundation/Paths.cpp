#include "Platform/Foundation/Paths.h"

#include <pwd.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/PrivateDirectory.h"

namespace platform::FileManager {
namespace {

constexpr const char* kAppSupportFailure = "Could note create App Support directory: ";

std::filesystem::path homeDirectory() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return home;
    }
    std::vector<char> buffer(16 * 1024);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr) {
        return found->pw_dir;
    }
    return "/";
}

// The base directory named by `variable`, or `fallback` under the home folder
// when the variable is unset, empty or relative (relative values are invalid
// under the XDG rules and would depend on the working directory).
std::filesystem::path baseDirectory(const char* variable, const char* fallback) {
    if (const char* value = std::getenv(variable); value != nullptr && *value == '/') {
        return value;
    }
    return homeDirectory() / fallback;
}

// The caller goes on with the path even when the folder could not be made:
// its own reads and writes will then fail and report themselves, so the
// folder's failure is only a diagnostic.
std::string ensureFolder(const std::filesystem::path& folder, const char* failurePrefix) {
    if (const auto failure = createPrivateDirectory(folder)) {
        Log::write(LOG_WARNING, failurePrefix + *failure);
    }
    return folder.string();
}

}  // namespace

const std::string& applicationIdentifier() {
    // Never destroyed: a save or telemetry may still build a path on a
    // background thread while the process exits.
    static const auto* const identifier = new std::string("org.scrivloom.Scrivloom");
    return *identifier;
}

std::string applicationSupportDirectory() {
    return ensureFolder(baseDirectory("XDG_DATA_HOME", ".local/share") / applicationIdentifier(),
                        kAppSupportFailure);
}

std::string scriptsDirectory() {
    return ensureFolder(std::filesystem::path(applicationSupportDirectory()) / "scripts", kAppSupportFailure);
}

std::string cachesDirectory() {
    return ensureFolder(baseDirectory("XDG_CACHE_HOME", ".cache") / applicationIdentifier(),
                        "Could not create Caches directory: ");
}

std::string configDirectory() {
    return ensureFolder(baseDirectory("XDG_CONFIG_HOME", ".config") / applicationIdentifier(),
                        "Could not create configuration directory: ");
}

}  // namespace platform::FileManager
