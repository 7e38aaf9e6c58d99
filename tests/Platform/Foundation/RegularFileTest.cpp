/*
 * Checks readRegularFile against each kind of path someone else may leave where a settings file
 * belongs: a plain file, links, a device, a pipe, a folder, a socket, and paths that do not
 * resolve. The fixture builds all of them in a fresh temporary folder before each test. Each test
 * reads them with the default or a given size limit and link mode, then checks the failure kind,
 * whether bytes came back, and that the reason names the file. Further tests check the same
 * refusal through PropertyList, and that a file the system will not open now is Unreadable, not
 * Missing.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/RegularFile.h"
#include "tests/support/NoFreeDescriptors.h"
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
        // Followed, this link reaches a character device that never ends, so it must be refused as
        // NotRegular rather than read up to the limit.
        std::filesystem::create_symlink("/dev/zero", dir / "zeros");
        // A FIFO with no writer, which a plain open for reading would wait on.
        ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
        std::filesystem::create_directory(dir / "folder");
        // An empty regular file, so that "blocker/inside" runs through something that is not a
        // folder; the table expects that to count as Missing.
        support::writeFile(dir / "blocker", "");
        // The target is never made: followed, the path is Missing; refused, the link itself is
        // NotRegular.
        std::filesystem::create_symlink(dir / "nowhere", dir / "dangling");
        // A relative link to its own name, which never resolves; both modes expect NotRegular.
        std::filesystem::create_symlink("loop", dir / "loop");
        std::filesystem::create_symlink(dir / "plain", dir / "linked");
        makeSocket(dir / "socket");
    }

    // A socket bound at `path`, which stays in the folder once closed.
    static void makeSocket(const std::filesystem::path& path) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Strictly less, because strcpy below also copies the terminating NUL, and sun_path has no
        // room past its end.
        ASSERT_LT(path.string().size(), sizeof(address.sun_path));
        std::strcpy(address.sun_path, path.c_str());
        // Binding creates the socket's entry in the folder, and the close below leaves that entry
        // behind.
        EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
        ::close(fd);
    }

    support::TempDir dir;
};

// The second answer is that of a read that does not follow a link at the
// path itself: any link there, whatever it leads to, is refused unread.
TEST_F(OutsideFiles, OnlyRegularFilesWithinTheLimitAreRead) {
    struct Case {
        const char* name;
        FileReadFailure expected;
        FileReadFailure linkRefused;
    };
    const Case cases[] = {
        {"plain", FileReadFailure::None, FileReadFailure::None},
        {"linked", FileReadFailure::None, FileReadFailure::NotRegular},
        {"zeros", FileReadFailure::NotRegular, FileReadFailure::NotRegular},
        {"pipe", FileReadFailure::NotRegular, FileReadFailure::NotRegular},
        {"folder", FileReadFailure::NotRegular, FileReadFailure::NotRegular},
        {"absent", FileReadFailure::Missing, FileReadFailure::Missing},
        {"blocker/inside", FileReadFailure::Missing, FileReadFailure::Missing},
        {"dangling", FileReadFailure::Missing, FileReadFailure::NotRegular},
        {"loop", FileReadFailure::NotRegular, FileReadFailure::NotRegular},
        {"socket", FileReadFailure::NotRegular, FileReadFailure::NotRegular},
    };
    for (const Case& c : cases) {
        // Every path is read twice, once following a final link and once refusing it, each with
        // its own expected failure from the row.
        for (const auto& [link, expected] : {std::pair(platform::FinalLink::Follow, c.expected),
                                             std::pair(platform::FinalLink::Refuse, c.linkRefused)}) {
            const platform::FileContents contents =
                readRegularFile(dir / c.name, platform::kLargestOutsideFile, link);
            EXPECT_EQ(contents.failure, expected) << c.name;
            // Bytes come back exactly when there is no failure, never alongside one.
            EXPECT_EQ(contents.bytes.has_value(), expected == FileReadFailure::None) << c.name;
            if (expected != FileReadFailure::None) {
                // Whatever the failure, the reason contains the path's name, e.g.
                // "blocker/inside".
                EXPECT_NE(contents.reason.find(c.name), std::string::npos) << contents.reason;
            }
        }
    }
    // A refused link is also explained in the reason, not only by the NotRegular kind.
    EXPECT_NE(readRegularFile(dir / "linked", platform::kLargestOutsideFile, platform::FinalLink::Refuse)
                  .reason.find("symbolic link"),
              std::string::npos);
    EXPECT_EQ(readRegularFile(dir / "plain").bytes, "twelve bytes");
    // "twelve bytes" is 12 bytes long, so a limit of 12 admits it and 11 does not: the limit is
    // the largest size allowed, inclusive.
    EXPECT_EQ(readRegularFile(dir / "plain", 12).bytes, "twelve bytes");
    EXPECT_EQ(readRegularFile(dir / "plain", 11).failure, FileReadFailure::TooLarge);
}

TEST_F(OutsideFiles, APropertyListThatIsNoRegularFileIsRefusedWithAReason) {
    for (const char* name : {"zeros", "pipe", "folder"}) {
        std::string error;
        // The pipe must fail here without waiting for a writer, and error receives the reason
        // readFile fills in.
        EXPECT_FALSE(platform::PropertyList::readFile(dir / name, &error)) << name;
        EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    }
}

// What the system refuses for the moment says nothing of the file, which
// may read the next time: it is neither missing nor of the wrong kind.
TEST_F(OutsideFiles, AFileTheSystemWillNotOpenNowIsUnreadable) {
    platform::FileContents contents;
    {
        // While this object lives, no descriptor can be opened; inForce confirms it took hold
        // before the read relies on it.
        const support::NoFreeDescriptors none;
        ASSERT_TRUE(none.inForce());
        // The read happens inside the scope so that descriptors are free again before the checks,
        // including the second read below.
        contents = readRegularFile(dir / "plain");
    }
    EXPECT_EQ(contents.failure, FileReadFailure::Unreadable);
    // The reason carries the system's own message for the failed open.
    EXPECT_NE(contents.reason.find("Too many open files"), std::string::npos) << contents.reason;
    // Once descriptors are free, the same file reads again, so the failure said nothing lasting
    // about it.
    EXPECT_EQ(readRegularFile(dir / "plain").bytes, "twelve bytes");
}

TEST_F(OutsideFiles, AFileThatCannotBeOpenedIsUnreadableNotMissing) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "permissions do not keep the superuser out";
    }
    // With every permission removed, the open itself fails on a file that exists and is regular.
    std::filesystem::permissions(dir / "plain", std::filesystem::perms::none);
    EXPECT_EQ(readRegularFile(dir / "plain").failure, FileReadFailure::Unreadable);
}

}  // namespace
