/*
 * Tests the crash-report folder: taking over the reporter's pending report, naming stored reports
 * by the manual clock's start time, setting aside reports that cannot be read, and deciding which
 * files count as persisted reports. Each test starts from the CrashesFixture's reporter, clock and
 * log capture. It either leaves a pending report or writes files straight into the crashes folder.
 * It then checks the folder's listing, the "unreadable" subfolder and the captured log lines. The
 * analyzer marker file must be gone after every takeover, and a marker present before one makes
 * the pending report be purged unread.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "RUDERizorReporter/RUDERizorLogWriter.h"
#include "ZedEzedidCrashes/Internals/Processing/ZEDECrashReportFolder.h"
#include "tests/ZedEzedidCrashes/CrashesFixture.h"

namespace {

using namespace zedezedid;
namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;

class ZEDECrashReportFolderTest : public zedetest::CrashesFixture {
protected:
    // Reduces paths to bare file names, keeping the input order, so expectations compare names
    // only.
    static std::vector<std::string> names(const std::vector<fs::path>& paths) {
        std::vector<std::string> result;
        for (const auto& path : paths) {
            result.push_back(path.filename().string());
        }
        return result;
    }
    // Names come back sorted so tests can compare against a fixed sequence; the error_code
    // overload turns a missing folder into an empty list instead of an exception.
    static std::vector<std::string> unreadable() {
        std::vector<std::string> result;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(crashesFolder() / "unreadable", error)) {
            result.push_back(entry.path().filename().string());
        }
        std::sort(result.begin(), result.end());
        return result;
    }
    // Seconds since 2001-01-01 of the manual clock's start.
    static std::string startName() {
        // Stored reports are named with this number, so tests compute expected names from it
        // instead of hard-coding them.
        return std::to_string(
            std::chrono::duration_cast<std::chrono::seconds>(zedetest::ManualNow::kStart.time_since_epoch())
                .count() -
            978307200);
    }

    // A fresh folder object per test; set-aside names in each test begin at sequence 1.
    ZEDECrashReportFolder folder;
};

TEST_F(ZEDECrashReportFolderTest, APendingReportMovesInUnchangedUnderItsTimeName) {
    const auto bytes = liveReport();
    leavePendingReport(bytes);

    // Takeover consumes the reporter's pending report, so hasPendingCrashReport turns false, and
    // the stored copy must equal the pending bytes exactly.
    const auto report = folder.takeOverPendingReport(reporter);

    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(report->incidentIdentifier().has_value());
    EXPECT_FALSE(reporter.hasPendingCrashReport());
    const auto stored = folder.persistedCrashReports();
    ASSERT_THAT(names(stored), ElementsAre(startName()));
    EXPECT_EQ(support::readFile(stored[0]), std::string(bytes.begin(), bytes.end()));
    // Stored reports must be readable and writable by the owner only: the permission bits must
    // equal 0600.
    struct stat info {};
    ASSERT_EQ(stat(stored[0].c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_FALSE(fs::exists(crashesFolder() / ZEDECrashReportFolder::kAnalyzerFileName));
}

// Three takeovers while the clock stands still: the first keeps the bare time name and the later
// ones get "-1" and "-2" instead of overwriting it.
TEST_F(ZEDECrashReportFolderTest, ReportsTakenOverInOneSecondAllKeepTheirBytes) {
    const auto first = liveReport();
    const auto second = liveReport();
    const auto third = liveReport();
    for (const auto& bytes : {first, second, third}) {
        leavePendingReport(bytes);
        ASSERT_NE(folder.takeOverPendingReport(reporter), nullptr);
    }

    const auto base = startName();
    std::vector<std::string> stored = names(folder.persistedCrashReports());
    // The listing order is not relied on, so both sides are sorted before comparing.
    std::sort(stored.begin(), stored.end());
    EXPECT_THAT(stored, ElementsAre(base, base + "-1", base + "-2"));
    // The last suffix holding the third report's bytes shows no earlier file was overwritten.
    EXPECT_EQ(support::readFile(crashesFolder() / (base + "-2")), std::string(third.begin(), third.end()));
}

TEST_F(ZEDECrashReportFolderTest, AMarkerLeftByADeadLaunchPurgesThePendingReportUnread) {
    leavePendingReport(liveReport());
    // A marker left before takeover stands for a launch that died while handling the report;
    // takeover then deletes the pending report without reading it and removes the marker.
    ZEDECrashReportFolder::createAnalyzerFile();
    logEverything();

    EXPECT_EQ(folder.takeOverPendingReport(reporter), nullptr);

    EXPECT_FALSE(reporter.hasPendingCrashReport());
    EXPECT_THAT(folder.persistedCrashReports(), IsEmpty());
    EXPECT_FALSE(fs::exists(crashesFolder() / ZEDECrashReportFolder::kAnalyzerFileName));
    EXPECT_THAT(log.containing("Error on loading the crash report, it will be purged."), SizeIs(1));
}

TEST_F(ZEDECrashReportFolderTest, APendingReportThatDoesNotDecodeIsSetAsideOnceWithOneWarning) {
    // Bytes that the report reader fails to decode.
    leavePendingReport({'r', 'z', 'c', 'r', 'a', 's', 'h', 1, 0xff, 0xff});
    logEverything();

    EXPECT_EQ(folder.takeOverPendingReport(reporter), nullptr);

    EXPECT_FALSE(reporter.hasPendingCrashReport());
    EXPECT_THAT(folder.persistedCrashReports(), IsEmpty()) << "never parsed again nor sent";
    // The set-aside name is the sequence number, a dot, then the time name the report would have
    // been stored under.
    EXPECT_THAT(unreadable(), ElementsAre("1." + startName()));
    EXPECT_THAT(log.containing("Couldn't parse crash report:"), SizeIs(1));
    EXPECT_THAT(log.containing("will not be sent"), SizeIs(1));
}

// A pending report larger than any the writer makes, or something that is no
// file at all, is moved aside as it is: never read into memory (a pipe would
// hold the launch for ever), never copied, and said once.
TEST_F(ZEDECrashReportFolderTest, APendingReportThatCannotBeOneIsMovedAsideUnreadWithOneLine) {
    // Each row makes, at the pending path, something that cannot be a report: a file one byte over
    // the writer's limit, or a FIFO.
    const struct {
        const char* name;
        std::function<void(const fs::path&)> make;
    } rows[] = {
        {"larger than the writer's limit",
         [](const fs::path& path) {
             support::writeFile(path, "");
             fs::resize_file(path, ruderizor::kReportSizeLimit + 1);
         }},
        {"a named pipe", [](const fs::path& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
    };
    int sequence = 0;
    for (const auto& row : rows) {
        // The path is recreated each row because the previous takeover moved the entry away.
        const fs::path pending = reporter.crashReportPath();
        row.make(pending);
        // lstat reads the inode without opening the entry, which matters for the FIFO; the same
        // inode afterwards proves a rename and not a copy.
        struct stat before {};
        ASSERT_EQ(lstat(pending.c_str(), &before), 0) << row.name;
        log.clear();
        logEverything();

        EXPECT_EQ(folder.takeOverPendingReport(reporter), nullptr) << row.name;

        EXPECT_FALSE(reporter.hasPendingCrashReport()) << row.name;
        EXPECT_THAT(folder.persistedCrashReports(), IsEmpty()) << row.name;
        // Unlike a report that failed to decode, this aside name keeps the pending entry's own
        // file name after the sequence.
        const fs::path aside =
            crashesFolder() / "unreadable" / (std::to_string(++sequence) + ".live_report.rzcrash");
        struct stat after {};
        ASSERT_EQ(lstat(aside.c_str(), &after), 0) << row.name;
        EXPECT_EQ(after.st_ino, before.st_ino) << row.name << ": moved, not copied";
        // Exactly one line names the entry, and neither the load nor the parse message appears, so
        // the entry was never opened.
        EXPECT_THAT(log.containing("live_report.rzcrash"), SizeIs(1)) << row.name;
        EXPECT_THAT(log.containing("Couldn't load crash report"), IsEmpty()) << row.name;
        EXPECT_THAT(log.containing("Couldn't parse crash report"), IsEmpty()) << row.name;
        EXPECT_FALSE(fs::exists(crashesFolder() / ZEDECrashReportFolder::kAnalyzerFileName)) << row.name;
    }
}

TEST_F(ZEDECrashReportFolderTest, OnlyTheNewestTenUnreadableReportsStay) {
    // Twelve reports set aside; only the newest ten stay, so sequences 1 and 2 are dropped and 3
    // through 12 remain.
    for (int index = 0; index < 12; ++index) {
        const fs::path report = folder.storeReport(std::vector<std::uint8_t>{'x'});
        ASSERT_FALSE(report.empty());
        folder.setAsideUnreadable(report);
    }

    std::vector<std::string> expected;
    for (int sequence = 3; sequence <= 12; ++sequence) {
        expected.push_back(std::to_string(sequence) + "." + startName());
    }
    // Sorted as strings to match unreadable(): "10.", "11." and "12." come before "3.".
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(unreadable(), expected);
    EXPECT_THAT(folder.persistedCrashReports(), IsEmpty());
}

TEST_F(ZEDECrashReportFolderTest, OnlyNonEmptyRegularFilesWithoutBookkeepingSuffixesCount) {
    struct Case {
        const char* name;
        const char* contents;
        bool counts;
    };
    // Only exact suffixes are excluded: "x.descr" counts although "x.desc" does not, and "plist"
    // with no dot counts; the empty file and the directory never count.
    const Case cases[] = {
        {"787000000", "report", true}, {"empty", "", false},    {"x.DS_Store", "a", false},
        {"x.analyzer", "a", false},    {"x.plist", "a", false}, {"x.data", "a", false},
        {"x.meta", "a", false},        {"x.desc", "a", false},  {"x.descr", "a", true},
        {"plist", "a", true},
    };
    fs::create_directories(crashesFolder() / "folder");
    for (const Case& c : cases) {
        support::writeFile(crashesFolder() / c.name, c.contents);
    }

    std::vector<std::string> counted = names(folder.persistedCrashReports());
    std::sort(counted.begin(), counted.end());
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        if (c.counts) {
            expected.push_back(c.name);
        }
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(counted, expected);
}

TEST_F(ZEDECrashReportFolderTest, AnUnreadableFolderListsNothingWithAnError) {
    // deleteAll removes the crashes folder itself, so listing fails and logs one line instead of
    // throwing.
    ZEDECrashReportFolder::deleteAll();
    logEverything();

    EXPECT_THAT(folder.persistedCrashReports(), IsEmpty());
    EXPECT_THAT(log.containing("No persisted crashes found."), SizeIs(1));
}

}  // namespace
