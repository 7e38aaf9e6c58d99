// Usage analytics beside raw SQLite on the same rows: 10 000 events with 20
// typed properties each, half of them through a transmission target.
//  - Analytics: the client started with the analytics service (no log URL,
//    so nothing is sent); each event tracked through the public calls, then
//    the log queue waited for until every event is stored. Validation, the
//    session stamp, archiving, Base64 and the store's commits (saves queued
//    together share one) included.
//  - Raw SQLite: the same table, index and journal settings, the archived
//    Base64 texts of equal events made beforehand, one prepared statement,
//    one transaction per 50 rows.
// Both write to a fresh file under a temporary data folder (XDG_DATA_HOME);
// the client's settings go to a temporary folder too (XDG_CONFIG_HOME).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/Base64.h"
#include "ZedEzedid/Internals/Channel/ZEDEChannelGroupDefault.h"
#include "ZedEzedid/Internals/Context/Device/ZEDEDeviceTracker.h"
#include "ZedEzedid/Internals/Context/Session/ZEDESessionContext.h"
#include "ZedEzedid/Internals/Context/UserId/ZEDEUserIdContext.h"
#include "ZedEzedid/Internals/Storage/ZEDELogDBStorage.h"
#include "ZedEzedid/Internals/Util/ZEDEInstallId.h"
#include "ZedEzedid/Internals/Util/ZEDELogger.h"
#include "ZedEzedid/Internals/Util/ZEDEUtility.h"
#include "ZedEzedid/Internals/Util/ZEDEUuid.h"
#include "ZedEzedid/ZEDEZedEzedid.h"
#include "ZedEzedidAnalytics/Internals/Model/ZEDEAnalyticsArchiveClasses.h"
#include "ZedEzedidAnalytics/Internals/Model/ZEDEEventLog.h"
#include "ZedEzedidAnalytics/ZEDEAnalytics.h"
#include "bench/PrivateFoldersMain.h"
#include "bench/RawLogInserts.h"

namespace {

using namespace zedezedid;

constexpr int kEvents = 10000;
constexpr int kProperties = 20;
constexpr std::size_t kBatch = 50;
constexpr std::int64_t kStoreLimit = 256LL * 1024 * 1024;

// 20 properties of every kind.
std::shared_ptr<ZEDEEventProperties> properties(int event) {
    auto typed = std::make_shared<ZEDEEventProperties>();
    for (int i = 0; i < kProperties; ++i) {
        const auto key = "property" + std::to_string(i);
        switch (i % 4) {
            case 0:
                typed->setString("value " + std::to_string(event), key);
                break;
            case 1:
                typed->setInt64(event * i, key);
                break;
            case 2:
                typed->setDouble(event / 7.0, key);
                break;
            default:
                typed->setBool(event % 2 == 0, key);
        }
    }
    return typed;
}

// A new launch over an empty store: every shared object of the client anew.
void freshLaunch() {
    ZEDEAnalytics::resetSharedInstance();
    ZEDEZedEzedid::resetSharedInstance();
    ZEDESessionContext::resetSharedInstance();
    ZEDEUserIdContext::resetSharedInstance();
    ZEDEDeviceTracker::resetSharedInstance();
    ZEDEInstallId::reset();
    ZEDEUtility::deleteItemForPathComponent(ZEDELogDBStorage::kFileName);
    // The default 10 MB would make room by dropping the oldest events; the
    // raw inserts keep every row, so the store may too.
    ZEDEZedEzedid::setMaxStorageSize(kStoreLimit, nullptr);
}

void BM_TrackUntilStored_Analytics(benchmark::State& state) {
    const auto all = [] {
        std::vector<std::shared_ptr<const ZEDEEventProperties>> made;
        for (int i = 0; i < kEvents; ++i) {
            made.push_back(properties(i));
        }
        return made;
    }();
    std::uint64_t stored = 0;
    for (auto _ : state) {
        state.PauseTiming();
        freshLaunch();
        ZEDEZedEzedid::start("secret", ZEDEServiceList{{ZEDEAnalytics::serviceClass()}});
        const auto target = ZEDEAnalytics::transmissionTargetForToken("bench-token");
        const auto group = ZEDEZedEzedid::sharedInstance()->channelGroup();
        group->logsDispatchQueue()->sync([] {});
        const auto before = group->storage()->countLogs();
        state.ResumeTiming();
        for (int i = 0; i < kEvents; ++i) {
            if (i % 2) {
                target->trackEvent("opened", all[i]);
            } else {
                ZEDEAnalytics::trackEventWithTypedProperties("opened", all[i]);
            }
        }
        group->logsDispatchQueue()->sync([] {});
        state.PauseTiming();
        stored = group->storage()->countLogs() - before;
        state.ResumeTiming();
    }
    if (stored != kEvents) {
        std::fprintf(stderr, "stored %llu of %d events\n", static_cast<unsigned long long>(stored), kEvents);
        state.SkipWithError("not every event was stored");
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_TrackUntilStored_Analytics)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_InsertSameRows_RawSQLite(benchmark::State& state) {
    ZEDERegisterAnalyticsArchiveClasses();
    const auto device = ZEDEDeviceTracker::sharedInstance()->device();
    std::vector<std::string> texts;
    for (int i = 0; i < kEvents; ++i) {
        auto log = std::make_shared<ZEDEEventLog>();
        log->timestamp = ZEDEUtility::now();
        log->sid = ZEDEMakeUuidString();
        log->device = device;
        log->name = "opened";
        log->eventId = ZEDEMakeUuidString();
        log->typedProperties = properties(i);
        texts.push_back(platform::Base64::encode(*ZEDEUtility::archiveKeyedData(log)));
    }
    const auto path = ZEDEUtility::zedEzedidDirectoryURL() / "Raw.sqlite";
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(path);
        state.ResumeTiming();
        sqlite3* database = bench::openRawLogStore(path.string());
        bench::insertLogTexts(database, texts, ZEDEAnalytics::kGroupId, kBatch);
        sqlite3_close(database);
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_InsertSameRows_RawSQLite)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    return zedezedid::bench::runBenchmarksInPrivateFolders(argc, argv);
}
