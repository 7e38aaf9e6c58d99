// The Crashes service's share of a launch after a crash, on the main thread:
// the service is made (its 60 crash-time buffer slots get their files),
// started on a configured client, enabled, and takes over a pending report of
// 200 KB written by the crash reporter (read, decoded, summarised, stored).
// The first processing pass, a second later on another thread, is not part
// of it. The crash reporter is enabled once per process, so only the first
// launch of the program pays for installing its handlers: "FirstLaunch" is
// that one launch, "LaterLaunch" the mean of the others. Goal: 20 ms.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/UserDefaults.h"
#include "RUDERizorReporter/RUDERizorReporter.h"
#include "ZedEzedid/Internals/Channel/ZEDEChannelGroupDefault.h"
#include "ZedEzedid/Internals/Util/ZEDEUtility.h"
#include "ZedEzedid/ZEDEZedEzedid.h"
#include "ZedEzedidCrashes/Internals/Util/ZEDECrashesUtil.h"
#include "ZedEzedidCrashes/ZEDECrashes.h"

namespace {

using namespace zedezedid;
namespace fs = std::filesystem;

constexpr std::size_t kReportSize = 200 * 1024;

// A real report of this process, padded with custom data to 200 KB.
std::vector<std::uint8_t> pendingReport(ruderizor::RUDERizorReporter& reporter) {
    const auto plain = reporter.generateLiveReport(nullptr).value_or(std::vector<std::uint8_t>());
    if (plain.size() < kReportSize) {
        reporter.setCustomData(std::vector<std::uint8_t>(kReportSize - plain.size(), 'x'));
    }
    return reporter.generateLiveReport(nullptr).value_or(std::vector<std::uint8_t>());
}

class Launches {
public:
    Launches() {
        platform::Dispatch::bindMainThread();
        // Delayed work (the first pass) never comes due.
        platform::Dispatch::setClock(std::make_shared<platform::ManualClock>());
        reporter_.populateCrashReportDirectory(nullptr);
        report_ = pendingReport(reporter_);
    }

    std::size_t reportSize() const { return report_.size(); }

    // The state a launch after a crash finds: a configured client, the
    // reporter's pending report, no stored reports.
    void prepare() {
        ZEDECrashes::resetSharedInstance();
        ZEDEZedEzedid::resetSharedInstance();
        ZEDEUtility::deleteItemForPathComponent("crashes");
        ZEDECrashesUtil::resetDirectory();
        std::ofstream(reporter_.crashReportPath(), std::ios::binary)
            .write(reinterpret_cast<const char*>(report_.data()),
                   static_cast<std::streamsize>(report_.size()));
        ZEDEZedEzedid::start("bench-secret", ZEDEServiceList{std::vector<const ZEDEServiceCommon*>{}});
    }

    void launchCrashes() { ZEDEZedEzedid::startService(ZEDECrashes::serviceClass()); }

    void settle() {
        if (const auto group = ZEDEZedEzedid::sharedInstance()->channelGroup()) {
            group->logsDispatchQueue()->sync([] {});
        }
    }

private:
    ruderizor::RUDERizorReporter reporter_{ruderizor::RUDERizorReporterConfig()};
    std::vector<std::uint8_t> report_;
};

Launches& launches() {
    static Launches* shared = new Launches();
    return *shared;
}

void measureLaunch(benchmark::State& state) {
    Launches& run = launches();
    for (auto _ : state) {
        state.PauseTiming();
        run.prepare();
        state.ResumeTiming();
        run.launchCrashes();
        state.PauseTiming();
        if (!ZEDECrashes::hasCrashedInLastSession() || !ZEDECrashes::lastSessionCrashReport()) {
            state.SkipWithError("the pending report was not taken over");
        }
        run.settle();
        state.ResumeTiming();
    }
    state.counters["reportBytes"] = static_cast<double>(run.reportSize());
}

void FirstLaunch(benchmark::State& state) {
    measureLaunch(state);
}
BENCHMARK(FirstLaunch)->Iterations(1)->Unit(benchmark::kMillisecond);

void LaterLaunch(benchmark::State& state) {
    measureLaunch(state);
}
BENCHMARK(LaterLaunch)->Iterations(30)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Its own user folders, so the benchmark touches no real settings or reports.
    std::string home = (fs::temp_directory_path() / "zedezedid-crashes-bench.XXXXXX").string();
    if (mkdtemp(home.data()) == nullptr) {
        return 1;
    }
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code error;
    fs::remove_all(home, error);
    return 0;
}
