/*
 * Tests ZEDEDBStorage, the SQLite wrapper under the log store: how a file is created, versioned
 * and migrated, recreated when damaged, opened in write-ahead-log mode with owner-only
 * permissions, bound and queried, and capped in size. Each test makes its storage under the
 * "dbtest" folder of the library directory, and the fixture deletes that folder afterwards.
 * logEverything() lets a test match exact log lines through log.containing. RecordingStorage
 * counts which of the two virtual hooks ran, so a test can tell a file created anew from one
 * reopened at another version.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>

#include "ZedEzedid/Internals/Storage/ZEDEDBStorage.h"
#include "ZedEzedid/Internals/Util/ZEDEUtility.h"
#include "tests/ZedEzedid/LoggerFixture.h"

namespace {

using namespace zedezedid;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;
namespace fs = std::filesystem;

// One table "items" with an autoincrement id, a required name and an optional integer n. Column n
// sits at index 2, which TablesAreCreatedAndDroppedOnce checks through columnsIndexes.
const ZEDEDBSchema kSchema = {{"items",
                               {{"id", {"INTEGER", "PRIMARY KEY", "AUTOINCREMENT"}},
                                {"name", {"TEXT", "NOT NULL"}},
                                {"n", {"INTEGER"}}}}};

// Records the hooks it sees, so tests can tell a new file from a migrated one.
class RecordingStorage : public ZEDEDBStorage {
public:
    // The DeferConfiguration tag is passed and initialize() is called here, after the base
    // constructor has finished. A virtual call made while the base constructor runs would reach
    // the base hooks, not the overrides below.
    RecordingStorage(std::uint32_t version, const std::string& filename)
        : ZEDEDBStorage(kSchema, version, filename, DeferConfiguration{}) {
        initialize();
    }
    // Counts calls: 1 after the file was created or recreated, 0 when an existing file was
    // reopened.
    void customizeDatabase(sqlite3*) override { ++customized; }
    // Keeps the stored version of each migration, in call order; it stays empty when the stored
    // version equals the requested one.
    void migrateDatabase(sqlite3*, std::uint32_t fromVersion) override {
        migratedFrom.push_back(fromVersion);
    }

    int customized = 0;
    std::vector<std::uint32_t> migratedFrom;
};

// Reads user_version over a connection of its own, so the value is what reached the file, not what
// the storage holds in memory. The open code written to result is not checked.
std::int64_t userVersion(const fs::path& path) {
    int result = 0;
    sqlite3* database = ZEDEDBStorage::openDatabaseAtFileURL(path, result);
    const auto version = ZEDEDBStorage::querySingleValue("PRAGMA user_version", database);
    sqlite3_close(database);
    return version;
}

class ZEDEDBStorageTest : public zedetest::LoggerFixture {
protected:
    ZEDEDBStorageTest() { logEverything(); }
    // Removing the whole folder also removes the SQLite side files and the odd folder names that
    // some tests create.
    ~ZEDEDBStorageTest() override { ZEDEUtility::deleteItemForPathComponent("dbtest"); }

    // Absolute path under the library directory, for checking the files the storage made without
    // going through it.
    static fs::path pathOf(const std::string& name) { return ZEDEUtility::zedEzedidDirectoryURL() / name; }
};

// A new file gets the requested version 5, one customize call and no migration. The defaults are
// 4096-byte pages and a 10485760-byte limit (10 × 1024 × 1024). auto_vacuum reads 1, which is
// FULL. The file is readable and writable by its owner only.
TEST_F(ZEDEDBStorageTest, ANewFileGetsItsTablesVersionAndCustomization) {
    RecordingStorage storage(5, "dbtest/new.sqlite");
    EXPECT_EQ(storage.customized, 1);
    EXPECT_THAT(storage.migratedFrom, IsEmpty());
    EXPECT_EQ(storage.pageSize(), 4096);
    EXPECT_EQ(storage.maxSizeInBytes(), 10485760);
    EXPECT_EQ(userVersion(storage.dbFileURL()), 5);
    EXPECT_EQ(fs::status(storage.dbFileURL()).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    const auto rows = storage.executeSelectionQuery("PRAGMA auto_vacuum");
    ASSERT_THAT(rows, SizeIs(1));
    EXPECT_EQ(rows[0][0], ZEDEDBValue(std::int64_t{1}));
    EXPECT_THAT(log.containing("Created \"dbtest/new.sqlite\" database with 5 version."), SizeIs(1));
}

TEST_F(ZEDEDBStorageTest, VersionChangesGoThroughTheMigrationHook) {
    struct Case {
        std::uint32_t stored;
        std::vector<std::uint32_t> migrated;
    };
    // Stored versions 3 and 7 lie below and above the requested 5, and each is handed to the
    // migration hook. A stored 5 migrates nothing. Reopening never calls the customize hook.
    for (const auto& c : {Case{3, {3}}, Case{5, {}}, Case{7, {7}}}) {
        SCOPED_TRACE(c.stored);
        { RecordingStorage first(c.stored, "dbtest/versions.sqlite"); }
        RecordingStorage storage(5, "dbtest/versions.sqlite");
        EXPECT_EQ(storage.customized, 0);
        EXPECT_EQ(storage.migratedFrom, c.migrated);
        EXPECT_EQ(userVersion(storage.dbFileURL()), 5);
        // Dropping the file makes the next case create the file anew at its own stored version.
        storage.dropDatabase();
    }
}

TEST_F(ZEDEDBStorageTest, AGarbageFileIsRecreatedWithItsTables) {
    ZEDEUtility::createDirectoryForPathComponent("dbtest");
    // 8192 copies of one byte carry no SQLite header, so the file cannot open as a database and
    // must be replaced.
    std::ofstream(pathOf("dbtest/garbage.sqlite"), std::ios::binary) << std::string(8192, '\x5a');
    RecordingStorage storage(5, "dbtest/garbage.sqlite");
    // The customize count of 1 shows the garbage was handled as a new file. The empty failure log
    // shows the recreation went through without an initialization error.
    EXPECT_EQ(storage.customized, 1);
    EXPECT_TRUE(storage.executeNonSelectionQuery("INSERT INTO \"items\" (\"name\") VALUES ('a')") ==
                SQLITE_OK);
    EXPECT_EQ(storage.countEntriesForTable("items"), 1u);
    EXPECT_THAT(log.containing("Failed to initialize database."), IsEmpty());
}

// Journals left beside a damaged file belong to its old content: none of
// them may survive into, or be replayed onto, the file that replaces it.
TEST_F(ZEDEDBStorageTest, AGarbageFileIsRecreatedWithoutTheJournalsBesideIt) {
    // The same garbage goes into the main file and into each of the three side files SQLite may
    // replay.
    const std::string garbage(8192, '\x5a');
    ZEDEUtility::createDirectoryForPathComponent("dbtest");
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        std::ofstream(pathOf(std::string("dbtest/journals.sqlite") + suffix), std::ios::binary) << garbage;
    }
    RecordingStorage storage(5, "dbtest/journals.sqlite");
    EXPECT_EQ(storage.customized, 1);
    ASSERT_EQ(storage.executeNonSelectionQuery("INSERT INTO \"items\" (\"name\") VALUES ('a')"), SQLITE_OK);
    EXPECT_EQ(storage.countEntriesForTable("items"), 1u);
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        SCOPED_TRACE(suffix);
        std::ifstream side(pathOf(std::string("dbtest/journals.sqlite") + suffix), std::ios::binary);
        const std::string content((std::istreambuf_iterator<char>(side)), std::istreambuf_iterator<char>());
        // Side files may exist again after the new file is made. A 64-byte run of the garbage byte
        // inside one would mean old content survived.
        EXPECT_EQ(content.find(std::string(64, '\x5a')), std::string::npos);
    }
}

// Commits are appended to a write-ahead log that is not synced per commit;
// its files are as private as the database itself.
TEST_F(ZEDEDBStorageTest, CommitsGoToAWriteAheadLogAsPrivateAsTheFile) {
    // Without the DeferConfiguration tag the storage configures itself in the constructor, before
    // the first query.
    ZEDEDBStorage storage(kSchema, 1, "dbtest/wal.sqlite");
    ASSERT_EQ(storage.executeNonSelectionQuery("INSERT INTO \"items\" (\"name\") VALUES ('a')"), SQLITE_OK);
    EXPECT_THAT(storage.executeSelectionQuery("PRAGMA journal_mode"),
                ElementsAre(ElementsAre(ZEDEDBValue(std::string("wal")))));
    // 1 is NORMAL: synced only when the log is copied into the file.
    EXPECT_THAT(storage.executeSelectionQuery("PRAGMA synchronous"),
                ElementsAre(ElementsAre(ZEDEDBValue(std::int64_t{1}))));
    // Both side files exist while the connection is open, and each must carry the same owner-only
    // permissions as the main file.
    for (const char* suffix : {"-wal", "-shm"}) {
        SCOPED_TRACE(suffix);
        const fs::path side = storage.dbFileURL().string() + suffix;
        ASSERT_TRUE(fs::is_regular_file(side));
        EXPECT_EQ(fs::status(side).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    }
}

TEST_F(ZEDEDBStorageTest, AFolderNameWithURICharactersOpens) {
    // The folder name holds a space, '#', '?' and a percent escape, each of which has a meaning
    // inside a SQLite URI. The file must still land at the literal path.
    RecordingStorage storage(5, "dbtest/a b#c?d%20e/x.sqlite");
    EXPECT_EQ(storage.dbFileURL(), pathOf("dbtest/a b#c?d%20e/x.sqlite"));
    EXPECT_EQ(storage.customized, 1);
    EXPECT_EQ(storage.executeNonSelectionQuery("INSERT INTO \"items\" (\"name\") VALUES ('a')"), SQLITE_OK);
    EXPECT_EQ(storage.countEntriesForTable("items"), 1u);
    // Exactly one entry in dbtest: the folder with the literal name, and no second folder under a
    // decoded or truncated name.
    EXPECT_EQ(ZEDEUtility::contentsOfDirectory("dbtest")->size(), 1u);
    // Space, '#', '?' and '%' are percent-encoded, while '/' and '.' stay as they are: "/a
    // b/#?%.db" becomes "file:/a%20b/%23%3F%25.db".
    EXPECT_EQ(ZEDEDBStorage::fileURI("/a b/#?%.db"), "file:/a%20b/%23%3F%25.db");
}

TEST_F(ZEDEDBStorageTest, BindingRoundTripsTextNullAndLargeIntegers) {
    ZEDEDBStorage storage(kSchema, 1, "dbtest/values.sqlite");
    ZEDEStorageBindableArray values;
    // 3000000000 is beyond the 32-bit int range, so it round-trips only if it is bound and read
    // back as 64-bit.
    values.addNumber(3000000000);
    values.addString("it's \"quoted\"");
    // nullopt binds SQL NULL, which reads back as monostate.
    values.addString(std::nullopt);
    ASSERT_EQ(storage.executeNonSelectionQuery(
                  "INSERT INTO \"items\" (\"id\", \"name\", \"n\") VALUES (?, ?, ?)", &values),
              SQLITE_OK);
    const auto rows = storage.executeSelectionQuery("SELECT * FROM \"items\"");
    ASSERT_THAT(rows, SizeIs(1));
    EXPECT_THAT(rows[0],
                ElementsAre(ZEDEDBValue(std::int64_t{3000000000}),
                            ZEDEDBValue(std::string("it's \"quoted\"")), ZEDEDBValue(std::monostate{})));

    ZEDEStorageBindableArray condition;
    condition.addString("it's \"quoted\"");
    EXPECT_EQ(storage.countEntriesForTable("items", "\"name\" = ?", &condition), 1u);
    // An empty condition counts every row, the same as passing no condition.
    EXPECT_EQ(storage.countEntriesForTable("items", ""), 1u);
    // REAL and BLOB results have no ZEDEDBValue kind here, so both read back as monostate. The
    // BLOB in column 1 logs its SQLite type code 4.
    EXPECT_THAT(storage.executeSelectionQuery("SELECT 1.5, x'00'"),
                ElementsAre(ElementsAre(ZEDEDBValue(std::monostate{}), ZEDEDBValue(std::monostate{}))));
    EXPECT_THAT(log.containing("Could not retrieve column value at index 1 from statement: unknown type 4."),
                SizeIs(1));
}

TEST_F(ZEDEDBStorageTest, FailuresAnswerSQLiteCodesAndLogTheirMessages) {
    ZEDEDBStorage storage(kSchema, 1, "dbtest/failures.sqlite");
    // Every failure returns the SQLite code it hit: 1 (SQLITE_ERROR) when preparing fails, 19
    // (SQLITE_CONSTRAINT) from the NOT NULL name, and 25 (SQLITE_RANGE) when a second value is
    // bound to a single placeholder. The log numbers that parameter from 1, as 2.
    EXPECT_EQ(storage.executeNonSelectionQuery("NOT SQL"), SQLITE_ERROR);
    EXPECT_THAT(log.containing("Failed to prepare SQLite statement, result=1"), SizeIs(1));
    EXPECT_EQ(storage.executeNonSelectionQuery("INSERT INTO \"items\" (\"name\") VALUES (NULL)"),
              SQLITE_CONSTRAINT);
    EXPECT_THAT(log.containing("Could not execute the statement, result=19"), SizeIs(1));
    ZEDEStorageBindableArray tooMany;
    tooMany.addString("a");
    tooMany.addString("b");
    EXPECT_EQ(storage.executeNonSelectionQuery("INSERT INTO \"items\" (\"name\") VALUES (?)", &tooMany),
              SQLITE_RANGE);
    EXPECT_THAT(log.containing("Binding query parameter 2 failed with error: 25."), SizeIs(1));
    // None of the three failed statements left a row behind.
    EXPECT_EQ(storage.countEntriesForTable("items"), 0u);
}

TEST_F(ZEDEDBStorageTest, TablesAreCreatedAndDroppedOnce) {
    // This constructor takes no schema, so no tables exist until createTable is called.
    ZEDEDBStorage storage(1, "dbtest/tables.sqlite");
    const ZEDEDBColumnsSchema columns = {{"a", {"TEXT"}}};
    // Creating an existing table again still answers true but logs creation only once. Dropping a
    // missing table behaves the same way.
    EXPECT_TRUE(storage.createTable("extra", columns));
    EXPECT_TRUE(storage.createTable("extra", columns));
    EXPECT_THAT(log.containing("Table extra has been created"), SizeIs(1));
    EXPECT_TRUE(storage.dropTable("extra"));
    EXPECT_TRUE(storage.dropTable("extra"));
    EXPECT_THAT(log.containing("Table extra has been deleted"), SizeIs(1));
    // Each column becomes its quoted name followed by its attributes separated by spaces, and the
    // columns are joined with ", ".
    EXPECT_EQ(ZEDEDBStorage::columnsQueryFromColumnsSchema(kSchema[0].second),
              "\"id\" INTEGER PRIMARY KEY AUTOINCREMENT, \"name\" TEXT NOT NULL, \"n\" INTEGER");
    // Maps table, then column, to the column's position in schema order.
    EXPECT_EQ(ZEDEDBStorage::columnsIndexes(kSchema).at("items").at("n"), 2u);
    // An identifier holding a double quote ends the process rather than being quoted into the SQL.
    EXPECT_DEATH(ZEDEDBStorage::quotedIdentifier("a\" OR 1"), "Invalid SQL identifier");
}

TEST_F(ZEDEDBStorageTest, TheSizeLimitIsRoundedToPagesAndNeverBelowTheContent) {
    ZEDEDBStorage storage(kSchema, 1, "dbtest/size.sqlite");
    struct Case {
        std::int64_t size;
        std::int64_t expected;
        std::string message;
    };
    // 4096001 is one byte over 1000 pages, so it rounds up to 1001 pages: 1001 × 4096 = 4100096.
    // 4096000 is exactly 1000 pages, so it is kept and logged without the rounding note.
    for (const auto& c :
         {Case{4096001, 4100096, "Changed maximum database size to 4100096 bytes (next multiple of 4KiB)."},
          Case{4096000, 4096000, "Changed maximum database size to 4096000 bytes."}}) {
        std::vector<bool> outcomes;
        storage.setMaxStorageSize(c.size, [&](bool success) { outcomes.push_back(success); });
        EXPECT_THAT(outcomes, ElementsAre(true));
        EXPECT_EQ(storage.maxSizeInBytes(), c.expected);
        EXPECT_THAT(log.containing(c.message), SizeIs(1));
    }

    std::vector<bool> outcomes;
    // One page is less than the file already holds, so the change is refused. The callback gets
    // false, and the limit stays at 4096000 from the last case.
    storage.setMaxStorageSize(4096, [&](bool success) { outcomes.push_back(success); });
    EXPECT_THAT(outcomes, ElementsAre(false));
    EXPECT_EQ(storage.maxSizeInBytes(), 4096000);
    EXPECT_THAT(log.containing("Cannot change database size to 4096 bytes as it would cause a loss of data."),
                SizeIs(1));
}

TEST_F(ZEDEDBStorageTest, TheLimitHoldsOnLaterConnectionsAndFullIsADebugMessage) {
    ZEDEDBStorage storage(kSchema, 1, "dbtest/full.sqlite");
    std::vector<bool> outcomes;
    // The limit is 6 pages, 24576 bytes.
    storage.setMaxStorageSize(6 * 4096, [&](bool success) { outcomes.push_back(success); });
    ASSERT_THAT(outcomes, ElementsAre(true));
    ZEDEStorageBindableArray values;
    values.addString(std::string(3000, 'x'));
    int result = SQLITE_OK;
    int stored = 0;
    // Inserts 3000-byte rows until one fails. The ASSERT bounds the loop at 100 in case the limit
    // never takes hold.
    while ((result = storage.executeNonSelectionQuery("INSERT INTO \"items\" (\"name\") VALUES (?)",
                                                      &values)) == SQLITE_OK) {
        ++stored;
        ASSERT_LT(stored, 100);
    }
    EXPECT_EQ(result, SQLITE_FULL);
    EXPECT_GT(stored, 0);
    // The file stayed within the 6 pages even though rows kept being inserted until one failed.
    EXPECT_LE(fs::file_size(storage.dbFileURL()), 6u * 4096u);
    // A full store (code 13, SQLITE_FULL) is logged once as a query failure and never as a generic
    // execution failure.
    EXPECT_THAT(log.containing("Query failed with error: 13"), SizeIs(1));
    EXPECT_THAT(log.containing("Could not execute the statement"), IsEmpty());
}

TEST_F(ZEDEDBStorageTest, AFileThatCannotOpenFailsEveryOperation) {
    // A directory at the file's path cannot open as a database. Initialization fails, every later
    // call fails, and the directory is left in place.
    ZEDEUtility::createDirectoryForPathComponent("dbtest/folder.sqlite");
    ZEDEDBStorage storage(kSchema, 1, "dbtest/folder.sqlite");
    EXPECT_THAT(log.containing("Failed to initialize database."), SizeIs(1));
    EXPECT_NE(storage.executeNonSelectionQuery("SELECT 1"), SQLITE_OK);
    std::vector<bool> outcomes;
    storage.setMaxStorageSize(4096 * 10, [&](bool success) { outcomes.push_back(success); });
    EXPECT_THAT(outcomes, ElementsAre(false));
    EXPECT_TRUE(fs::is_directory(pathOf("dbtest/folder.sqlite")));
}

}  // namespace
