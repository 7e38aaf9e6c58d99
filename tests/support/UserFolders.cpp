#include "tests/support/UserFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "tests/support/FreshProcess.h"
#include "tests/support/TempDir.h"

namespace support {
namespace {
std::unique_ptr<TempDir>& home() {
    static std::unique_ptr<TempDir> dir;
    return dir;
}

std::filesystem::path& homePath() {
    static std::filesystem::path path;
    return path;
}
}  // namespace

void isolateUserFolders() {
    // A process playing a part of a test, or a death test's child, works in
    // the folders of the test that started it, which also removes them.
    if (playsAPart() || !GTEST_FLAG_GET(internal_run_death_test).empty()) {
        const char* inherited = std::getenv("HOME");
        homePath() = inherited != nullptr ? inherited : "";
        return;
    }
    home() = std::make_unique<TempDir>();
    const auto& root = home()->path();
    homePath() = root;
    for (const char* sub : {"config", "data", "cache"}) {
        std::filesystem::create_directories(root / sub);
    }
    ::setenv("HOME", root.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
}

const std::filesystem::path& isolatedHome() {
    return homePath();
}

}  // namespace support
