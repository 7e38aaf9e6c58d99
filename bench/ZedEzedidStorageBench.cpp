// The telemetry log store beside raw SQLite on the same rows: 10 000 logs
// saved, then loaded and deleted in batches of 50.
//  - The store: one saveLog per log (each answered only once committed, so one
//    transaction per log), archiving and Base64 included; loads unarchive.
//  - Raw SQLite: the same table, index and journal settings, the same Base64
//    texts made beforehand, one prepared statement, one transaction per 50.
// Both write to a fresh file under a temporary data folder (XDG_DATA_HOME).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/Base64.h"
#include "ZedEzedid/Internals/Storage/ZEDELogDBStorage.h"
#include "ZedEzedid/Internals/Util/ZEDELogger.h"
#include "ZedEzedid/Internals/Util/ZEDEUtility.h"
#include "bench/PrivateFoldersMain.h"
#include "bench/RawLogInserts.h"
#include "bench/ZedEzedidBenchLogs.h"

namespace {

using namespace zedezedid;

// Each run moves 10 000 logs in batches of 50, so it loads and deletes 200 full batches.
constexpr int kLogs = 10000;
constexpr std::size_t kBatch = 50;

std::vector<std::shared_ptr<ZEDEAbstractLog>> logs() {
    return bench::startLogs(kLogs);
}

// Runs while timing is paused, so each timed run starts from an absent store file without paying
// for the deletion.
void removeStoreFile() {
    ZEDEUtility::deleteItemForPathComponent(ZEDELogDBStorage::kFileName);
}

void BM_SaveLoadDelete_Store(benchmark::State& state) {
    const auto source = logs();
    for (auto _ : state) {
        state.PauseTiming();
        removeStoreFile();
        state.ResumeTiming();
        // The store is built inside the timed region, so opening and creating its file count
        // toward the run.
        ZEDELogDBStorage store;
        for (const auto& log : source) {
            if (!store.saveLog(log, "g", 1)) {
                state.SkipWithError("a save was refused");
                return;
            }
        }
        std::size_t loaded = 0;
        // Each pass loads up to 50 logs and deletes them by the batch id the callback hands back.
        // A pass with no id deletes nothing, and the loop ends once the load reports no more.
        for (bool more = true; more;) {
            std::optional<std::string> batch;
            more = store.loadLogsWithGroupId("g", kBatch, {},
                                             [&](const ZEDELogs& logs, const std::optional<std::string>& id) {
                                                 loaded += logs.size();
                                                 batch = id;
                                             });
            if (batch) {
                store.deleteLogsWithBatchId(*batch, "g");
            }
        }
        if (loaded != source.size()) {
            state.SkipWithError("not every log came back");
        }
    }
    state.SetItemsProcessed(state.iterations() * kLogs);
}
BENCHMARK(BM_SaveLoadDelete_Store)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SaveLoadDelete_RawSQLite(benchmark::State& state) {
    std::vector<std::string> texts;
    for (const auto& log : logs()) {
        texts.push_back(platform::Base64::encode(*ZEDEUtility::archiveKeyedData(log)));
    }
    // Uses a separate file in the same folder. filesystem::remove treats an already-missing file
    // as no error.
    const auto path = ZEDEUtility::zedEzedidDirectoryURL() / "Raw.sqlite";
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(path);
        state.ResumeTiming();
        sqlite3* database = bench::openRawLogStore(path.string());
        // Caps the database at 2 560 pages. Writes that would grow it further fail.
        bench::exec(database, "PRAGMA max_page_count = 2560");
        bench::insertLogTexts(database, texts, "g", kBatch);
        sqlite3_stmt* select = nullptr;
        // Takes the 50 highest-priority rows of the group, oldest id first within a priority, so
        // each pass after a delete sees the next 50.
        bench::check(sqlite3_prepare_v2(
                         database,
                         "SELECT * FROM \"logs\" WHERE \"groupId\" = ? ORDER BY \"priority\" DESC, \"id\" "
                         "ASC LIMIT 50",
                         -1, &select, nullptr),
                     database);
        // Builds a DELETE with 50 id placeholders. If a pass returned fewer rows, the unbound
        // placeholders stay NULL, and id IN (NULL) matches nothing.
        std::string in = "DELETE FROM \"logs\" WHERE \"id\" IN (?";
        for (std::size_t i = 1; i < kBatch; ++i) {
            in += ",?";
        }
        in += ")";
        sqlite3_stmt* remove = nullptr;
        bench::check(sqlite3_prepare_v2(database, in.c_str(), -1, &remove, nullptr), database);
        std::size_t loaded = 0;
        for (;;) {
            sqlite3_bind_text(select, 1, "g", -1, SQLITE_STATIC);
            int rows = 0;
            std::size_t bytes = 0;
            while (sqlite3_step(select) == SQLITE_ROW) {
                // Binds each row's column 0 to placeholders 1 through 50 in turn. It sums column
                // 2's byte count so the payload is read.
                sqlite3_bind_int64(remove, ++rows, sqlite3_column_int64(select, 0));
                bytes += static_cast<std::size_t>(sqlite3_column_bytes(select, 2));
            }
            // The reset lets the select be bound and stepped again on the next pass.
            sqlite3_reset(select);
            benchmark::DoNotOptimize(bytes);
            // 10 000 rows give 200 full passes. The 201st pass finds no rows and ends the loop.
            if (rows == 0) {
                break;
            }
            loaded += static_cast<std::size_t>(rows);
            bench::check(sqlite3_step(remove), database);
            sqlite3_reset(remove);
            // Clearing sets every placeholder back to NULL, so ids from this pass cannot carry
            // over into a shorter next one.
            sqlite3_clear_bindings(remove);
        }
        sqlite3_finalize(select);
        sqlite3_finalize(remove);
        sqlite3_close(database);
        if (loaded != texts.size()) {
            state.SkipWithError("not every row came back");
        }
    }
    state.SetItemsProcessed(state.iterations() * kLogs);
}
BENCHMARK(BM_SaveLoadDelete_RawSQLite)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    return zedezedid::bench::runBenchmarksInPrivateFolders(argc, argv);
}
