#pragma once

#include <sqlite3.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ZedEzedid/Internals/Storage/ZEDEDBStorage.h"

namespace zedezedid::bench {

// Ends the run with SQLite's message for any result but success.
inline void check(int result, sqlite3* database) {
    if (result != SQLITE_OK && result != SQLITE_DONE && result != SQLITE_ROW) {
        std::fprintf(stderr, "SQLite: %s\n", sqlite3_errmsg(database));
        std::abort();
    }
}

inline void exec(sqlite3* database, const char* sql) {
    check(sqlite3_exec(database, sql, nullptr, nullptr, nullptr), database);
}

// Opens a new database at `path` with the log store's journal settings,
// table and index, as the raw side of a comparison with the store.
inline sqlite3* openRawLogStore(const std::string& path) {
    sqlite3* database = nullptr;
    check(sqlite3_open(path.c_str(), &database), database);
    exec(database, "PRAGMA auto_vacuum = FULL");
    exec(database, "PRAGMA journal_mode = WAL");
    exec(database, "PRAGMA synchronous = NORMAL");
    exec(database,
         "CREATE TABLE \"logs\" (\"id\" INTEGER PRIMARY KEY AUTOINCREMENT, \"groupId\" TEXT NOT NULL, "
         "\"log\" TEXT NOT NULL, \"targetToken\" TEXT, \"targetKey\" TEXT, \"priority\" INTEGER)");
    exec(database, "CREATE INDEX \"ix_logs_priority\" ON \"logs\" (\"priority\")");
    return database;
}

// The settings the log store gives each connection at its default size
// limit: normal syncing, the limit in pages, and a write-ahead log that is
// checkpointed at a quarter of it and cut back to that size.
inline void applyLogStoreConnectionSettings(sqlite3* database) {
    exec(database, "PRAGMA synchronous = NORMAL");
    sqlite3_stmt* query = nullptr;
    check(sqlite3_prepare_v2(database, "PRAGMA page_size", -1, &query, nullptr), database);
    check(sqlite3_step(query), database);
    const std::int64_t pageSize = sqlite3_column_int64(query, 0);
    sqlite3_finalize(query);
    const std::int64_t maxPages = ZEDEDBStorage::kDefaultMaxSizeInBytes / pageSize;
    const std::int64_t logPages =
        std::clamp<std::int64_t>(maxPages / 4, 1, ZEDEDBStorage::kMaxWriteAheadLogPages);
    for (const std::string& pragma : {"PRAGMA max_page_count = " + std::to_string(maxPages),
                                      "PRAGMA wal_autocheckpoint = " + std::to_string(logPages),
                                      "PRAGMA journal_size_limit = " + std::to_string(logPages * pageSize)}) {
        check(sqlite3_exec(database, pragma.c_str(), nullptr, nullptr, nullptr), database);
    }
}

// Inserts one row of the log store's table per text (group `groupId`,
// priority 1) with one prepared statement, `batch` rows per transaction.
inline void insertLogTexts(sqlite3* database, const std::vector<std::string>& texts, const char* groupId,
                           std::size_t batch) {
    sqlite3_stmt* insert = nullptr;
    check(sqlite3_prepare_v2(database,
                             "INSERT INTO \"logs\" (\"groupId\", \"log\", \"priority\") VALUES (?, ?, ?)", -1,
                             &insert, nullptr),
          database);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i % batch == 0) {
            exec(database, "BEGIN");
        }
        sqlite3_bind_text(insert, 1, groupId, -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 2, texts[i].c_str(), static_cast<int>(texts[i].size()), SQLITE_STATIC);
        sqlite3_bind_int64(insert, 3, 1);
        check(sqlite3_step(insert), database);
        sqlite3_reset(insert);
        if (i % batch == batch - 1 || i + 1 == texts.size()) {
            exec(database, "COMMIT");
        }
    }
    sqlite3_finalize(insert);
}

}  // namespace zedezedid::bench
