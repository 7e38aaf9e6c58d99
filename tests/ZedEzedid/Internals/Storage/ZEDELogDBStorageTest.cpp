/*
 * Tests ZEDELogDBStorage, the log store kept in one SQLite file. Logs are saved under a group and
 * priority and loaded per group in batches, ordered by priority and then age. Loaded logs stay out
 * of later loads until they are deleted by batch id and group. The tests also cover encrypted
 * target tokens, damaged rows, schema versions, the size limit with eviction, links or folders in
 * place of the store's files, and saves held pending and committed in groups. The fixture removes
 * the file and its side files before and after each test. Tests check the file directly: sql()
 * tampers with rows over a second connection, and StoreObserver shows what another process would
 * see.
 */
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sqlite3.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "ZedEzedid/Internals/Model/CommonSchema/ZEDECommonSchemaLog.h"
#include "ZedEzedid/Internals/Model/ZEDEStartServiceLog.h"
#include "ZedEzedid/Internals/Storage/ZEDELogDBStorage.h"
#include "ZedEzedid/Internals/Util/ZEDEUtility.h"
#include "tests/ZedEzedid/FreshSettings.h"
#include "tests/ZedEzedid/Internals/Model/ModelSamples.h"
#include "tests/ZedEzedid/Internals/Storage/StoreObserver.h"
#include "tests/ZedEzedid/LoggerFixture.h"
#include "tests/ZedEzedid/TempKeychain.h"
#include "tests/support/TempDir.h"

namespace {

using namespace zedezedid;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;
namespace fs = std::filesystem;

// A start log whose one service name tells logs apart (and sets their size).
std::shared_ptr<ZEDEStartServiceLog> named(const std::string& name) {
    auto log = zedetest::stamped(std::make_shared<ZEDEStartServiceLog>());
    log->services = std::vector<std::string>{name};
    return log;
}

// Answers "?" for a log that is not a start log or has no service name, so a wrong log shows up in
// a name list instead of failing the cast.
std::string nameOf(const std::shared_ptr<ZEDEAbstractLog>& log) {
    const auto start = std::dynamic_pointer_cast<ZEDEStartServiceLog>(log);
    return start && start->services && !start->services->empty() ? start->services->front() : "?";
}

// The part of a token before the dash is what later tests treat as the target key: "key1" is found
// on disk in plain text, and SQL selects rows by targetKey = 'key2'. nullopt makes a schema log
// with no token.
std::shared_ptr<ZEDECommonSchemaLog> schemaLog(const std::optional<std::string>& token) {
    auto log = std::make_shared<ZEDECommonSchemaLog>();
    log->ver = "3.0";
    log->name = "app.event";
    log->timestamp = zedetest::utc(2024, 1, 31, 23, 59, 59, 5);
    if (token) {
        log->addTransmissionTargetToken(*token);
    }
    return log;
}

// One load's result. more is the value loadLogsWithGroupId returns: true while logs of the group
// remain beyond the limit, as with 51 logs and a limit of 50.
struct Batch {
    std::vector<std::string> names;
    std::optional<std::string> batchId;
    bool more = false;
};

class ZEDELogDBStorageTest : public zedetest::LoggerFixture {
protected:
    ZEDELogDBStorageTest() {
        logEverything();
        // Clearing before the test as well keeps a file left by an interrupted earlier run out of
        // this test.
        removeFiles();
    }
    ~ZEDELogDBStorageTest() override { removeFiles(); }

    static fs::path file() { return ZEDEUtility::zedEzedidDirectoryURL() / ZEDELogDBStorage::kFileName; }
    static fs::path sideFile(const std::string& suffix) { return file().string() + suffix; }

    // The store's file and the journal files SQLite keeps beside it.
    static void removeFiles() {
        // remove_all also clears the folders and symlinks that some tests place at these paths.
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
            fs::remove_all(sideFile(suffix));
        }
    }

    static Batch load(ZEDELogDBStorage& store, const std::string& group, std::size_t limit,
                      const std::vector<std::string>& excludedKeys = {}) {
        Batch batch;
        int calls = 0;
        // The callback's id is the batch id needed to delete the batch later. It stays nullopt
        // when nothing was loaded.
        batch.more = store.loadLogsWithGroupId(
            group, limit, excludedKeys, [&](const ZEDELogs& logs, const std::optional<std::string>& id) {
                ++calls;
                for (const auto& log : logs) {
                    batch.names.push_back(nameOf(log));
                }
                batch.batchId = id;
            });
        // Exactly one callback per load, even when the batch is empty.
        EXPECT_EQ(calls, 1);
        return batch;
    }

    // The target tokens of a batch of group "g", in load order.
    static std::vector<std::optional<std::set<std::string>>> tokensOf(
        ZEDELogDBStorage& store, const std::vector<std::string>& excludedKeys) {
        std::vector<std::optional<std::set<std::string>>> tokens;
        // A limit of 10 covers the few logs these tests save. Logs whose target key is in
        // excludedKeys are left out.
        store.loadLogsWithGroupId("g", 10, excludedKeys,
                                  [&](const ZEDELogs& logs, const std::optional<std::string>&) {
                                      for (const auto& log : logs) {
                                          tokens.push_back(log->transmissionTargetTokens());
                                      }
                                  });
        return tokens;
    }

    // Runs SQL straight on the file, beside the store.
    static void sql(const std::string& statement) {
        sqlite3* database = nullptr;
        // An ASSERT inside a void helper returns from the helper only, so the test goes on after a
        // failed open.
        ASSERT_EQ(sqlite3_open(file().c_str(), &database), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(database, statement.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(database);
        sqlite3_close(database);
    }

    // Fails the test if the store refuses the limit, for example because the file already holds
    // more than it allows.
    static void limitTo(ZEDELogDBStorage& store, std::int64_t bytes) {
        bool ok = false;
        store.setMaxStorageSize(bytes, [&](bool success) { ok = success; });
        ASSERT_TRUE(ok);
    }

    zedetest::FreshSettings settings;
    zedetest::TempKeychain keychain;
};

// The schema text is read from sqlite_master over a separate connection. ORDER BY name puts the
// index before the table.
TEST_F(ZEDELogDBStorageTest, ANewFileHasTheTableAndThePriorityIndex) {
    ZEDELogDBStorage store;
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open(file().c_str(), &database), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(
        database, "SELECT sql FROM sqlite_master WHERE name IN ('logs', 'ix_logs_priority') ORDER BY name",
        -1, &statement, nullptr);
    std::vector<std::string> texts;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        texts.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    }
    sqlite3_finalize(statement);
    sqlite3_close(database);
    EXPECT_THAT(
        texts,
        ElementsAre("CREATE INDEX \"ix_logs_priority\" ON \"logs\" (\"priority\")",
                    "CREATE TABLE \"logs\" (\"id\" INTEGER PRIMARY KEY AUTOINCREMENT, \"groupId\" TEXT "
                    "NOT NULL, \"log\" TEXT NOT NULL, \"targetToken\" TEXT, \"targetKey\" TEXT, "
                    "\"priority\" INTEGER)"));
    // Builds a placeholder list of the given length for an IN clause: 3 gives "(?,?,?)".
    EXPECT_EQ(ZEDELogDBStorage::buildKeyFormatWithCount(3), "(?,?,?)");
}

TEST_F(ZEDELogDBStorageTest, BatchesComeInPriorityThenAgeOrderAndStayOutUntilDeleted) {
    ZEDELogDBStorage store;
    // A null log is refused, not stored.
    EXPECT_FALSE(store.saveLog(nullptr, "g", 1));
    for (int i = 0; i < 51; ++i) {
        // n30 alone has priority 2, so it loads first, then the rest by age. The first 50 are n30,
        // then n0 to n29, then n31 to n49, so index 49 is n49.
        ASSERT_TRUE(store.saveLog(named("n" + std::to_string(i)), "g", i == 30 ? 2 : 1));
    }
    ASSERT_TRUE(store.saveLog(named("other"), "h", 1));
    EXPECT_EQ(store.countLogs(), 52u);

    const auto first = load(store, "g", 50);
    EXPECT_TRUE(first.more);
    ASSERT_THAT(first.names, SizeIs(50));
    EXPECT_EQ(first.names[0], "n30");
    EXPECT_EQ(first.names[1], "n0");
    EXPECT_EQ(first.names[49], "n49");
    ASSERT_TRUE(first.batchId);
    // The batch id is a 36-character string.
    EXPECT_EQ(first.batchId->size(), 36u);

    // The handed-out 50 are skipped, leaving n50 and more set to false. A third load finds nothing
    // and gives no batch id.
    const auto second = load(store, "g", 50);
    EXPECT_FALSE(second.more);
    EXPECT_THAT(second.names, ElementsAre("n50"));
    const auto empty = load(store, "g", 50);
    EXPECT_THAT(empty.names, IsEmpty());
    EXPECT_EQ(empty.batchId, std::nullopt);

    // A delete needs both the batch id and its own group: an unknown id, or the right id with
    // group "h", removes nothing.
    store.deleteLogsWithBatchId("unknown", "g");
    store.deleteLogsWithBatchId(*first.batchId, "h");
    EXPECT_EQ(store.countLogs(), 52u);
    store.deleteLogsWithBatchId(*first.batchId, "g");
    EXPECT_EQ(store.countLogs(), 2u);
    EXPECT_THAT(load(store, "g", 50).names, IsEmpty());
}

// "Analytics" shares a prefix with "Analytics_critical", and "_" is the single-character wildcard
// of SQL LIKE. "it's" holds a quote and differs from "its" by that quote alone.
TEST_F(ZEDELogDBStorageTest, GroupsAreMatchedExactlyNeverByPrefix) {
    ZEDELogDBStorage store;
    ASSERT_TRUE(store.saveLog(named("plain"), "Analytics", 1));
    ASSERT_TRUE(store.saveLog(named("critical"), "Analytics_critical", 2));
    ASSERT_TRUE(store.saveLog(named("quoted"), "it's", 1));
    ASSERT_TRUE(store.saveLog(named("other"), "its", 1));

    const auto pending = load(store, "Analytics_critical", 10);
    ASSERT_THAT(pending.names, ElementsAre("critical"));
    EXPECT_THAT(load(store, "Analytics", 10).names, ElementsAre("plain"));
    for (const char* group : {"Analytics", "Analytics_critical", "it's", "its"}) {
        // Counting by group includes logs already handed out in a batch: "Analytics_critical" was
        // loaded above and still counts as 1.
        EXPECT_EQ(store.countLogsWithGroupId(group), 1u) << group << ", a batch handed out included";
    }
    EXPECT_EQ(store.countLogsWithGroupId("Analytic"), 0u);

    std::vector<std::string> deleted;
    // deleteLogsWithGroupId returns the logs it removed, here only "plain".
    for (const auto& log : store.deleteLogsWithGroupId("Analytics")) {
        deleted.push_back(nameOf(log));
    }
    EXPECT_THAT(deleted, ElementsAre("plain"));
    EXPECT_EQ(store.countLogs(), 3u);
    store.deleteLogsWithBatchId(*pending.batchId, "Analytics_critical");
    EXPECT_EQ(store.countLogs(), 2u);

    EXPECT_THAT(store.deleteLogsWithGroupId("it's"), SizeIs(1));
    EXPECT_EQ(store.countLogs(), 1u);
    EXPECT_THAT(load(store, "its", 10).names, ElementsAre("other"));
}

TEST_F(ZEDELogDBStorageTest, PausedTargetKeysHoldBackOnlyTheirOwnLogs) {
    ZEDELogDBStorage store;
    ASSERT_TRUE(store.saveLog(schemaLog("paused-secret1"), "g", 1));
    ASSERT_TRUE(store.saveLog(schemaLog("open-secret2"), "g", 1));
    ASSERT_TRUE(store.saveLog(schemaLog(std::nullopt), "g", 1));
    ASSERT_TRUE(store.saveLog(named("plain"), "g", 1));

    // Only the log keyed "paused" is held back. Logs with another key, with no token, or of
    // another type still load.
    const auto tokens = tokensOf(store, {"paused"});
    ASSERT_THAT(tokens, SizeIs(3));
    EXPECT_EQ(tokens[0], std::set<std::string>{"open-secret2"});
    EXPECT_EQ(tokens[1], std::nullopt);
    EXPECT_EQ(tokens[2], std::nullopt);
    // The three loaded above are handed out, so the one left is the paused log, which loads once
    // no key is excluded.
    EXPECT_THAT(load(store, "g", 10).names, SizeIs(1));
}

TEST_F(ZEDELogDBStorageTest, TargetTokensAreEncryptedOnDiskAndDamageIsContained) {
    {
        ZEDELogDBStorage store;
        ASSERT_TRUE(store.saveLog(schemaLog("key1-verysecrettoken"), "g", 1));
        ASSERT_TRUE(store.saveLog(schemaLog("key2-anothersecret"), "g", 1));
        ASSERT_TRUE(store.saveLog(schemaLog("key3-thirdsecret"), "g", 1));
        ASSERT_TRUE(store.saveLog(named("damaged"), "g", 1));
    }
    // The raw file bytes show the target key in plain text but not the secret after it.
    const auto bytes = support::readFile(file());
    EXPECT_THAT(bytes, Not(HasSubstr("verysecrettoken")));
    EXPECT_THAT(bytes, HasSubstr("key1"));
    // key2's token becomes text that is not an encrypted token, key3's becomes empty, and the
    // plain log's stored text loses its first 19 characters behind a "!!!" prefix, so it no longer
    // parses.
    sql("UPDATE logs SET targetToken = 'bm90IGEgdG9rZW4=' WHERE targetKey = 'key2'");
    sql("UPDATE logs SET targetToken = '' WHERE targetKey = 'key3'");
    sql("UPDATE logs SET log = '!!!' || substr(log, 20) WHERE targetKey IS NULL");

    ZEDELogDBStorage store;
    const auto tokens = tokensOf(store, {});
    // Logs with a bad or empty token still load, without a token. The unparsable log is left out
    // of the batch: three tokens come back from four rows. The log lines name the row ids 2, 3 and
    // 4.
    ASSERT_THAT(tokens, SizeIs(3));
    EXPECT_EQ(tokens[0], std::set<std::string>{"key1-verysecrettoken"});
    EXPECT_EQ(tokens[1], std::nullopt);
    EXPECT_EQ(tokens[2], std::nullopt);
    EXPECT_THAT(log.containing("Failed to decrypt the target token for log with Id 2."), SizeIs(1));
    EXPECT_THAT(log.containing("Unexpected empty target token for log with Id 3."), SizeIs(1));
    EXPECT_THAT(log.containing("Deserialization failed for log with Id 4"), SizeIs(1));
    // Four logs were saved and three remain, so the row that failed to parse was removed from the
    // file.
    EXPECT_EQ(store.countLogs(), 3u);
}

TEST_F(ZEDELogDBStorageTest, StrayCharactersInTheStoredTextAreSkipped) {
    {
        ZEDELogDBStorage store;
        ASSERT_TRUE(store.saveLog(named("wrapped"), "g", 1));
    }
    // Puts a newline and a '*' after the 10th character of the stored text. The log must still
    // parse.
    sql("UPDATE logs SET log = substr(log, 1, 10) || char(10) || '*' || substr(log, 11)");
    ZEDELogDBStorage store;
    EXPECT_THAT(load(store, "g", 10).names, ElementsAre("wrapped"));
}

TEST_F(ZEDELogDBStorageTest, LargeIdsReadBackAndDelete) {
    {
        ZEDELogDBStorage store;
        ASSERT_TRUE(store.saveLog(named("big"), "g", 1));
    }
    // An id beyond the 32-bit range. The autoincrement then gives the next save 3000000001, and
    // both ids must read back, appear in the load line and be deleted with their batch.
    sql("UPDATE logs SET id = 3000000000");
    ZEDELogDBStorage store;
    ASSERT_TRUE(store.saveLog(named("after"), "g", 1));
    const auto batch = load(store, "g", 10);
    EXPECT_THAT(batch.names, ElementsAre("big", "after"));
    EXPECT_THAT(log.containing("Load log(s) with id(s) '3000000000','3000000001' as batch Id:"), SizeIs(1));
    store.deleteLogsWithBatchId(*batch.batchId, "g");
    EXPECT_EQ(store.countLogs(), 0u);
}

TEST_F(ZEDELogDBStorageTest, AnOlderOrNewerSchemaVersionDropsTheStoredLogs) {
    // user_version 3 and 7 lie below and above the store's version, and either drops the stored
    // logs. INDEXED BY fails when the index does not exist, so the last statement shows the
    // priority index was recreated with the table.
    for (const int version : {3, 7}) {
        SCOPED_TRACE(version);
        {
            ZEDELogDBStorage store;
            ASSERT_TRUE(store.saveLog(named("old"), "g", 1));
        }
        sql("PRAGMA user_version = " + std::to_string(version));
        ZEDELogDBStorage store;
        EXPECT_EQ(store.countLogs(), 0u);
        ASSERT_TRUE(store.saveLog(named("new"), "g", 1));
        EXPECT_THAT(load(store, "g", 10).names, ElementsAre("new"));
        sql("SELECT 1 FROM logs INDEXED BY ix_logs_priority WHERE priority = 1");
    }
}

class ZEDELogDBStorageFullTest : public ZEDELogDBStorageTest {
protected:
    // Saves logs of ~1 KiB into the store (limited to 16 pages) until three
    // saves have had to make room; answers how many logs it holds then.
    static std::uint64_t fill(ZEDELogDBStorage& store, std::uint32_t flags, const std::string& prefix) {
        // steady counts saves after which the count did not grow, meaning an old log was evicted
        // to make room. The loop stops after three such saves or 200 tries.
        int steady = 0;
        for (int i = 0; i < 200 && steady < 3; ++i) {
            const auto before = store.countLogs();
            // Each log carries a 700-character name, which the store's text makes about 1 KiB.
            store.saveLog(named(prefix + std::to_string(i) + std::string(700, 'x')), "g", flags);
            steady += store.countLogs() <= before ? 1 : 0;
        }
        EXPECT_EQ(steady, 3) << "the limit never held";
        return store.countLogs();
    }
    // Three times the size of a filling log: never fits without eviction.
    static std::shared_ptr<ZEDEStartServiceLog> large(const std::string& name) {
        // 3000 extra characters make it larger than any one filling log, so it cannot fit without
        // eviction.
        return named(name + std::string(3000, 'x'));
    }
};

TEST_F(ZEDELogDBStorageFullTest, ACriticalLogEvictsTheOldestNormalOnes) {
    ZEDELogDBStorage store;
    limitTo(store, 16 * 4096);
    const auto normal = fill(store, 1, "n");
    ASSERT_GT(normal, 5u);
    log.clear();
    const auto count = store.countLogs();

    // In a store filled with priority-1 logs, a priority-2 log is stored by evicting the oldest of
    // them.
    ASSERT_TRUE(store.saveLog(large("critical"), "g", 2));
    EXPECT_THAT(log.containing("to store a new log."), Not(IsEmpty()));
    EXPECT_THAT(log.containing("oldest log(s) with equal or lower priority deleted."), SizeIs(1));
    EXPECT_LE(store.countLogs(), count);
    const auto batch = load(store, "g", 1000);
    ASSERT_FALSE(batch.names.empty());
    // The critical log loads first by priority, and the next one is a normal "n" log that survived
    // eviction.
    EXPECT_EQ(batch.names[0].substr(0, 8), "critical");
    EXPECT_NE(batch.names[1].substr(0, 1), "c");
}

TEST_F(ZEDELogDBStorageFullTest, AStoreFullOfCriticalLogsRefusesNormalOnes) {
    // Under both flag values the log ranks below the priority-2 logs filling the store, so it is
    // refused and nothing is evicted.
    for (const std::uint32_t flags : {1u, 257u}) {
        SCOPED_TRACE(flags);
        ZEDELogDBStorage store;
        limitTo(store, 16 * 4096);
        ASSERT_GT(fill(store, 2, "c"), 5u);
        const auto count = store.countLogs();
        log.clear();
        EXPECT_FALSE(store.saveLog(large("normal"), "g", flags));
        EXPECT_THAT(
            log.containing("Storage is full and no logs with equal or lower priority exist; discarding the "
                           "log."),
            SizeIs(1));
        EXPECT_EQ(store.countLogs(), count);
        store.deleteLogsWithGroupId("g");
    }
}

TEST_F(ZEDELogDBStorageFullTest, ALogAsLargeAsTheStoreIsRefusedWithoutEviction) {
    ZEDELogDBStorage store;
    limitTo(store, 16 * 4096);
    ASSERT_TRUE(store.saveLog(named("small"), "g", 1));
    // A 65536-character name alone fills the whole 16-page limit, so the log is refused outright
    // and "small" is not evicted for it.
    EXPECT_FALSE(store.saveLog(named(std::string(16 * 4096, 'x')), "g", 2));
    EXPECT_THAT(log.containing("to store in database. Current maximum database size is 65536 bytes."),
                SizeIs(1));
    EXPECT_EQ(store.countLogs(), 1u);
}

// The limit caps what the store takes on disk, so the write-ahead log beside
// the file counts too: while the store stays open it is checkpointed and cut
// back instead of growing by every commit. The bound leaves room for the
// checkpoint threshold and one commit on top of a full file. Over ten times
// the limit passes through; left to itself the log grows past 4 MB by then.
TEST_F(ZEDELogDBStorageFullTest, TheLimitAlsoHoldsTheWriteAheadLogWhileTheStoreIsOpen) {
    // 600 logs of about 1 KiB pass about 600 KiB through a 64 KiB limit.
    constexpr std::int64_t kLimit = 16 * 4096;
    constexpr int kLogs = 600;
    ZEDELogDBStorage store;
    // The connection is already open at the default limit when it is lowered.
    ASSERT_TRUE(store.saveLog(named("first"), "g", 1));
    limitTo(store, kLimit);
    // Counts the write-ahead log too. It is sampled after each explicit commit, every 100 saves.
    const auto onDisk = [] { return fs::file_size(file()) + fs::file_size(sideFile("-wal")); };
    std::uintmax_t largest = 0;
    int stored = 0;
    for (int i = 1; i <= kLogs; ++i) {
        store.saveLog(named("n" + std::to_string(i) + std::string(1000, 'x')), "g", 1,
                      [&stored](bool ok) { stored += ok ? 1 : 0; });
        if (i % 100 == 0) {
            store.commitPendingSaves();
            largest = std::max(largest, onDisk());
        }
    }

    // Every save answered true, with room made by evicting older logs.
    EXPECT_EQ(stored, kLogs);
    EXPECT_LE(fs::file_size(file()), static_cast<std::uintmax_t>(kLimit));
    // Checked against a bound, not an exact size: the checkpoint threshold plus one commit may sit
    // on top of a full file.
    EXPECT_LE(largest, static_cast<std::uintmax_t>(2 * kLimit));
}

TEST_F(ZEDELogDBStorageTest, AFolderInPlaceOfTheFileGivesARefusingStore) {
    // A folder at the file's path leaves the store unable to open. It refuses saves, counts zero,
    // loads nothing, and keeps the folder.
    ZEDEUtility::createDirectoryForPathComponent(ZEDELogDBStorage::kFileName);
    ZEDELogDBStorage store;
    EXPECT_FALSE(store.saveLog(named("a"), "g", 1));
    EXPECT_EQ(store.countLogs(), 0u);
    EXPECT_THAT(load(store, "g", 10).names, IsEmpty());
    EXPECT_TRUE(fs::is_directory(file()));
}

}  // namespace

// The store's file is a link to a device that reads as endless zeros: the
// store replaces the link with a file of its own and leaves the device alone.
TEST_F(ZEDELogDBStorageTest, ALinkToADeviceIsReplacedByAFileOfItsOwn) {
    // The store's file path is a symlink to a character device. Afterwards the path holds a
    // regular file, the device is untouched, exactly one ERROR line is logged, and no
    // initialization failure is logged.
    fs::create_symlink("/dev/zero", file());
    ZEDELogDBStorage store;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file())));
    EXPECT_TRUE(fs::is_character_file("/dev/zero"));
    EXPECT_TRUE(store.saveLog(named("a"), "g", 1));
    EXPECT_THAT(load(store, "g", 10).names, ElementsAre("a"));
    EXPECT_THAT(log.containing("ERROR"), SizeIs(1));
    EXPECT_THAT(log.containing("Failed to initialize database."), IsEmpty());
}

// A journal file of an existing store linked to a device: written through,
// commits would vanish into it and the next open would copy its zeros into
// the file. The link goes; the device and the commits stay.
TEST_F(ZEDELogDBStorageTest, ALinkToADeviceBesideTheFileIsReplaced) {
    for (const char* suffix : {"-wal", "-shm"}) {
        SCOPED_TRACE(suffix);
        { ASSERT_TRUE(ZEDELogDBStorage().saveLog(named("a"), "g", 1)); }
        // Closing the only connection removed the side file, so the symlink made next takes a free
        // path.
        ASSERT_FALSE(fs::exists(fs::symlink_status(sideFile(suffix))));
        fs::create_symlink("/dev/zero", sideFile(suffix));
        {
            ZEDELogDBStorage store;
            EXPECT_TRUE(store.saveLog(named("b"), "g", 1));
            // The new store saved "b" and replaced the link at the side file's path.
            EXPECT_FALSE(fs::is_symlink(fs::symlink_status(sideFile(suffix))));
        }
        ZEDELogDBStorage reopened;
        // The reopened store holds both logs, so no commit was lost into the device.
        EXPECT_THAT(load(reopened, "g", 10).names, ElementsAre("a", "b"));
        EXPECT_TRUE(fs::is_character_file("/dev/zero"));
        EXPECT_THAT(log.containing("ERROR"), SizeIs(1));
        EXPECT_THAT(log.containing("\"Logs.sqlite" + std::string(suffix) + "\" is not a regular file"),
                    SizeIs(1));
        // Dropping the file and clearing the log makes the next suffix start from no file and an
        // empty log.
        reopened.dropDatabase();
        log.clear();
    }
}

// Makes a folder refuse new entries, also for root (immutable flag); undone
// on destruction. `made` is false where neither way works.
class ReadOnlyFolder {
public:
    // The immutable flag blocks new entries even for root. Where it cannot be set, read and
    // execute permissions are used, which root bypasses. The probe file then tests whether the
    // folder really refuses: made is true only if creating it failed.
    explicit ReadOnlyFolder(fs::path folder) : folder_(std::move(folder)) {
        if (setImmutable(true)) {
            immutable_ = true;
        } else {
            fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
        }
        const auto probe = folder_ / "probe";
        const int fd = ::open(probe.c_str(), O_CREAT | O_WRONLY, 0600);
        made = fd < 0;
        if (fd >= 0) {
            ::close(fd);
            fs::remove(probe);
        }
    }
    ~ReadOnlyFolder() {
        if (immutable_) {
            setImmutable(false);
        }
        // Owner permissions are restored in both cases, after the immutable flag is cleared.
        fs::permissions(folder_, fs::perms::owner_all);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    bool made = false;

private:
    // Reads the inode flags and writes them back with FS_IMMUTABLE_FL set or cleared. This fails
    // where the filesystem lacks these flags or the process lacks the privilege to change them.
    bool setImmutable(bool on) {
        const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0) {
            return false;
        }
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    fs::path folder_;
    bool immutable_ = false;
};

TEST_F(ZEDELogDBStorageTest, AReadOnlyFolderGivesARefusingStoreAndOneErrorLine) {
    // The folder's entries are listed beforehand, to show the refusing store creates nothing in
    // it.
    const auto before = fs::directory_iterator(ZEDEUtility::zedEzedidDirectoryURL());
    std::set<fs::path> entries;
    for (const auto& entry : before) {
        entries.insert(entry.path());
    }
    // The optional lets the store be built inside the read-only scope and still exist after the
    // folder is made writable again.
    std::optional<ZEDELogDBStorage> store;
    {
        ReadOnlyFolder readOnly(ZEDEUtility::zedEzedidDirectoryURL());
        if (!readOnly.made) {
            // The skip leaves the scope, so ReadOnlyFolder's destructor still restores the folder.
            GTEST_SKIP() << "the folder cannot be made read-only here";
        }
        store.emplace();
        EXPECT_FALSE(store->saveLog(named("a"), "g", 1));
        EXPECT_EQ(store->countLogs(), 0u);
        EXPECT_THAT(load(*store, "g", 10).names, IsEmpty());
        std::set<fs::path> after;
        for (const auto& entry : fs::directory_iterator(ZEDEUtility::zedEzedidDirectoryURL())) {
            after.insert(entry.path());
        }
        EXPECT_EQ(after, entries);
    }
    // Three refused calls produce one initialization failure line, not one per call.
    EXPECT_THAT(log.containing("Failed to initialize database."), SizeIs(1));
}

class ZEDELogDBStorageGroupedSavesTest : public ZEDELogDBStorageTest {
protected:
    // Saves `count` logs named `prefix`0, 1, … as one group, each answer kept
    // with the rows another connection could see when it came.
    struct Answer {
        bool stored;
        std::int64_t visibleRows;
    };
    static void saveMany(ZEDELogDBStorage& store, int count, const std::string& prefix,
                         const zedetest::StoreObserver& observer, std::vector<Answer>& answers) {
        for (int i = 0; i < count; ++i) {
            // Each answer records how many rows another connection sees at that moment. An answer
            // given before its commit would show too few rows.
            store.saveLog(named(prefix + std::to_string(i)), "g", 1, [&answers, &observer](bool stored) {
                answers.push_back({stored, observer.rows()});
            });
        }
    }
};

TEST_F(ZEDELogDBStorageGroupedSavesTest, PendingSavesShareCommitsAndAreAnsweredOnlyOnceCommitted) {
    struct Case {
        int saves;
        bool grouped;
        std::size_t answeredBeforeCommit;
        std::size_t commits;
    };
    // 1 or 10 grouped saves wait for commitPendingSaves and share one commit. 50 pending saves
    // commit on their own and are answered at once, so the explicit commit has nothing left. 120
    // saves give two commits of 50 on their own and a third for the last 20. 10 saves one by one
    // each commit and answer at once.
    for (const auto& c : {Case{1, true, 0, 1}, Case{10, true, 0, 1}, Case{50, true, 50, 1},
                          Case{120, true, 100, 3}, Case{10, false, 10, 10}}) {
        SCOPED_TRACE(std::to_string(c.saves) + (c.grouped ? " grouped" : " one by one"));
        removeFiles();
        ZEDELogDBStorage store;
        const zedetest::StoreObserver observer(file());
        std::vector<Answer> answers;
        if (c.grouped) {
            saveMany(store, c.saves, "s", observer, answers);
        } else {
            for (int i = 0; i < c.saves; ++i) {
                const bool stored = store.saveLog(named("s" + std::to_string(i)), "g", 1);
                answers.push_back({stored, observer.rows()});
            }
        }
        EXPECT_EQ(answers.size(), c.answeredBeforeCommit);
        EXPECT_EQ(observer.rows(), static_cast<std::int64_t>(c.answeredBeforeCommit))
            << "rows of no commit yet are not visible";

        store.commitPendingSaves();

        ASSERT_EQ(answers.size(), static_cast<std::size_t>(c.saves));
        for (std::size_t i = 0; i < answers.size(); ++i) {
            EXPECT_TRUE(answers[i].stored) << i;
            // When answer i came, at least i + 1 rows were already committed and visible.
            EXPECT_GE(answers[i].visibleRows, static_cast<std::int64_t>(i + 1))
                << "answer " << i << " came before its commit";
        }
        // Counts the commits read from the write-ahead log file itself, so saves merged into fewer
        // transactions show up here.
        EXPECT_EQ(observer.commits(), c.commits);
        EXPECT_EQ(store.countLogs(), static_cast<std::uint64_t>(c.saves));
    }
}

TEST_F(ZEDELogDBStorageGroupedSavesTest, EveryOtherCallAnswersThePendingSavesBeforeItRuns) {
    struct Case {
        const char* name;
        // Runs the call; answers what it saw of the three pending logs.
        std::function<std::string(ZEDELogDBStorage&)> call;
        // Rows another connection sees when the pending logs are answered:
        // a save at once shares their commit.
        std::int64_t rowsAtAnswers;
        std::int64_t rowsAfter;
    };
    const std::vector<Case> cases = {
        {"count", [](ZEDELogDBStorage& store) { return std::to_string(store.countLogs()); }, 3, 3},
        {"count the group",
         [](ZEDELogDBStorage& store) { return std::to_string(store.countLogsWithGroupId("g")); }, 3, 3},
        {"load", [](ZEDELogDBStorage& store) { return std::to_string(load(store, "g", 10).names.size()); }, 3,
         3},
        {"delete the group",
         [](ZEDELogDBStorage& store) { return std::to_string(store.deleteLogsWithGroupId("g").size()); }, 3,
         0},
        {"change the size limit",
         [](ZEDELogDBStorage& store) {
             bool changed = false;
             store.setMaxStorageSize(64 * 4096, [&changed](bool success) { changed = success; });
             return std::string(changed ? "3" : "refused");
         },
         3, 3},
        {"save at once",
         [](ZEDELogDBStorage& store) { return std::string(store.saveLog(named("now"), "g", 1) ? "3" : "-"); },
         4, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        removeFiles();
        ZEDELogDBStorage store;
        const zedetest::StoreObserver observer(file());
        std::vector<std::string> events;
        for (int i = 0; i < 3; ++i) {
            store.saveLog(named("p" + std::to_string(i)), "g", 1, [&events, &observer](bool stored) {
                events.push_back(std::string(stored ? "stored" : "lost") + " with " +
                                 std::to_string(observer.rows()) + " visible");
            });
        }
        // Each call first commits the pending saves and answers them, then does its own work, so
        // the three answers come before the call's result of "3".
        events.push_back(c.call(store));
        const auto answer = "stored with " + std::to_string(c.rowsAtAnswers) + " visible";
        EXPECT_THAT(events, ElementsAre(answer, answer, answer, "3"));
        EXPECT_EQ(observer.rows(), c.rowsAfter);
    }
}

TEST_F(ZEDELogDBStorageGroupedSavesTest, AFailedCommitAnswersEverySaveInItAsNotStored) {
    ZEDELogDBStorage store;
    // A reader's lock on a file in rollback-journal mode keeps a writer from
    // committing: the store's commit fails as a busy or failing disk makes it.
    sql("PRAGMA journal_mode = DELETE");
    sqlite3* reader = nullptr;
    // The reader opens a read transaction and holds its lock on the file until COMMIT below.
    ASSERT_EQ(sqlite3_open(file().c_str(), &reader), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT COUNT(*) FROM \"logs\";", nullptr, nullptr, nullptr),
              SQLITE_OK);
    std::vector<bool> answers;
    for (int i = 0; i < 3; ++i) {
        store.saveLog(named("p" + std::to_string(i)), "g", 1,
                      [&answers](bool stored) { answers.push_back(stored); });
    }
    EXPECT_THAT(answers, IsEmpty());

    store.commitPendingSaves();

    // All three saves of the failed commit are answered false, and one failure line is logged.
    EXPECT_THAT(answers, ElementsAre(false, false, false));
    EXPECT_THAT(log.containing("Failed to commit a transaction"), SizeIs(1));
    ASSERT_EQ(sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(reader);
    // No row of the failed commit remains once the reader lets go, and the store still saves
    // afterwards.
    EXPECT_EQ(store.countLogs(), 0u) << "none of the failed rows remain";
    EXPECT_TRUE(store.saveLog(named("after"), "g", 1));
    EXPECT_THAT(load(store, "g", 10).names, ElementsAre("after"));
}

TEST_F(ZEDELogDBStorageGroupedSavesTest, NearTheLimitAGroupKeepsEveryAnsweredLogAndEvictsOnlyTheOldest) {
    ZEDELogDBStorage store;
    limitTo(store, 16 * 4096);
    std::vector<bool> answers;
    constexpr int kSaves = 120;
    // 120 logs of about 1 KiB into a 64 KiB limit. Numbering from 1000 keeps each name's first
    // five characters distinct, from "n1000" to "n1119".
    for (int i = 0; i < kSaves; ++i) {
        store.saveLog(named("n" + std::to_string(1000 + i) + std::string(700, 'x')), "g", 1,
                      [&answers](bool stored) { answers.push_back(stored); });
    }
    store.commitPendingSaves();

    // Every save answered true: room was made by evicting older logs, and no group was rolled
    // back.
    EXPECT_EQ(answers, std::vector<bool>(kSaves, true));
    EXPECT_THAT(log.containing("was rolled back"), IsEmpty());
    EXPECT_THAT(log.containing("oldest log(s) with equal or lower priority deleted."), Not(IsEmpty()));
    const auto names = load(store, "g", 1000).names;
    ASSERT_FALSE(names.empty());
    ASSERT_LT(names.size(), static_cast<std::size_t>(kSaves));
    // What remains is the newest logs, without a gap.
    const int first = kSaves - static_cast<int>(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(names[i].substr(0, 5), "n" + std::to_string(1000 + first + static_cast<int>(i))) << i;
    }
}

TEST_F(ZEDELogDBStorageGroupedSavesTest, AStoreDestroyedWithPendingSavesCommitsAndAnswersThem) {
    std::vector<bool> answers;
    {
        // Destroying the store commits its pending saves and answers them in save order: "a" true,
        // the null log false.
        ZEDELogDBStorage store;
        store.saveLog(named("a"), "g", 1, [&answers](bool stored) { answers.push_back(stored); });
        store.saveLog(nullptr, "g", 1, [&answers](bool stored) { answers.push_back(stored); });
        EXPECT_THAT(answers, IsEmpty());
    }
    EXPECT_THAT(answers, ElementsAre(true, false));
    ZEDELogDBStorage reopened;
    // A new store reading the file finds only "a".
    EXPECT_THAT(load(reopened, "g", 10).names, ElementsAre("a"));
}
