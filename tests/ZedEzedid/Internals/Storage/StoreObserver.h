#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zedetest {

// A second connection to a log store's file, as another process would read
// it: it sees committed rows only. Usable from any thread.
class StoreObserver {
public:
    explicit StoreObserver(const std::filesystem::path& file) : file_(file) {
        EXPECT_EQ(sqlite3_open(file.c_str(), &database_), SQLITE_OK);
    }
    ~StoreObserver() { sqlite3_close(database_); }
    StoreObserver(const StoreObserver&) = delete;
    StoreObserver& operator=(const StoreObserver&) = delete;

    // The committed rows of the "logs" table (-1 when it cannot be read).
    std::int64_t rows() const {
        sqlite3_stmt* statement = nullptr;
        std::int64_t count = -1;
        if (sqlite3_prepare_v2(database_, "SELECT COUNT(*) FROM \"logs\"", -1, &statement, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            count = sqlite3_column_int64(statement, 0);
        }
        sqlite3_finalize(statement);
        return count;
    }

    // The transactions committed to the file since its write-ahead log was
    // last started: the log's frames that end a transaction. Read from the log
    // file itself, so it counts what reached the file, not what was asked.
    std::size_t commits() const {
        std::ifstream in(file_.string() + "-wal", std::ios::binary);
        const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                               std::istreambuf_iterator<char>());
        const auto word = [&bytes](std::size_t at) {
            return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
                   (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
        };
        constexpr std::size_t kHeader = 32;
        constexpr std::size_t kFrameHeader = 24;
        if (bytes.size() < kHeader) {
            return 0;
        }
        const std::size_t pageSize = word(8);
        std::size_t commits = 0;
        for (std::size_t at = kHeader; at + kFrameHeader + pageSize <= bytes.size();
             at += kFrameHeader + pageSize) {
            // Frames of an earlier generation carry other salts.
            if (word(at + 8) != word(16) || word(at + 12) != word(20)) {
                break;
            }
            // A frame ending a transaction holds the file's size in pages.
            commits += word(at + 4) != 0 ? 1 : 0;
        }
        return commits;
    }

private:
    std::filesystem::path file_;
    sqlite3* database_ = nullptr;
};

}  // namespace zedetest
