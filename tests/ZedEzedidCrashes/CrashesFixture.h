/*
 * Supplies the surroundings that crash-service tests run in, building on the channel fixture's
 * group over the real log store. Construction registers the crash archive classes, resets the
 * shared session and user-id contexts, wipes the crash folders, has the reporter populate its
 * report directory and subscribes a recorder to the group. Tests take live reports from the
 * fixture's own reporter, can plant one where a crash would have left it, and read stored rows
 * straight from the SQLite file. Destruction wipes the folders again and purges the pending
 * report, so files from one test do not reach the next.
 */
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "RUDERizorReporter/RUDERizorReporter.h"
#include "ZedEzedid/Internals/Context/Session/ZEDESessionContext.h"
#include "ZedEzedid/Internals/Context/UserId/ZEDEUserIdContext.h"
#include "ZedEzedid/Internals/Storage/ZEDELogDBStorage.h"
#include "ZedEzedid/Internals/Util/ZEDEUtility.h"
#include "ZedEzedidCrashes/Internals/Model/ZEDECrashesArchiveClasses.h"
#include "ZedEzedidCrashes/Internals/Util/ZEDECrashesUtil.h"
#include "tests/ZedEzedid/Internals/Channel/ChannelFixture.h"
#include "tests/support/TempDir.h"

namespace zedetest {

// One row of the logs table as tests compare it; the defaulted equality lets whole vectors of rows
// be checked with a single EXPECT_EQ.
struct StoredRow {
    std::string groupId;
    std::int64_t priority;
    bool operator==(const StoredRow&) const = default;
};

// Every log the group's units prepared, in order.
class PreparedLogs : public zedezedid::ZEDEChannelDelegate {
public:
    void channelDidPrepareLog(zedezedid::ZEDEChannelProtocol&,
                              const std::shared_ptr<zedezedid::ZEDEAbstractLog>& log, const std::string&,
                              std::uint64_t) override {
        // Units may prepare logs on threads other than the test's, so appends and reads go through
        // the same mutex.
        std::lock_guard lock(mutex_);
        logs_.push_back(log);
    }
    std::vector<std::shared_ptr<zedezedid::ZEDEAbstractLog>> logs() const {
        std::lock_guard lock(mutex_);
        // Returns a copy, so the caller can inspect it while channels keep appending.
        return logs_;
    }

private:
    // Mutable so that the const logs() can still lock it.
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<zedezedid::ZEDEAbstractLog>> logs_;
};

// A crash service's surroundings: the channel group over the real log store,
// empty crash folders, and a crash reporter of its own whose reports are real
// ones written by the capture library.
class CrashesFixture : public ChannelFixture {
protected:
    CrashesFixture() {
        zedezedid::ZEDERegisterCrashesArchiveClasses();
        zedezedid::ZEDESessionContext::resetSharedInstance();
        zedezedid::ZEDEUserIdContext::resetSharedInstance();
        // The folders are wiped before the reporter populates its directory, so nothing an earlier
        // test left behind is present when the test starts.
        wipeCrashFolders();
        reporter.populateCrashReportDirectory(nullptr);
        // Registered on the group so every log its units prepare from here on is recorded for the
        // test to inspect.
        group->addDelegate(prepared);
    }
    ~CrashesFixture() override {
        wipeCrashFolders();
        reporter.purgePendingCrashReport(nullptr);
    }

public:
    static void wipeCrashFolders() {
        // All three crash folders are removed by path component under the library's directory.
        for (const char* folder : {"crashes", "crasheslogbuffer", "crasheswrapperexceptions"}) {
            zedezedid::ZEDEUtility::deleteItemForPathComponent(folder);
        }
        zedezedid::ZEDECrashesUtil::resetDirectory();
    }

    static std::filesystem::path crashesFolder() {
        return zedezedid::ZEDEUtility::zedEzedidDirectoryURL() / "crashes";
    }

protected:
    // A report of this process as it runs now.
    std::vector<std::uint8_t> liveReport() {
        ruderizor::ReporterError error;
        auto bytes = reporter.generateLiveReport(&error);
        // On failure the reporter's description is printed and an empty vector comes back, so the
        // test fails at this point but keeps running.
        EXPECT_TRUE(bytes.has_value()) << error.localizedDescription;
        return bytes.value_or(std::vector<std::uint8_t>());
    }

    // Leaves `bytes` as the reporter's pending report, as a crash would.
    void leavePendingReport(const std::vector<std::uint8_t>& bytes) {
        // The bytes are written unchanged to the reporter's report path, where a crash would have
        // left them.
        support::writeFile(reporter.crashReportPath(), std::string(bytes.begin(), bytes.end()));
    }

    // The rows of Logs.sqlite, read straight from the file in insertion order.
    static std::vector<StoredRow> rows() {
        std::vector<StoredRow> result;
        sqlite3* database = nullptr;
        const auto file =
            zedezedid::ZEDEUtility::zedEzedidDirectoryURL() / zedezedid::ZEDELogDBStorage::kFileName;
        // Read-only, so checking the store never changes it; the handle is closed even on failure
        // because sqlite3_open_v2 can allocate one when it fails, and an empty list is returned.
        if (sqlite3_open_v2(file.c_str(), &database, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(database);
            return result;
        }
        sqlite3_stmt* statement = nullptr;
        // Ordering by id gives insertion order; if preparing fails the statement stays null, the
        // loop is skipped and finalizing null does nothing.
        sqlite3_prepare_v2(database, "SELECT groupId, priority FROM logs ORDER BY id", -1, &statement,
                           nullptr);
        while (statement != nullptr && sqlite3_step(statement) == SQLITE_ROW) {
            result.push_back({reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)),
                              sqlite3_column_int64(statement, 1)});
        }
        sqlite3_finalize(statement);
        sqlite3_close(database);
        return result;
    }

    std::shared_ptr<PreparedLogs> prepared = std::make_shared<PreparedLogs>();
    // Each fixture owns its reporter with a default configuration, so report paths and pending
    // reports are not shared between tests.
    ruderizor::RUDERizorReporter reporter{"org.scrivloom.CrashesTest", "1", std::nullopt,
                                          ruderizor::RUDERizorReporterConfig()};
};

}  // namespace zedetest
