/*
 * Checks that ZEDECrashesUtil answers the three crash folder names and, on its first call after a
 * reset, creates those folders under the SDK directory with owner-only permissions. The fixture
 * deletes the folders and calls resetDirectory both before and after each test, so every test
 * starts on the path that creates them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "ZedEzedid/Internals/Util/ZEDEUtility.h"
#include "ZedEzedidCrashes/Internals/Util/ZEDECrashesUtil.h"
#include "tests/ZedEzedid/LoggerFixture.h"

namespace {

using namespace zedezedid;
namespace fs = std::filesystem;

// Starts every test with the three folders gone and not yet made this run.
class ZEDECrashesUtilTest : public zedetest::LoggerFixture {
protected:
    ZEDECrashesUtilTest() {
        logEverything();
        clean();
    }
    ~ZEDECrashesUtilTest() override { clean(); }

    static void clean() {
        for (const char* name : {"crashes", "crasheslogbuffer", "crasheswrapperexceptions"}) {
            fs::remove_all(ZEDEUtility::zedEzedidDirectoryURL() / name);
        }
        // Without this reset the util would treat the folders as already made, and the next test
        // would never reach the creating path.
        ZEDECrashesUtil::resetDirectory();
    }
    static fs::path folder(const std::string& name) { return ZEDEUtility::zedEzedidDirectoryURL() / name; }
};

TEST_F(ZEDECrashesUtilTest, FoldersAreMadePrivateOnTheFirstCall) {
    EXPECT_EQ(ZEDECrashesUtil::crashesDir(), "crashes");
    EXPECT_EQ(ZEDECrashesUtil::logBufferDir(), "crasheslogbuffer");
    EXPECT_EQ(ZEDECrashesUtil::wrapperExceptionsDir(), "crasheswrapperexceptions");
    for (const char* name : {"crashes", "crasheslogbuffer", "crasheswrapperexceptions"}) {
        ASSERT_TRUE(fs::is_directory(folder(name))) << name;
        EXPECT_EQ(fs::status(folder(name)).permissions(), fs::perms::owner_all) << name;
    }
}

// After one call the util does not touch the disk again, so a deleted folder stays gone until
// resetDirectory re-arms the creating step.
TEST_F(ZEDECrashesUtilTest, LaterCallsLeaveTheFileSystemAloneUntilReset) {
    ZEDECrashesUtil::crashesDir();
    fs::remove_all(folder("crashes"));
    EXPECT_EQ(ZEDECrashesUtil::crashesDir(), "crashes");
    EXPECT_FALSE(fs::exists(folder("crashes")));
    ZEDECrashesUtil::resetDirectory();
    EXPECT_EQ(ZEDECrashesUtil::crashesDir(), "crashes");
    EXPECT_TRUE(fs::is_directory(folder("crashes")));
}

// The name is still returned when the folder cannot be created, and the blocking file is left in
// place.
TEST_F(ZEDECrashesUtilTest, NamesAreAnsweredWhenTheFolderCannotBeMade) {
    // A file where the folder should be.
    ASSERT_TRUE(ZEDEUtility::createFileAtPathComponent("crasheslogbuffer", Data{1}, false, true));
    EXPECT_EQ(ZEDECrashesUtil::logBufferDir(), "crasheslogbuffer");
    EXPECT_TRUE(fs::is_regular_file(folder("crasheslogbuffer")));
}

}  // namespace
