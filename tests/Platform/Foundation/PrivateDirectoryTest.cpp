/*
 * Checks createPrivateDirectory on a folder that already exists. The call must return no error,
 * clear the group and other permission bits, and leave the owner's bits as they were: 0755 becomes
 * 0700, but 0555 becomes 0500 rather than 0700.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "Platform/Foundation/PrivateDirectory.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

TEST(PrivateDirectory, AnExistingFolderKeepsItsOwnerBitsAndLosesTheOthers) {
    struct Case {
        const char* name;
        fs::perms before;
        fs::perms after;
    };
    const Case cases[] = {
        {"0555", fs::perms(0555), fs::perms(0500)},
        {"0755", fs::perms(0755), fs::perms(0700)},
        {"0700", fs::perms(0700), fs::perms(0700)},
        {"0750", fs::perms(0750), fs::perms(0700)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const support::TempDir root;
        const fs::path folder = root / "folder";
        fs::create_directory(folder);
        fs::permissions(folder, c.before);

        EXPECT_EQ(platform::createPrivateDirectory(folder), std::nullopt);
        EXPECT_EQ(fs::status(folder).permissions(), c.after);
    }
}

}  // namespace
