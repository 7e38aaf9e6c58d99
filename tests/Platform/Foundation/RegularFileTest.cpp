#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/RegularFile.h"
#include "tests/support/TempDir.h"

namespace {

using platform::FileReadFailure;
using platform::readRegularFile;

// Files that others put where settings or records belong. None of them may
// block the reader or be read without end.
class OutsideFiles : public ::testing::Test {
protected:
    void SetUp() override {
        support::writeFile(dir / "plain", "twelve bytes");
        std::filesystem::create_symlink("/dev/zero", dir / "zeros");
        ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
        std::filesystem::create_directory(dir / "folder");
        support::writeFile(dir / "blocker", "");
        std::filesystem::create_symlink(dir / "nowhere", dir / "dangling");
    }

    support::TempDir dir;
};

TEST_F(OutsideFiles, OnlyRegularFilesWithinTheLimitAreRead) {
    struct Case {
        const char* name;
        FileReadFailure expected;
    };
    const Case cases[] = {
        {"plain", FileReadFailure::None},       {"zeros", FileReadFailure::NotRegular},
        {"pipe", FileReadFailure::NotRegular},  {"folder", FileReadFailure::NotRegular},
        {"absent", FileReadFailure::Missing},   {"blocker/inside", FileReadFailure::Missing},
        {"dangling", FileReadFailure::Missing},
    };
    for (const Case& c : cases) {
        const platform::FileContents contents = readRegularFile(dir / c.name);
        EXPECT_EQ(contents.failure, c.expected) << c.name;
        EXPECT_EQ(contents.bytes.has_value(), c.expected == FileReadFailure::None) << c.name;
        if (c.expected != FileReadFailure::None) {
            EXPECT_NE(contents.reason.find(c.name), std::string::npos) << contents.reason;
        }
    }
    EXPECT_EQ(readRegularFile(dir / "plain").bytes, "twelve bytes");
    EXPECT_EQ(readRegularFile(dir / "plain", 12).bytes, "twelve bytes");
    EXPECT_EQ(readRegularFile(dir / "plain", 11).failure, FileReadFailure::TooLarge);
}

TEST_F(OutsideFiles, APropertyListThatIsNoRegularFileIsRefusedWithAReason) {
    for (const char* name : {"zeros", "pipe", "folder"}) {
        std::string error;
        EXPECT_FALSE(platform::PropertyList::readFile(dir / name, &error)) << name;
        EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    }
}

TEST_F(OutsideFiles, AFileThatCannotBeOpenedIsUnreadableNotMissing) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "permissions do not keep the superuser out";
    }
    std::filesystem::permissions(dir / "plain", std::filesystem::perms::none);
    EXPECT_EQ(readRegularFile(dir / "plain").failure, FileReadFailure::Unreadable);
}

}  // namespace
