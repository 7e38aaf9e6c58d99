/*
 * Tests how wrapper exceptions are kept on disk and matched to error reports. A save writes the
 * fixed file "last_saved_wrapper_exception" in the private "crasheswrapperexceptions" folder.
 * Correlation moves that file to the identifier of the first report with the same process id, or
 * drops it when no report matches. Loading by identifier falls back to what correlation remembers,
 * and that memory lasts the whole test program. Unreadable files are deleted and logged on load.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ZedEzedid/Internals/Util/ZEDEUtility.h"
#include "ZedEzedid/Internals/Util/ZEDEUuid.h"
#include "ZedEzedidCrashes/Internals/Util/ZEDECrashesUtil.h"
#include "ZedEzedidCrashes/Internals/ZEDEWrapperExceptionManager.h"
#include "tests/ZedEzedid/LoggerFixture.h"
#include "tests/ZedEzedidCrashes/CrashModelSamples.h"

namespace {

using namespace zedezedid;
using Manager = ZEDEWrapperExceptionManager;
namespace fs = std::filesystem;

// Builds a wrapper with one frame and the four data bytes 0, 1, 2, 255, so a read-back can be
// compared byte for byte; `type` tells wrappers apart after correlation.
std::shared_ptr<ZEDEWrapperException> wrapper(int64_t processId,
                                              const std::string& type = "System.Exception") {
    auto result = std::make_shared<ZEDEWrapperException>();
    result->modelException = std::make_shared<ZEDEException>();
    result->modelException->type = type;
    result->modelException->frames = std::vector{zedetest::frame("0x1")};
    result->exceptionData = Data{0, 1, 2, 255};
    result->processId = processId;
    return result;
}

// Only the incident identifier and the process id are set, since correlation matches on the
// process id alone.
std::shared_ptr<ZEDEErrorReport> report(const std::string& incident, uint64_t processId) {
    return std::make_shared<ZEDEErrorReport>(incident, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                             std::nullopt, std::nullopt, nullptr, processId);
}

// With an empty base, the path names the folder itself, which is how the folder's permissions are
// checked.
fs::path fileOf(const std::string& base) {
    return ZEDEUtility::zedEzedidDirectoryURL() / "crasheswrapperexceptions" / base;
}

// Each test starts without saved files; what correlation remembers lasts for
// the whole test program, so tests use incident identifiers of their own.
class ZEDEWrapperExceptionManagerTest : public zedetest::LoggerFixture {
protected:
    ZEDEWrapperExceptionManagerTest() {
        // Lets the corrupt-file test find the load's log line.
        logEverything();
        Manager::deleteAllWrapperExceptions();
        ZEDECrashesUtil::resetDirectory();
    }
    // Deletes again so no file reaches the next test; remembered correlations are not cleared.
    ~ZEDEWrapperExceptionManagerTest() override { Manager::deleteAllWrapperExceptions(); }
};

TEST_F(ZEDEWrapperExceptionManagerTest, SavedFilesArePrivateAndReadBack) {
    Manager::saveWrapperException(wrapper(42));
    ASSERT_TRUE(fs::exists(fileOf("last_saved_wrapper_exception")));
    EXPECT_EQ(fs::status(fileOf("last_saved_wrapper_exception")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    // The folder is owner-only (rwx), while each file is owner read and write only.
    EXPECT_EQ(fs::status(fileOf("")).permissions(), fs::perms::owner_all);
    auto loaded = Manager::loadWrapperExceptionWithBaseFilename("last_saved_wrapper_exception");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->processId, 42);
    EXPECT_EQ(loaded->exceptionData, (Data{0, 1, 2, 255}));
    EXPECT_EQ(loaded->modelException->type, "System.Exception");

    // A new save replaces the old one.
    Manager::saveWrapperException(wrapper(43));
    EXPECT_EQ(Manager::loadWrapperExceptionWithBaseFilename("last_saved_wrapper_exception")->processId, 43);
    Manager::deleteWrapperExceptionWithBaseFilename("last_saved_wrapper_exception");
    EXPECT_EQ(Manager::loadWrapperExceptionWithBaseFilename("last_saved_wrapper_exception"), nullptr);
}

// Process 76 is skipped and the first of the two process 77 reports takes the exception. The fixed
// file is moved to that report's identifier, and the second report gets nothing.
TEST_F(ZEDEWrapperExceptionManagerTest, CorrelationGivesTheExceptionToTheFirstReportOfItsProcess) {
    std::string first = ZEDEMakeUuidString();
    std::string second = ZEDEMakeUuidString();
    Manager::saveWrapperException(wrapper(77, "first"));
    Manager::correlateLastSavedWrapperExceptionToReport(
        {report(ZEDEMakeUuidString(), 76), report(first, 77), report(second, 77)});
    EXPECT_FALSE(fs::exists(fileOf("last_saved_wrapper_exception")));
    ASSERT_TRUE(fs::exists(fileOf(first)));
    EXPECT_FALSE(fs::exists(fileOf(second)));
    auto found = Manager::loadWrapperExceptionWithUUIDString(first);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->modelException->type, "first");
    EXPECT_EQ(Manager::loadWrapperExceptionWithUUIDString(second), nullptr);

    // The remembered one outlives its file within the run.
    Manager::deleteWrapperExceptionWithUUIDString(first);
    EXPECT_FALSE(fs::exists(fileOf(first)));
    // Equality of shared pointers means the very object found before comes back, from memory
    // rather than from disk.
    EXPECT_EQ(Manager::loadWrapperExceptionWithUUIDString(first), found);
    Manager::deleteAllWrapperExceptions();
    EXPECT_EQ(Manager::loadWrapperExceptionWithUUIDString(first), found);
}

TEST_F(ZEDEWrapperExceptionManagerTest, UnmatchedOrMissingExceptionsLeaveNothing) {
    // Correlating with nothing saved creates no file.
    Manager::correlateLastSavedWrapperExceptionToReport({report(ZEDEMakeUuidString(), 5)});
    EXPECT_FALSE(fs::exists(fileOf("last_saved_wrapper_exception")));

    std::string incident = ZEDEMakeUuidString();
    Manager::saveWrapperException(wrapper(5));
    // A saved exception of process 5 matched against process 6 is dropped instead of waiting for a
    // later report.
    Manager::correlateLastSavedWrapperExceptionToReport({report(incident, 6)});
    EXPECT_FALSE(fs::exists(fileOf("last_saved_wrapper_exception")));
    EXPECT_EQ(Manager::loadWrapperExceptionWithUUIDString(incident), nullptr);
    EXPECT_EQ(Manager::loadWrapperExceptionWithBaseFilename("last_saved_wrapper_exception"), nullptr);
}

TEST_F(ZEDEWrapperExceptionManagerTest, ACorruptFileIsDeletedWithOneLineNamingIt) {
    std::string incident = ZEDEMakeUuidString();
    ASSERT_TRUE(ZEDEUtility::createFileAtPathComponent("crasheswrapperexceptions/" + incident,
                                                       Data{'n', 'o', 't', ' ', 'a', 'n'}, true, true));
    // Clears earlier lines so the check below sees only what the load logged; ElementsAre demands
    // exactly one line naming the incident.
    log.clear();
    EXPECT_EQ(Manager::loadWrapperExceptionWithUUIDString(incident), nullptr);
    EXPECT_FALSE(fs::exists(fileOf(incident)));
    EXPECT_THAT(log.containing(incident),
                ::testing::ElementsAre(::testing::HasSubstr(
                    "Could not read exception data stored on disk with file name " + incident)));
    // An empty file (a save whose archive failed) counts as unreadable too.
    ASSERT_TRUE(ZEDEUtility::createFileAtPathComponent("crasheswrapperexceptions/empty", Data{}, true, true));
    // Loading by base filename deletes an unreadable file as well.
    EXPECT_EQ(Manager::loadWrapperExceptionWithBaseFilename("empty"), nullptr);
    EXPECT_FALSE(fs::exists(fileOf("empty")));
}

}  // namespace
