#include "tests/support/UserFolders.h"

#include <cstdlib>
#include <memory>

#include "tests/support/TempDir.h"

namespace support {
namespace {
std::unique_ptr<TempDir>& home() {
    static std::unique_ptr<TempDir> dir;
    return dir;
}
}  // namespace

void isolateUserFolders() {
    home() = std::make_unique<TempDir>();
    const auto& root = home()->path();
    for (const char* sub : {"config", "data", "cache"}) {
        std::filesystem::create_directories(root / sub);
    }
    ::setenv("HOME", root.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
}

const std::filesystem::path& isolatedHome() {
    return home()->path();
}

}  // namespace support
