/*
 * Manages one SQLite database file for a store. Construction configures the file on a short-lived
 * connection: it clears special files from the path, creates the schema's tables, customizes a new
 * file or migrates an old version, enables auto-vacuum and write-ahead logging, and stores the
 * version. Queries afterwards go through one lazily opened connection, on which connection()
 * applies the byte limit as a page limit. The static helpers run statements on any bare connection
 * through a process-wide cache of prepared statements, which connection() registers and
 * closeConnection drops. Results meaning a damaged or foreign file close the connection, and
 * during initialize they delete the file and configure it again.
 */
#include "ZedEzedid/Internals/Storage/ZEDEDBStorage.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

#include "ZedEzedid/Internals/Util/ZEDELogger.h"
#include "ZedEzedid/Internals/Util/ZEDEUtility.h"

namespace zedezedid {
namespace {

// Falls back to an empty text when there is no connection to ask.
std::string message(sqlite3* database) {
    return database ? sqlite3_errmsg(database) : "";
}

// The function-local static runs configureSQLite and logs its outcome once per process. C++ static
// initialization makes concurrent first callers wait for that single run.
void logGlobalConfigurationOnce() {
    static const bool logged = [] {
        const int result = ZEDEDBStorage::configureSQLite();
        if (result == SQLITE_OK) {
            ZEDELogDebug(kZEDELogTag,
                         [] { return std::string("SQLite global configuration successfully updated."); });
        } else {
            ZEDELogError(kZEDELogTag, [result] {
                return std::string("Failed to update SQLite global configuration. Error: ") +
                       sqlite3_errstr(result) + ".";
            });
        }
        return true;
    }();
    (void)logged;
}

// Steps the statement once and maps SQLITE_DONE to SQLITE_OK. Any other code, including
// SQLITE_ROW, is logged and returned unchanged. SQLITE_FULL is logged only at debug level: SQLite
// returns it when the max_page_count limit set by this class is reached.
int runNonSelection(sqlite3_stmt* statement, sqlite3* database) {
    const int result = sqlite3_step(statement);
    if (result == SQLITE_DONE) {
        return SQLITE_OK;
    }
    const auto text = std::to_string(result) + "\n\t" + message(database);
    if (result == SQLITE_CORRUPT || result == SQLITE_NOTADB) {
        ZEDELogError(kZEDELogTag, [&] { return "A database file is corrupted, result=" + text; });
    } else if (result == SQLITE_FULL) {
        ZEDELogDebug(kZEDELogTag, [&] { return "Query failed with error: " + text; });
    } else {
        ZEDELogError(kZEDELogTag, [&] { return "Could not execute the statement, result=" + text; });
    }
    return result;
}

// Prepared statements of the connections that storages keep open, by SQL
// text. The static query helpers take a bare connection, so they find its
// cache here; a connection without one prepares and finalizes every time.
class StatementCaches {
public:
    // Enough for every fixed text of the stores; texts with values written in
    // (a page limit) beyond that are prepared each time.
    static constexpr std::size_t kMaxStatements = 64;

    // Never destroyed: a store held by a shared object may close its
    // connection while the program's statics are being torn down.
    static StatementCaches& shared() {
        static StatementCaches* caches = new StatementCaches();
        return *caches;
    }

    // operator[] creates an empty cache. Adding a connection that already has one keeps its
    // statements.
    void add(sqlite3* database) {
        std::lock_guard lock(mutex_);
        caches_[database];
    }

    // Moves the statements out under the lock and finalizes them after releasing it, so other
    // connections' lookups do not wait on sqlite3_finalize. A connection with no cache returns at
    // once.
    void remove(sqlite3* database) {
        std::map<std::string, sqlite3_stmt*> statements;
        {
            std::lock_guard lock(mutex_);
            const auto cache = caches_.find(database);
            if (cache == caches_.end()) {
                return;
            }
            statements = std::move(cache->second);
            caches_.erase(cache);
        }
        for (const auto& [text, statement] : statements) {
            sqlite3_finalize(statement);
        }
    }

    // A statement ready to bind, and whether it stays cached (reset after
    // use) or is the caller's to finalize. A cached one still running (a query
    // nested in another of the same text) is not handed out twice.
    std::pair<sqlite3_stmt*, bool> acquire(sqlite3* database, const std::string& query, int& result) {
        // Lookups and inserts happen under the lock, but preparing runs outside it.
        std::unique_lock lock(mutex_);
        const auto cache = caches_.find(database);
        if (cache != caches_.end()) {
            const auto found = cache->second.find(query);
            // sqlite3_stmt_busy is true for a statement that was stepped but not yet reset. A
            // nested query with the same text therefore gets a fresh statement instead of the
            // running one.
            if (found != cache->second.end() && !sqlite3_stmt_busy(found->second)) {
                result = SQLITE_OK;
                return {found->second, true};
            }
        }
        // A new statement is cached only if the connection has a cache, that cache holds fewer
        // than 64 texts, and the text is not already there. In the nested case the outer query
        // keeps the cached statement, and the inner one gets an uncached statement that
        // executeQuery finalizes.
        const bool keep =
            cache != caches_.end() && cache->second.size() < kMaxStatements && !cache->second.contains(query);
        lock.unlock();
        sqlite3_stmt* statement = nullptr;
        result = sqlite3_prepare_v3(database, query.c_str(), static_cast<int>(query.size()),
                                    keep ? SQLITE_PREPARE_PERSISTENT : 0, &statement, nullptr);
        // Prepare failures, uncached statements, and text that holds no statement (null) go back
        // as not kept.
        if (result != SQLITE_OK || !keep || !statement) {
            return {statement, false};
        }
        lock.lock();
        caches_[database][query] = statement;
        return {statement, true};
    }

private:
    std::mutex mutex_;
    // The outer key is the connection handle; the inner key is the exact SQL text.
    std::map<sqlite3*, std::map<std::string, sqlite3_stmt*>> caches_;
};

// Only a regular file (or nothing) is ours to open. A link to a device, a
// pipe or a socket in its place is removed, never read or written through;
// a folder stays, and the store then refuses its work.
void removeSpecialFile(const std::filesystem::path& path) {
    // symlink_status looks at the entry itself, while status follows a link. A link to a regular
    // file is therefore kept and opened through. A dangling link, or a link to a folder, fails the
    // second test and is removed.
    std::error_code error;
    const auto entry = std::filesystem::symlink_status(path, error);
    // Nothing there, an unreadable entry, or a real folder: there is nothing to remove.
    if (error || !std::filesystem::exists(entry) || std::filesystem::is_directory(entry)) {
        return;
    }
    if (std::filesystem::is_regular_file(std::filesystem::status(path, error))) {
        return;
    }
    ZEDELogError(kZEDELogTag, [&] {
        return "\"" + path.filename().string() + "\" is not a regular file; a new file replaces it.";
    });
    // A removal error is swallowed here.
    std::filesystem::remove(path, error);
}

// The files SQLite keeps beside a database: the write-ahead log, its index
// and a rollback journal left by an older journal mode.
constexpr const char* kSideFileSuffixes[] = {"-wal", "-shm", "-journal"};

// Appends the suffix to the whole path text: "/a/logs.sqlite" with "-wal" becomes
// "/a/logs.sqlite-wal".
std::filesystem::path sideFile(const std::filesystem::path& database, const char* suffix) {
    return std::filesystem::path(database.string() + suffix);
}

void logNotConfigured() {
    ZEDELogError(kZEDELogTag, [] {
        return std::string(
            "The database was not configured correctly. The page size is expected to be non zero.");
    });
}

}  // namespace

// sqlite3_config only succeeds before SQLite initializes, so the static makes later calls return
// the first outcome without calling it again. The value returned is the URI setting's result; the
// memory-statistics call's result is discarded.
int ZEDEDBStorage::configureSQLite() {
    // Must run before SQLite's first use in the process; the result is kept.
    static const int result = [] {
        // Memory statistics take one process-wide lock on every allocation
        // SQLite makes, and nothing here reads them.
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        return sqlite3_config(SQLITE_CONFIG_URI, 1);
    }();
    return result;
}

// The DeferConfiguration constructor only stores the arguments; this constructor then runs
// initialize().
ZEDEDBStorage::ZEDEDBStorage(std::optional<ZEDEDBSchema> schema, std::uint32_t version,
                             const std::string& filename)
    : ZEDEDBStorage(std::move(schema), version, filename, DeferConfiguration{}) {
    initialize();
}

// With no schema, no tables are created.
ZEDEDBStorage::ZEDEDBStorage(std::uint32_t version, const std::string& filename)
    : ZEDEDBStorage(std::nullopt, version, filename) {}

ZEDEDBStorage::ZEDEDBStorage(std::optional<ZEDEDBSchema> schema, std::uint32_t version, std::string filename,
                             DeferConfiguration)
    : schema_(std::move(schema)), version_(version), filename_(std::move(filename)) {}

// Closing also finalizes the connection's cached statements.
ZEDEDBStorage::~ZEDEDBStorage() {
    closeConnection();
}

// Opens the connection on first use and registers its statement cache. connectionMaxPageCount_ is
// reset to -1 so the limits are applied on that first use. The page limit is maxSizeInBytes_ /
// pageSize_, for example 10485760 / 4096 = 2560, and it is set again only when that number
// changes. On an ordinary failure the connection is still returned, and the recorded count stays
// unchanged, so the next call tries again.
sqlite3* ZEDEDBStorage::connection(int& result) {
    result = SQLITE_OK;
    if (!connection_) {
        connection_ = openDatabaseAtFileURL(dbFileURL_, result);
        if (!connection_) {
            return nullptr;
        }
        StatementCaches::shared().add(connection_);
        connectionMaxPageCount_ = -1;
    }
    // A page size of 0 means configuration never read it, so every query is refused.
    if (pageSize_ == 0) {
        logNotConfigured();
        result = SQLITE_ERROR;
        return nullptr;
    }
    const std::int64_t maxPageCount = maxSizeInBytes_ / pageSize_;
    if (maxPageCount != connectionMaxPageCount_) {
        result = setMaxPageCount(maxPageCount, connection_);
        if (result == SQLITE_OK) {
            result = limitWriteAheadLog(maxPageCount, pageSize_, connection_);
        }
        // A file that is damaged or not a database is closed here, and a later call reopens it.
        if (result == SQLITE_NOTADB || result == SQLITE_CORRUPT) {
            closeConnection();
            return nullptr;
        }
        if (result != SQLITE_OK) {
            ZEDELogError(kZEDELogTag, [] {
                return std::string("Failed to open database with specified maximum size constraint.");
            });
        } else {
            connectionMaxPageCount_ = maxPageCount;
        }
    }
    return connection_;
}

// The cache is removed before closing because sqlite3_close refuses to close, returning
// SQLITE_BUSY, while prepared statements remain.
void ZEDEDBStorage::closeConnection() {
    if (connection_) {
        StatementCaches::shared().remove(connection_);
        sqlite3_close(connection_);
        connection_ = nullptr;
    }
}

// Only a damaged file or a non-database gets one delete-and-retry. Other failures are only logged.
void ZEDEDBStorage::initialize() {
    logGlobalConfigurationOnce();
    int result = configureDatabase();
    if (result == SQLITE_NOTADB || result == SQLITE_CORRUPT) {
        dropDatabase();
        result = configureDatabase();
    }
    if (result != SQLITE_OK) {
        ZEDELogError(kZEDELogTag, [] { return std::string("Failed to initialize database."); });
    }
}

int ZEDEDBStorage::configureDatabase() {
    const auto path = ZEDEUtility::zedEzedidDirectoryURL() / filename_;
    removeSpecialFile(path);
    for (const char* suffix : kSideFileSuffixes) {
        removeSpecialFile(sideFile(path, suffix));
    }
    // Checked before createFileAtPathComponent runs, so a file created by that call counts as new:
    // it is customized and not migrated.
    const bool existed = ZEDEUtility::fileExistsForPathComponent(filename_);
    dbFileURL_ = ZEDEUtility::createFileAtPathComponent(filename_, std::nullopt, false, false)
                     .value_or(ZEDEUtility::zedEzedidDirectoryURL() / filename_);
    // Each configuration starts again from the default size limit.
    maxSizeInBytes_ = kDefaultMaxSizeInBytes;
    int result = SQLITE_OK;
    // This short-lived connection is separate from connection_ and is closed on every path below.
    sqlite3* database = openDatabaseAtFileURL(dbFileURL_, result);
    if (!database) {
        return result;
    }
    // querySingleValue answers 0 on failure, so a page size of 0 stands for "could not read".
    pageSize_ = getPageSizeInOpenedDatabase(database);
    if (pageSize_ == 0) {
        ZEDELogError(kZEDELogTag, [] { return std::string("Failed to get storage page size."); });
        sqlite3_close(database);
        return SQLITE_ERROR;
    }
    // The failure code is handed back to initialize, which deletes and retries only for a damaged
    // file or a non-database.
    const std::uint32_t storedVersion = versionInOpenedDatabase(database, result);
    if (result != SQLITE_OK) {
        sqlite3_close(database);
        return result;
    }
    // Existing tables are left as they are. Creating the missing ones before migration means
    // migrateDatabase sees every table in the schema.
    result = createTablesWithSchema(schema_, database);
    if (result != SQLITE_OK) {
        ZEDELogError(kZEDELogTag, [result] {
            return "Failed to create tables with schema with error \"" + std::to_string(result) + "\".";
        });
        sqlite3_close(database);
        return result;
    }
    // A new file is customized, and an existing file whose stored version differs is migrated; an
    // equal version needs neither.
    if (!existed) {
        ZEDELogInfo(kZEDELogTag, [this] {
            return "Created \"" + filename_ + "\" database with " + std::to_string(version_) + " version.";
        });
        customizeDatabase(database);
    } else if (storedVersion != version_) {
        // A newer stored version is migrated as well: overwriting its number
        // would leave rows in a layout this code does not know.
        ZEDELogInfo(kZEDELogTag, [&] {
            return "Migrating \"" + filename_ + "\" database from version " + std::to_string(storedVersion) +
                   " to " + std::to_string(version_) + ".";
        });
        migrateDatabase(database, storedVersion);
    }
    enableAutoVacuumInOpenedDatabase(database);
    enableWriteAheadLogInOpenedDatabase(database);
    // The version is written only after everything above has run. An early return therefore leaves
    // the stored version unchanged.
    setVersion(version_, database);
    sqlite3_close(database);
    return SQLITE_OK;
}

// Runs a block on the shared connection and closes the connection on results that suggest the file
// changed beneath it. The 0xFF mask catches extended I/O codes too: SQLITE_IOERR_SHORT_READ is
// 522, and 522 & 0xFF is 10, which is SQLITE_IOERR. Closing a connection with an open transaction
// makes SQLite roll that transaction back.
int ZEDEDBStorage::executeQueryUsingBlock(const std::function<int(sqlite3*)>& block) {
    int result = SQLITE_OK;
    sqlite3* database = connection(result);
    if (!database) {
        return result;
    }
    result = block(database);
    if (result == SQLITE_NOTADB || result == SQLITE_CORRUPT || (result & 0xFF) == SQLITE_IOERR) {
        // The file may have been replaced or damaged beneath the connection:
        // the next query opens it afresh.
        closeConnection();
    }
    return result;
}

// BEGIN is issued only when the connection is in autocommit mode, so a nested call joins the open
// transaction. Nothing here commits: the transaction stays open after the block returns, whether
// or not it succeeded, until commitTransaction runs.
int ZEDEDBStorage::executeInTransaction(const std::function<int(sqlite3*)>& block) {
    return executeQueryUsingBlock([&](sqlite3* database) {
        if (sqlite3_get_autocommit(database)) {
            const int begun = executeNonSelectionQuery("BEGIN", database);
            if (begun != SQLITE_OK) {
                return begun;
            }
        }
        return block(database);
    });
}

// Does nothing when there is no connection or no open transaction.
int ZEDEDBStorage::commitTransaction() {
    if (!inTransaction()) {
        return SQLITE_OK;
    }
    const int result = executeQueryUsingBlock([](sqlite3* database) {
        const int committed = executeNonSelectionQuery("COMMIT", database);
        // A busy or failed commit can leave the transaction open; its writes
        // must not ride along with the next one.
        if (committed != SQLITE_OK && !sqlite3_get_autocommit(database)) {
            executeNonSelectionQuery("ROLLBACK", database);
        }
        return committed;
    });
    if (result != SQLITE_OK) {
        ZEDELogError(kZEDELogTag,
                     [result] { return "Failed to commit a transaction, result=" + std::to_string(result); });
    }
    return result;
}

// Only inspects an already open connection; it never opens one.
bool ZEDEDBStorage::inTransaction() const {
    return connection_ && !sqlite3_get_autocommit(connection_);
}

int ZEDEDBStorage::executeNonSelectionQuery(const std::string& query,
                                            const ZEDEStorageBindableArray* values) {
    return executeQueryUsingBlock(
        [&](sqlite3* database) { return executeNonSelectionQuery(query, database, values); });
}

// The result code is dropped here. A failed query yields whatever rows were read before the error,
// which may be none.
ZEDEDBRows ZEDEDBStorage::executeSelectionQuery(const std::string& query,
                                                const ZEDEStorageBindableArray* values) {
    ZEDEDBRows rows;
    executeQueryUsingBlock([&](sqlite3* database) {
        int result = SQLITE_OK;
        rows = executeSelectionQuery(query, database, &result, values);
        return result;
    });
    return rows;
}

// Answers 0 when the query fails or returns no integer. The table name goes through
// quotedIdentifier, but the condition is inserted as raw SQL, and its ? placeholders are bound
// from values.
std::uint64_t ZEDEDBStorage::countEntriesForTable(const std::string& table, const std::string& condition,
                                                  const ZEDEStorageBindableArray* values) {
    std::string query = "SELECT COUNT(*) FROM " + quotedIdentifier(table) + " ";
    if (!condition.empty()) {
        query += "WHERE " + condition;
    }
    const auto rows = executeSelectionQuery(query, values);
    if (rows.empty() || !std::holds_alternative<std::int64_t>(rows[0][0])) {
        return 0;
    }
    return static_cast<std::uint64_t>(std::get<std::int64_t>(rows[0][0]));
}

// An existing table counts as success even if its columns differ from the given ones.
bool ZEDEDBStorage::createTable(const std::string& table, const ZEDEDBColumnsSchema& columns) {
    const int result = executeQueryUsingBlock([&](sqlite3* database) {
        if (tableExists(table, database)) {
            return SQLITE_OK;
        }
        const int created = executeNonSelectionQuery(
            "CREATE TABLE " + quotedIdentifier(table) + " (" + columnsQueryFromColumnsSchema(columns) + ");",
            database);
        if (created == SQLITE_OK) {
            ZEDELogVerbose(kZEDELogTag, [&] { return "Table " + table + " has been created"; });
        } else {
            ZEDELogError(kZEDELogTag, [&] { return "Failed to create table " + table; });
        }
        return created;
    });
    return result == SQLITE_OK;
}

bool ZEDEDBStorage::dropTable(const std::string& table) {
    const int result = executeQueryUsingBlock([&](sqlite3* database) {
        if (!tableExists(table, database)) {
            return SQLITE_OK;
        }
        const int dropped = executeNonSelectionQuery("DROP TABLE " + quotedIdentifier(table) + ";", database);
        if (dropped == SQLITE_OK) {
            ZEDELogVerbose(kZEDELogTag, [&] { return "Table " + table + " has been deleted"; });
        } else {
            ZEDELogError(kZEDELogTag, [&] { return "Failed to delete table " + table; });
        }
        return dropped;
    });
    return result == SQLITE_OK;
}

// Closes the connection first so no handle stays on the files. It uses symlink_status so that
// dangling links beside the file are deleted too. Nothing is recreated here; initialize calls
// configureDatabase afterwards.
void ZEDEDBStorage::dropDatabase() {
    closeConnection();
    // A journal left beside the old file must not be replayed onto the new one.
    for (const char* suffix : kSideFileSuffixes) {
        const auto side = sideFile(dbFileURL_, suffix);
        std::error_code error;
        if (std::filesystem::exists(std::filesystem::symlink_status(side, error))) {
            ZEDEUtility::deleteFileAtURL(side);
        }
    }
    if (ZEDEUtility::deleteFileAtURL(dbFileURL_)) {
        ZEDELogVerbose(kZEDELogTag,
                       [this] { return "Database " + fileURI(dbFileURL_) + " has been deleted."; });
    } else {
        ZEDELogError(kZEDELogTag, [] { return std::string("Failed to delete database."); });
    }
}

// Works on its own short-lived connection and calls completion, if one was given, exactly once on
// every path. maxSizeInBytes_ changes only on success, and connection() then applies the new page
// limit on its next call because the computed count differs.
void ZEDEDBStorage::setMaxStorageSize(std::int64_t sizeInBytes, const std::function<void(bool)>& completion) {
    const auto complete = [&completion](bool success) {
        if (completion) {
            completion(success);
        }
    };
    int result = SQLITE_OK;
    sqlite3* database = openDatabaseAtFileURL(dbFileURL_, result);
    if (!database) {
        complete(false);
        return;
    }
    const auto finish = [&](bool success) {
        sqlite3_close(database);
        complete(success);
    };
    if (pageSize_ == 0) {
        logNotConfigured();
        finish(false);
        return;
    }
    const std::int64_t pageCount = getPageCountInOpenedDatabase(database);
    ZEDELogDebug(kZEDELogTag,
                 [pageCount] { return "Found " + std::to_string(pageCount) + " pages in the database."; });
    // Rounds up to whole pages: with 4096-byte pages, 10000 bytes gives 2 + 1 = 3 pages, or 12288
    // bytes.
    const std::int64_t requestedPages = sizeInBytes / pageSize_ + (sizeInBytes % pageSize_ != 0 ? 1 : 0);
    // A limit below the current size is refused instead of truncating. For example, a file of 5
    // pages cannot take a 3-page limit.
    if (pageCount > requestedPages) {
        ZEDELogWarning(kZEDELogTag, [sizeInBytes] {
            return "Cannot change database size to " + std::to_string(sizeInBytes) +
                   " bytes as it would cause a loss of data. Maximum database size will not be changed.";
        });
        finish(false);
        return;
    }
    result = setMaxPageCount(requestedPages, database);
    if (result != SQLITE_OK) {
        ZEDELogError(kZEDELogTag, [&] {
            return "Could not change maximum database size to " + std::to_string(sizeInBytes) +
                   " bytes. SQLite error code: " + std::to_string(result);
        });
        finish(false);
        return;
    }
    // Reads the limit back to confirm what SQLite actually accepted.
    const std::int64_t readLimit = getMaxPageCountInOpenedDatabase(database);
    const std::int64_t limitBytes = readLimit * pageSize_;
    if (readLimit != requestedPages) {
        ZEDELogError(kZEDELogTag, [&] {
            return "Could not change maximum database size to " + std::to_string(sizeInBytes) +
                   " bytes, current maximum size is " + std::to_string(limitBytes) + " bytes.";
        });
        finish(false);
        return;
    }
    if (limitBytes == sizeInBytes) {
        ZEDELogInfo(kZEDELogTag, [&] {
            return "Changed maximum database size to " + std::to_string(sizeInBytes) + " bytes.";
        });
    } else {
        ZEDELogInfo(kZEDELogTag, [&] {
            return "Changed maximum database size to " + std::to_string(limitBytes) +
                   " bytes (next multiple of 4KiB).";
        });
    }
    maxSizeInBytes_ = limitBytes;
    finish(true);
}

// Does nothing here; it runs only for a file that did not exist before configuration.
void ZEDEDBStorage::customizeDatabase(sqlite3*) {}

// Does nothing here; it runs only when the stored version differs from version_, and receives that
// stored version.
void ZEDEDBStorage::migrateDatabase(sqlite3*, std::uint32_t) {}

// configureSQLite is called again because global configuration must come before SQLite's first
// use; after the first time it only returns the stored result. sqlite3_open_v2 can hand back a
// handle even when it fails, so it is closed. The synchronous setting belongs to the connection,
// not the file, so every open sets it again, and its result is ignored.
sqlite3* ZEDEDBStorage::openDatabaseAtFileURL(const std::filesystem::path& path, int& result) {
    configureSQLite();
    sqlite3* database = nullptr;
    result = sqlite3_open_v2(fileURI(path).c_str(), &database,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI, nullptr);
    if (result != SQLITE_OK) {
        sqlite3_close(database);
        ZEDELogError(kZEDELogTag, [result] {
            return "Failed to open database with result: " + std::to_string(result) + ".";
        });
        return nullptr;
    }
    // In write-ahead mode a commit at this level is appended to the log
    // without waiting for the disk; it survives the process being killed,
    // and only a power loss may take the last commits back.
    executeSelectionQuery("PRAGMA synchronous = NORMAL", database);
    return database;
}

// Builds a file: URI from the absolute path and percent-encodes every byte except letters, digits,
// "-._~" and "/". For example, "/data/my db?.sqlite" becomes "file:/data/my%20db%3F.sqlite", so in
// URI mode a "?" or "#" in the path is not read as query or fragment.
std::string ZEDEDBStorage::fileURI(const std::filesystem::path& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (const unsigned char c : std::filesystem::absolute(path).string()) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 0xF];
        }
    }
    return uri;
}

// Joins the columns with ", ". Each column is its quoted name followed by its constraints,
// separated by spaces: {"id", {"INTEGER", "PRIMARY KEY"}} becomes "\"id\" INTEGER PRIMARY KEY".
std::string ZEDEDBStorage::columnsQueryFromColumnsSchema(const ZEDEDBColumnsSchema& columns) {
    std::string text;
    for (const auto& [name, constraints] : columns) {
        if (!text.empty()) {
            text += ", ";
        }
        text += quotedIdentifier(name);
        text += ' ';
        for (std::size_t i = 0; i < constraints.size(); ++i) {
            text += (i ? " " : "") + constraints[i];
        }
    }
    return text;
}

// Looks up every table first and collects the CREATE statements, then runs them. It stops at the
// first failure, and tables created before that failure remain.
int ZEDEDBStorage::createTablesWithSchema(const std::optional<ZEDEDBSchema>& schema, sqlite3* database) {
    if (!schema) {
        return SQLITE_OK;
    }
    std::vector<std::string> statements;
    for (const auto& [table, columns] : *schema) {
        int result = SQLITE_OK;
        if (tableExists(table, database, &result)) {
            if (result != SQLITE_OK) {
                return result;
            }
            continue;
        }
        statements.push_back("CREATE TABLE " + quotedIdentifier(table) + " (" +
                             columnsQueryFromColumnsSchema(columns) + ");");
    }
    for (const auto& statement : statements) {
        const int result = executeNonSelectionQuery(statement, database);
        if (result != SQLITE_OK) {
            return result;
        }
    }
    return SQLITE_OK;
}

// Maps each table to a map from column name to position: columns id, name give id → 0 and name →
// 1. If a column name repeats, its last position wins.
ZEDEDBColumnsIndexes ZEDEDBStorage::columnsIndexes(const std::optional<ZEDEDBSchema>& schema) {
    ZEDEDBColumnsIndexes indexes;
    if (schema) {
        for (const auto& [table, columns] : *schema) {
            auto& positions = indexes[table];
            for (std::size_t i = 0; i < columns.size(); ++i) {
                positions[columns[i].first] = i;
            }
        }
    }
    return indexes;
}

// The name is bound as a parameter, so it needs no quoting here. Any error reads as "does not
// exist", and the code goes to result if the caller passed one.
bool ZEDEDBStorage::tableExists(const std::string& table, sqlite3* database, int* result) {
    ZEDEStorageBindableArray values;
    values.addString(table);
    int code = SQLITE_OK;
    const auto rows =
        executeSelectionQuery("SELECT COUNT(*) FROM \"sqlite_master\" WHERE \"type\"='table' AND \"name\"=?;",
                              database, &code, &values);
    if (result) {
        *result = code;
    }
    return !rows.empty() && std::holds_alternative<std::int64_t>(rows[0][0]) &&
           std::get<std::int64_t>(rows[0][0]) != 0;
}

// A new file reports user_version 0.
std::uint32_t ZEDEDBStorage::versionInOpenedDatabase(sqlite3* database, int& result) {
    const auto rows = executeSelectionQuery("PRAGMA user_version", database, &result);
    if (rows.empty() || !std::holds_alternative<std::int64_t>(rows[0][0])) {
        return 0;
    }
    return static_cast<std::uint32_t>(std::get<std::int64_t>(rows[0][0]));
}

// The number is written into the text, so each distinct version is a separate statement text in
// the cache.
void ZEDEDBStorage::setVersion(std::uint32_t version, sqlite3* database) {
    executeSelectionQuery("PRAGMA user_version = " + std::to_string(version), database);
}

// A value of 1 means FULL. Any other mode, none or incremental, is switched to FULL, and that
// switch takes effect on an existing file only after the VACUUM that follows, which rewrites the
// whole file.
void ZEDEDBStorage::enableAutoVacuumInOpenedDatabase(sqlite3* database) {
    if (querySingleValue("PRAGMA auto_vacuum", database) == 1) {
        return;
    }
    ZEDELogDebug(kZEDELogTag, [] { return std::string("Vacuuming database and enabling auto_vacuum"); });
    executeSelectionQuery("PRAGMA auto_vacuum = FULL;", database);
    executeSelectionQuery("VACUUM;", database);
}

void ZEDEDBStorage::enableWriteAheadLogInOpenedDatabase(sqlite3* database) {
    // Kept in the file: every later connection writes ahead too. A commit then
    // costs an append instead of a journal written and synced per transaction.
    const auto rows = executeSelectionQuery("PRAGMA journal_mode = WAL", database);
    const bool enabled = !rows.empty() && rows[0][0] == ZEDEDBValue(std::string("wal"));
    if (!enabled) {
        ZEDELogWarning(kZEDELogTag,
                       [] { return std::string("Could not enable write-ahead logging; using a journal."); });
    }
}

int ZEDEDBStorage::executeNonSelectionQuery(const std::string& query, sqlite3* database,
                                            const ZEDEStorageBindableArray* values) {
    return executeQuery(query, database, values,
                        [database](sqlite3_stmt* statement) { return runNonSelection(statement, database); });
}

// Acquires a statement, binds the values, runs the block, then resets or finalizes the statement.
// A binding failure skips the block. The returned code is the block's or the binding's, never the
// finalize result, which is only logged.
int ZEDEDBStorage::executeQuery(const std::string& query, sqlite3* database,
                                const ZEDEStorageBindableArray* values,
                                const std::function<int(sqlite3_stmt*)>& block) {
    int prepared = SQLITE_OK;
    const auto [statement, cached] = StatementCaches::shared().acquire(database, query, prepared);
    if (prepared != SQLITE_OK) {
        ZEDELogError(kZEDELogTag, [&] {
            return "Failed to prepare SQLite statement, result=" + std::to_string(prepared) + "\n\t" +
                   message(database);
        });
        return prepared;
    }
    int result = values ? values->bindAllValuesWithStatement(statement, database) : SQLITE_OK;
    if (result == SQLITE_OK) {
        result = block(statement);
    }
    // Both answer the last step's error again; a kept statement is only reset.
    const int finalized = cached ? sqlite3_reset(statement) : sqlite3_finalize(statement);
    if (cached) {
        // sqlite3_reset keeps the bound values, so they are cleared before a cached statement is
        // handed out again.
        sqlite3_clear_bindings(statement);
    }
    if (finalized != SQLITE_OK) {
        ZEDELogError(kZEDELogTag, [&] {
            return "Failed to finalize SQLite statement, result=" + std::to_string(finalized) + "\n\t" +
                   message(database);
        });
    }
    return result;
}

// Steps until SQLite stops returning rows and skips any row with no columns. On an error it
// returns the rows read so far, along with the error code through result.
ZEDEDBRows ZEDEDBStorage::executeSelectionQuery(const std::string& query, sqlite3* database, int* result,
                                                const ZEDEStorageBindableArray* values) {
    ZEDEDBRows rows;
    const int code = executeQuery(query, database, values, [&](sqlite3_stmt* statement) {
        int step = SQLITE_ROW;
        while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
            ZEDEDBRow row;
            const int count = sqlite3_column_count(statement);
            for (int i = 0; i < count; ++i) {
                row.push_back(columnValueFromStatement(statement, i));
            }
            if (!row.empty()) {
                rows.push_back(std::move(row));
            }
        }
        if (step == SQLITE_DONE) {
            return SQLITE_OK;
        }
        ZEDELogError(kZEDELogTag, [&] {
            return "Query failed with error: " + std::to_string(step) + "\n\t" + message(database);
        });
        return step;
    });
    if (result) {
        *result = code;
    }
    return rows;
}

ZEDEDBValue ZEDEDBStorage::columnValueFromStatement(sqlite3_stmt* statement, int index) {
    const int type = sqlite3_column_type(statement, index);
    switch (type) {
        case SQLITE_NULL:
            return std::monostate{};
        case SQLITE_TEXT: {
            // The text pointer is fetched before the byte count, and the length comes from
            // sqlite3_column_bytes, so embedded NUL bytes are kept.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, index));
            return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, index)));
        }
        case SQLITE_INTEGER:
            // 64-bit: ids pass 2^31 on a long-lived install.
            return static_cast<std::int64_t>(sqlite3_column_int64(statement, index));
        // Floating-point and blob columns end up here: they are logged and read as null.
        default:
            ZEDELogError(kZEDELogTag, [&] {
                return "Could not retrieve column value at index " + std::to_string(index) +
                       " from statement: unknown type " + std::to_string(type) + ".";
            });
            return std::monostate{};
    }
}

std::int64_t ZEDEDBStorage::getPageSizeInOpenedDatabase(sqlite3* database) {
    return querySingleValue("PRAGMA page_size;", database);
}

std::int64_t ZEDEDBStorage::getPageCountInOpenedDatabase(sqlite3* database) {
    return querySingleValue("PRAGMA page_count;", database);
}

std::int64_t ZEDEDBStorage::getMaxPageCountInOpenedDatabase(sqlite3* database) {
    return querySingleValue("PRAGMA max_page_count;", database);
}

// Answers 0 both for a failure and for a result that is not an integer.
std::int64_t ZEDEDBStorage::querySingleValue(const std::string& query, sqlite3* database) {
    const auto rows = executeSelectionQuery(query, database);
    if (rows.empty() || !std::holds_alternative<std::int64_t>(rows[0][0])) {
        return 0;
    }
    return std::get<std::int64_t>(rows[0][0]);
}

int ZEDEDBStorage::setMaxPageCount(std::int64_t count, sqlite3* database) {
    int result = SQLITE_OK;
    executeSelectionQuery("PRAGMA max_page_count = " + std::to_string(count), database, &result);
    return result;
}

int ZEDEDBStorage::limitWriteAheadLog(std::int64_t maxPageCount, std::int64_t pageSize, sqlite3* database) {
    // The log grows by every commit until a checkpoint copies it into the
    // file, and even then keeps its largest size unless told to shrink: left
    // at SQLite's defaults it takes many times a small limit beside the file.
    const std::int64_t pages = std::clamp<std::int64_t>(maxPageCount / 4, 1, kMaxWriteAheadLogPages);
    int result = SQLITE_OK;
    executeSelectionQuery("PRAGMA wal_autocheckpoint = " + std::to_string(pages), database, &result);
    if (result == SQLITE_OK) {
        executeSelectionQuery("PRAGMA journal_size_limit = " + std::to_string(pages * pageSize), database,
                              &result);
    }
    return result;
}

// Accepts only ASCII letters, digits and underscores, and aborts the process on anything else,
// including an empty name. Because no quote character can get through, wrapping the name in double
// quotes needs no escaping.
std::string ZEDEDBStorage::quotedIdentifier(const std::string& name) {
    const bool valid = !name.empty() && name.find_first_not_of(
                                            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                            "0123456789_") == std::string::npos;
    if (!valid) {
        std::fprintf(stderr, "Invalid SQL identifier: %s\n", name.c_str());
        std::abort();
    }
    return "\"" + name + "\"";
}

}  // namespace zedezedid
