#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "ZedEzedid/Internals/Storage/ZEDEStorageBindableArray.h"

namespace zedezedid {

// Columns in table order, each with its constraint words ("INTEGER", "NOT NULL").
using ZEDEDBColumnsSchema = std::vector<std::pair<std::string, std::vector<std::string>>>;
// Tables in creation order.
using ZEDEDBSchema = std::vector<std::pair<std::string, ZEDEDBColumnsSchema>>;
// Table name → column name → 0-based position.
using ZEDEDBColumnsIndexes = std::map<std::string, std::map<std::string, std::size_t>>;
// One column value: NULL, TEXT or INTEGER.
using ZEDEDBValue = std::variant<std::monostate, std::string, std::int64_t>;
using ZEDEDBRow = std::vector<ZEDEDBValue>;
using ZEDEDBRows = std::vector<ZEDEDBRow>;

// One SQLite file in the client's folder: tables made from a schema, the
// schema version kept as the file's user version, a file SQLite calls corrupt
// replaced by an empty one, and a byte limit enforced through the page limit
// of every connection. The file is kept in write-ahead mode with commits not
// synced to disk one by one: a committed transaction survives a crash of the
// process. The limit covers the write-ahead log as well: it is checkpointed
// once it holds a quarter of the limit and then cut back to that size, so
// the file and its log stay within about twice the limit. Instance queries
// share one connection, opened on first use and kept, whose statements are
// prepared once and reused. Result codes are SQLite's. Not thread-safe:
// callers use one serial queue.
class ZEDEDBStorage {
public:
    static constexpr std::int64_t kDefaultMaxSizeInBytes = 10 * 1024 * 1024;
    // SQLite's default checkpoint threshold, kept for stores large enough.
    static constexpr std::int64_t kMaxWriteAheadLogPages = 1000;

    // `filename` is relative to the client's folder.
    ZEDEDBStorage(std::optional<ZEDEDBSchema> schema, std::uint32_t version, const std::string& filename);
    ZEDEDBStorage(std::uint32_t version, const std::string& filename);
    virtual ~ZEDEDBStorage();
    ZEDEDBStorage(const ZEDEDBStorage&) = delete;
    ZEDEDBStorage& operator=(const ZEDEDBStorage&) = delete;

    const std::optional<ZEDEDBSchema>& schema() const { return schema_; }
    const std::filesystem::path& dbFileURL() const { return dbFileURL_; }
    std::int64_t maxSizeInBytes() const { return maxSizeInBytes_; }
    // 0 when the configuration failed; every query then answers 1.
    std::int64_t pageSize() const { return pageSize_; }

    int executeQueryUsingBlock(const std::function<int(sqlite3*)>& block);
    // Runs `block` inside the transaction of the kept connection, opening one
    // when none is open, so that several writes share one commit. The
    // transaction stays open until commitTransaction(); SQLite itself may end
    // it after a failed write (see inTransaction()).
    int executeInTransaction(const std::function<int(sqlite3*)>& block);
    // Commits the open transaction, if any (SQLITE_OK when none is open). A
    // commit that fails is rolled back: none of its writes remain.
    int commitTransaction();
    // Whether a transaction is open on the kept connection.
    bool inTransaction() const;
    int executeNonSelectionQuery(const std::string& query, const ZEDEStorageBindableArray* values = nullptr);
    ZEDEDBRows executeSelectionQuery(const std::string& query,
                                     const ZEDEStorageBindableArray* values = nullptr);
    std::uint64_t countEntriesForTable(const std::string& table, const std::string& condition = {},
                                       const ZEDEStorageBindableArray* values = nullptr);
    bool createTable(const std::string& table, const ZEDEDBColumnsSchema& columns);
    bool dropTable(const std::string& table);
    void dropDatabase();
    // Applies a new byte limit, rounded up to whole pages; refused when the
    // content is already larger. The completion gets the outcome exactly once.
    void setMaxStorageSize(std::int64_t sizeInBytes, const std::function<void(bool)>& completion);

protected:
    struct DeferConfiguration {};
    // For subclasses with hooks: a virtual call from a base constructor never
    // reaches the subclass, so they call initialize() from their own.
    ZEDEDBStorage(std::optional<ZEDEDBSchema> schema, std::uint32_t version, std::string filename,
                  DeferConfiguration);
    // Configures the file (once); a file SQLite calls corrupt is replaced.
    void initialize();

public:
    // Called once when the file was created new.
    virtual void customizeDatabase(sqlite3* database);
    // Called when the stored version differs from the given one.
    virtual void migrateDatabase(sqlite3* database, std::uint32_t fromVersion);

    static int configureSQLite();
    // Opens (creating) the file with commits synced at the write-ahead level.
    static sqlite3* openDatabaseAtFileURL(const std::filesystem::path& path, int& result);
    // The "file:" URI of an absolute path, every byte outside the unreserved
    // set and "/" percent-encoded.
    static std::string fileURI(const std::filesystem::path& path);
    static std::string columnsQueryFromColumnsSchema(const ZEDEDBColumnsSchema& columns);
    static int createTablesWithSchema(const std::optional<ZEDEDBSchema>& schema, sqlite3* database);
    static ZEDEDBColumnsIndexes columnsIndexes(const std::optional<ZEDEDBSchema>& schema);
    static bool tableExists(const std::string& table, sqlite3* database, int* result = nullptr);
    static std::uint32_t versionInOpenedDatabase(sqlite3* database, int& result);
    static void setVersion(std::uint32_t version, sqlite3* database);
    static void enableAutoVacuumInOpenedDatabase(sqlite3* database);
    // Switches the file to write-ahead logging (kept in the file); its log
    // and index files get the database file's mode.
    static void enableWriteAheadLogInOpenedDatabase(sqlite3* database);
    static int executeNonSelectionQuery(const std::string& query, sqlite3* database,
                                        const ZEDEStorageBindableArray* values = nullptr);
    static int executeQuery(const std::string& query, sqlite3* database,
                            const ZEDEStorageBindableArray* values,
                            const std::function<int(sqlite3_stmt*)>& block);
    static ZEDEDBRows executeSelectionQuery(const std::string& query, sqlite3* database,
                                            int* result = nullptr,
                                            const ZEDEStorageBindableArray* values = nullptr);
    static ZEDEDBValue columnValueFromStatement(sqlite3_stmt* statement, int index);
    static std::int64_t getPageSizeInOpenedDatabase(sqlite3* database);
    static std::int64_t getPageCountInOpenedDatabase(sqlite3* database);
    static std::int64_t getMaxPageCountInOpenedDatabase(sqlite3* database);
    static std::int64_t querySingleValue(const std::string& query, sqlite3* database);
    static int setMaxPageCount(std::int64_t count, sqlite3* database);
    // Checkpoints the write-ahead log once it holds a quarter of
    // `maxPageCount` pages (1 to kMaxWriteAheadLogPages) and cuts it back to
    // that size after each checkpoint. Answers SQLite's result code.
    static int limitWriteAheadLog(std::int64_t maxPageCount, std::int64_t pageSize, sqlite3* database);
    // `name` quoted for SQL text. Names are ours, never outside input: one
    // outside [A-Za-z0-9_]+ is a programmer error and stops the process.
    static std::string quotedIdentifier(const std::string& name);

private:
    int configureDatabase();
    // The kept connection with the current page limit applied; null (and the
    // result in `result`) when the file cannot be opened.
    sqlite3* connection(int& result);
    void closeConnection();

    std::optional<ZEDEDBSchema> schema_;
    std::uint32_t version_;
    std::string filename_;
    std::filesystem::path dbFileURL_;
    std::int64_t maxSizeInBytes_ = 0;
    std::int64_t pageSize_ = 0;
    sqlite3* connection_ = nullptr;
    // The page limit last applied to `connection_`; -1 for none yet.
    std::int64_t connectionMaxPageCount_ = -1;
};

}  // namespace zedezedid
