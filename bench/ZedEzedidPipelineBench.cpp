// Logs through the whole telemetry pipeline beside raw SQLite inserts of the
// same rows: 10 000 logs until stored.
//  - Pipeline: the channel group as the application sets it up (Dev
//    Ozederiro delegate registered, app secret set, no endpoint, so nothing
//    is sent), one unit of the default configuration; each log is checked
//    and prepared on the calling thread, then archived and saved on the log
//    queue, where saves queued together share a commit. Timed until the
//    queue has stored all.
//  - The store alone: the same logs saved one by one as the unit saves them,
//    each joining the pending commit (at most 50 logs to one).
//  - Raw SQLite: the same file as the store makes it (its schema, index and
//    stored settings, then the connection settings the store uses), the same
//    archived texts made beforehand, one prepared statement, one transaction
//    per 50 rows.
// Each writes to a fresh file under a temporary data folder (XDG_DATA_HOME);
// rates are per second of real time, as the pipeline works on its own thread.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/Base64.h"
#include "ZedEzedid/Internals/Channel/ZEDEChannelGroupDefault.h"
#include "ZedEzedid/Internals/Channel/ZEDEChannelUnitProtocol.h"
#include "ZedEzedid/Internals/Channel/ZEDEDevOzederiroChannelDelegate.h"
#include "ZedEzedid/Internals/Storage/ZEDELogDBStorage.h"
#include "ZedEzedid/Internals/Util/ZEDELogger.h"
#include "ZedEzedid/Internals/Util/ZEDEUtility.h"
#include "bench/PrivateFoldersMain.h"
#include "bench/RawLogInserts.h"
#include "bench/ZedEzedidBenchLogs.h"

namespace {

using namespace zedezedid;

constexpr int kLogs = 10000;
constexpr std::size_t kBatch = 50;
constexpr char kInstallId[] = "6F1C3A2E-52B7-4C2B-9D0E-0A1B2C3D4E5F";

void removeStoreFile() {
    ZEDEUtility::deleteItemForPathComponent(ZEDELogDBStorage::kFileName);
}

void BM_EnqueueUntilStored_Pipeline(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        removeStoreFile();
        auto source = bench::startLogs(kLogs);
        auto group = ZEDEChannelGroupDefault::create(nullptr, kInstallId, std::nullopt);
        group->setAppSecret(std::string(kInstallId));
        const auto devOzederiro =
            std::make_shared<ZEDEDevOzederiroChannelDelegate>(nullptr, kInstallId, std::nullopt);
        group->addDelegate(devOzederiro);
        const auto unit = group->addChannelUnitWithConfiguration(ZEDEChannelUnitConfiguration("Analytics"));
        group->logsDispatchQueue()->sync([] {});
        state.ResumeTiming();

        for (const auto& log : source) {
            unit->enqueueItem(log, 1);
        }
        group->logsDispatchQueue()->sync([] {});

        state.PauseTiming();
        std::uint64_t stored = 0;
        group->logsDispatchQueue()->sync([&] { stored = group->storage()->countLogs(); });
        if (stored != static_cast<std::uint64_t>(kLogs)) {
            state.SkipWithError("not every log was stored");
            return;
        }
        group.reset();
        // The caller's logs outlive the stores; letting them go is not storing.
        source.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kLogs);
}
BENCHMARK(BM_EnqueueUntilStored_Pipeline)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The store alone, one save per log as the unit calls it: what the pipeline
// adds on top of it is the difference.
void BM_SaveEach_Store(benchmark::State& state) {
    const auto source = bench::startLogs(kLogs);
    for (auto _ : state) {
        state.PauseTiming();
        removeStoreFile();
        auto store = std::make_unique<ZEDELogDBStorage>();
        state.ResumeTiming();
        bool refused = false;
        for (const auto& log : source) {
            store->saveLog(log, "Analytics", 1, [&refused](bool stored) { refused = refused || !stored; });
        }
        store->commitPendingSaves();
        if (refused) {
            state.SkipWithError("a save was refused");
            return;
        }
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kLogs);
}
BENCHMARK(BM_SaveEach_Store)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_InsertInBatchesOf50_RawSQLite(benchmark::State& state) {
    std::vector<std::string> texts;
    for (const auto& log : bench::startLogs(kLogs)) {
        texts.push_back(platform::Base64::encode(*ZEDEUtility::archiveKeyedData(log)));
    }
    const auto path = ZEDEUtility::zedEzedidDirectoryURL() / ZEDELogDBStorage::kFileName;
    for (auto _ : state) {
        state.PauseTiming();
        removeStoreFile();
        // The store makes the file: its table, index and stored settings.
        std::make_unique<ZEDELogDBStorage>().reset();
        state.ResumeTiming();
        sqlite3* database = nullptr;
        bench::check(sqlite3_open(path.c_str(), &database), database);
        // Write-ahead logging is kept in the file; these are the store's
        // per-connection settings.
        bench::applyLogStoreConnectionSettings(database);
        bench::insertLogTexts(database, texts, "Analytics", kBatch);
        sqlite3_close(database);
    }
    state.SetItemsProcessed(state.iterations() * kLogs);
}
BENCHMARK(BM_InsertInBatchesOf50_RawSQLite)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return zedezedid::bench::runBenchmarksInPrivateFolders(argc, argv);
}
