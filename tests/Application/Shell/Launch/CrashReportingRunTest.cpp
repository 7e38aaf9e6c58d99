#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Application/Shell/AppDelegate.h"
#include "Application/Shell/MainWindow.h"
#include "Application/Shell/TelemetryStart.h"
#include "Platform/AppKit/Bundle.h"
#include "Platform/AppKit/SoundPlayer.h"
#include "Platform/Foundation/Keychain.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/UserDefaults.h"
#include "ZedEzedid/Internals/Channel/ZEDEChannelGroupDefault.h"
#include "ZedEzedid/Internals/Context/Session/ZEDESessionContext.h"
#include "ZedEzedid/Internals/Storage/ZEDEStorage.h"
#include "ZedEzedid/ZEDEZedEzedid.h"
#include "ZedEzedidAnalytics/ZEDEAnalytics.h"
#include "tests/Application/Shell/Launch/Thrower.h"
#include "tests/Application/Shell/RunningApplication.h"
#include "tests/Application/Shell/TelemetryLaunchFixture.h"
#include "tests/RUDERizorReporter/Support/CrashEnvironment.h"
#include "tests/support/FreshProcess.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/TempDir.h"

namespace {

// The stored name, which users' settings files already hold.
constexpr const char* kTelemetryIngestionURLSetting = "telemetryIngestionURL";

namespace fs = std::filesystem;
using zedezedid::ZEDEZedEzedid;

constexpr char kUserId[] = "reader-of-crashes";

// Where a crashing run leaves its session id for the test to compare.
fs::path crashedRunSessionFile() {
    return fs::path(std::getenv("HOME")) / "crashed-run-session";
}

fs::path telemetryFolder() {
    return fs::path(platform::FileManager::applicationSupportDirectory()) / "org.scrivloom.ZedEzedid";
}

bool hasFiles(const fs::path& folder) {
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
        if (entry.is_regular_file() && entry.file_size() > 0) {
            return true;
        }
    }
    return false;
}

// Every crash report the capture library holds for the next start.
std::vector<fs::path> pendingReports() {
    std::vector<fs::path> reports;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(std::getenv("XDG_CACHE_HOME"), error)) {
        if (entry.path().filename() == "live_report.rzcrash") {
            reports.push_back(entry.path());
        }
    }
    return reports;
}

// Where writeThroughNull writes; volatile, so the compiler cannot see it is null.
int* volatile nowhere = nullptr;

// Ends the process by writing through a null pointer.
[[gnu::noinline]] void writeThroughNull() {
    *nowhere = 1;
}

// Whether a frame of the error's crashed thread lies in writeThroughNull,
// at `start` in the process that crashed.
bool crashedInWriteThroughNull(const nlohmann::json& error, std::uint64_t start) {
    for (const auto& thread : error.value("threads", nlohmann::json::array())) {
        if (thread.value("id", -1) != error.value("errorThreadId", -2)) {
            continue;
        }
        for (const auto& frame : thread.value("frames", nlohmann::json::array())) {
            const std::uint64_t address = std::stoull(frame.value("address", "0x0"), nullptr, 16);
            if (address >= start && address < start + 64) {
                return true;
            }
        }
    }
    return false;
}

class CrashReportingRun : public shelltest::TelemetryLaunchFixture {
protected:
    void SetUp() override {
        if (ruderizor::testing_support::underSanitizer() || ruderizor::testing_support::underTracer()) {
            GTEST_SKIP() << "crashing runs need the real signals";
        }
        TelemetryLaunchFixture::SetUp();
        // The application's fresh processes send to this process's server,
        // which the settings file names; a server of their own stays unused.
        if (!support::playsAPart()) {
            server.setHandler("/logs", support::LocalHttpServer::Reply{200, {}, "{}"});
            platform::UserDefaults::standard().setString(server.url(""), kTelemetryIngestionURLSetting);
        }
    }

    // A part of the test that runs the application in a fresh process, in
    // this test's folders; `drive` runs once its window is shown. It first
    // tells where writeThroughNull lies in it (a std::uint64_t), since it
    // lies elsewhere in memory than this process.
    static support::FreshProcess application(const std::function<void()>& drive) {
        return support::FreshProcess([drive](const support::PartInput& input) {
            const auto crashSite = reinterpret_cast<std::uint64_t>(&writeThroughNull);
            input.tell(std::string_view(reinterpret_cast<const char*>(&crashSite), sizeof crashSite));
            const int status = shelltest::startOffscreen(
                [&drive](scrivloom::AppDelegate&, scrivloom::MainWindow&) { QTimer::singleShot(0, drive); });
            std::fflush(nullptr);
            ::_exit(status);
        });
    }

    // A start that stays until the last run's crash was sent (the crashes
    // folder is empty and nothing is left in the log store), then quits.
    static support::FreshProcess applicationUntilSent() {
        return application([] {
            auto* poll = new QTimer(qApp);
            const auto started = std::chrono::steady_clock::now();
            QObject::connect(poll, &QTimer::timeout, [started] {
                bool sent = false;
                if (const auto group = ZEDEZedEzedid::sharedInstance()->channelGroup()) {
                    group->logsDispatchQueue()->sync([&] { sent = group->storage()->countLogs() == 0; });
                }
                sent = sent && !hasFiles(telemetryFolder() / "crashes");
                if (sent || std::chrono::steady_clock::now() - started > std::chrono::seconds(30)) {
                    QApplication::quit();
                }
            });
            poll->start(50);
        });
    }

    // Every log the server received, parsed.
    std::vector<nlohmann::json> receivedLogs() const {
        std::vector<nlohmann::json> logs;
        for (const auto& request : server.requests()) {
            const auto batch = nlohmann::json::parse(request.decodedBody(), nullptr, false);
            if (!batch.is_discarded() && batch.contains("logs")) {
                logs.insert(logs.end(), batch["logs"].begin(), batch["logs"].end());
            }
        }
        return logs;
    }

    std::vector<nlohmann::json> receivedErrors() const {
        std::vector<nlohmann::json> errors;
        for (const auto& log : receivedLogs()) {
            if (log.value("type", "") == "appleError") {
                errors.push_back(log);
            }
        }
        return errors;
    }

    support::LocalHttpServer server;
};

TEST_F(CrashReportingRun, ACrashOfTheApplicationIsSentByItsNextStart) {
    const support::FreshProcess crashing = application([] { writeThroughNull(); });
    const support::FreshProcess sending = applicationUntilSent();
    storeSecret();
    support::ChildProcess crash = crashing.start();
    std::uint64_t crashSite = 0;
    ASSERT_TRUE(crash.read(&crashSite, sizeof crashSite)) << crash.wait().describe();
    const support::ChildEnd crashed = crash.wait();
    ASSERT_TRUE(crashed.endedBy(SIGSEGV)) << crashed.describe();
    EXPECT_EQ(pendingReports().size(), 1u);

    const support::ChildEnd next = sending.run();
    EXPECT_TRUE(next.exitedWith(0)) << next.describe();

    const auto errors = receivedErrors();
    ASSERT_EQ(errors.size(), 1u);
    const nlohmann::json& error = errors[0];
    EXPECT_EQ(error.value("fatal", false), true);
    EXPECT_EQ(error.value("osExceptionType", ""), "SIGSEGV");
    EXPECT_EQ(error.value("osExceptionCode", ""), "SEGV_MAPERR");
    EXPECT_TRUE(crashedInWriteThroughNull(error, crashSite)) << "the crashed thread's frames";
    EXPECT_FALSE(error.value("binaries", nlohmann::json::array()).empty());
    for (const auto& binary : error.value("binaries", nlohmann::json::array())) {
        EXPECT_EQ(binary.value("id", "").size(), 40u) << binary.dump() << " has its build id";
    }
    EXPECT_TRUE(pendingReports().empty());
    EXPECT_FALSE(hasFiles(telemetryFolder() / "crashes"));
}

// Logs not yet stored when the process dies are kept by the crash and sent
// by the next start, beside the crash itself.
TEST_F(CrashReportingRun, LogsPendingAtTheCrashArriveWithItThroughTheNextStart) {
    const support::FreshProcess crashing = application([] {
        waitForSession();
        ZEDEZedEzedid::setUserId(std::string(kUserId));
        support::writeFile(crashedRunSessionFile(),
                           zedezedid::ZEDESessionContext::sharedInstance()->sessionId().value_or(""));
        // The store's queue never gets to the events: they are in the
        // crash-time buffer only.
        ZEDEZedEzedid::sharedInstance()->channelGroup()->logsDispatchQueue()->async([] {
            for (;;) {
                ::pause();
            }
        });
        for (const char* name : {"first", "second", "third"}) {
            zedezedid::ZEDEAnalytics::trackEvent(name);
        }
        writeThroughNull();
    });
    const support::FreshProcess sending = applicationUntilSent();
    storeSecret();
    const support::ChildEnd crashed = crashing.run();
    ASSERT_TRUE(crashed.endedBy(SIGSEGV)) << crashed.describe();
    // Started at once, within the second the crash report counts as: the
    // crash is still told as the crashed run's.
    sending.run();

    const auto errors = receivedErrors();
    ASSERT_EQ(errors.size(), 1u);
    std::vector<std::string> events;
    for (const auto& log : receivedLogs()) {
        if (log.value("type", "") == "event") {
            events.push_back(log.value("name", ""));
        }
    }
    std::sort(events.begin(), events.end());
    EXPECT_EQ(events, (std::vector<std::string>{"first", "second", "third"}));
    // The crash is told as the crashed run's: its session and its user.
    const std::string crashedRunSession = support::readFile(crashedRunSessionFile());
    EXPECT_FALSE(crashedRunSession.empty());
    EXPECT_EQ(errors[0].value("sid", ""), crashedRunSession);
    EXPECT_EQ(errors[0].value("userId", ""), kUserId);
    EXPECT_FALSE(hasFiles(telemetryFolder() / "crashes"));
    EXPECT_FALSE(hasFiles(telemetryFolder() / "crasheslogbuffer"));
}

// Runs before telemetry is switched back on, each with the flags the user
// stored in the settings file before it.
struct OffRunCase {
    struct Run {
        std::vector<std::pair<const char*, bool>> settings;
        bool crashes;
    };
    const char* name;
    std::vector<Run> runs;
};

void PrintTo(const OffRunCase& c, std::ostream* out) {
    *out << c.name;
}

class CrashReportingOffRun : public CrashReportingRun, public ::testing::WithParamInterface<OffRunCase> {};

// Nothing caught while telemetry is off may ever be sent: neither a crash of
// a run with the client off, nor a report that a launch with the Crashes
// service off finds (one the client recorded before it was switched off).
TEST_P(CrashReportingOffRun, NothingCaughtWhileTelemetryIsOffIsSentOnceItIsOnAgain) {
    const support::FreshProcess crashing = application([] { writeThroughNull(); });
    const support::FreshProcess quitting = application([] { QApplication::quit(); });
    const support::FreshProcess sending = applicationUntilSent();
    storeSecret();
    auto& settings = platform::UserDefaults::standard();
    for (const auto& run : GetParam().runs) {
        for (const auto& [key, value] : run.settings) {
            settings.setBool(value, key);
        }
        if (run.crashes) {
            const support::ChildEnd crashed = crashing.run();
            ASSERT_TRUE(crashed.endedBy(SIGSEGV)) << crashed.describe();
        } else {
            const support::ChildEnd quit = quitting.run();
            ASSERT_TRUE(quit.exitedWith(0)) << quit.describe();
        }
    }

    for (const char* key :
         {"ZSZedEzedidZedEzedidIsEnabled", "ZSZedEzedidAnalyticsIsEnabled", "ZSZedEzedidCrashesIsEnabled"}) {
        settings.setBool(true, key);
    }
    const auto requestsBefore = server.requestCount();
    const support::ChildEnd on = sending.run();
    EXPECT_TRUE(on.exitedWith(0)) << on.describe();

    EXPECT_GT(server.requestCount(), requestsBefore) << "the run with telemetry on sent its own logs";
    EXPECT_TRUE(receivedErrors().empty());
    EXPECT_TRUE(pendingReports().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Runs, CrashReportingOffRun,
    ::testing::Values(
        OffRunCase{"CrashWithTheClientOff", {{{{"ZSZedEzedidZedEzedidIsEnabled", false}}, true}}},
        OffRunCase{
            "ReportFoundByALaunchWithTheServiceOff",
            {{{}, true},
             {{{"ZSZedEzedidZedEzedidIsEnabled", false}, {"ZSZedEzedidCrashesIsEnabled", false}}, false}}}),
    [](const ::testing::TestParamInfo<OffRunCase>& info) { return std::string(info.param.name); });

TEST_F(CrashReportingRun, WithoutASecretACrashLeavesNoReport) {
    const support::ChildEnd crashed = application([] { writeThroughNull(); }).run();
    ASSERT_TRUE(crashed.endedBy(SIGSEGV)) << crashed.describe();
    EXPECT_TRUE(pendingReports().empty());
    EXPECT_FALSE(fs::exists(telemetryFolder()));
    EXPECT_EQ(server.requestCount(), 0u);
}

// An exception thrown by an event handler: with "NSApplicationCrashOnExceptions"
// on it ends the run and is reported by the next start with its type and
// message; off, it is logged and the application goes on.
TEST_F(CrashReportingRun, CrashOnExceptionsDecidesWhetherAnEscapedExceptionEndsTheRun) {
    const support::FreshProcess throwing = application([] {
        auto* thrower = new shelltest::Thrower([] { throw std::runtime_error("disk quota reached"); });
        QCoreApplication::postEvent(thrower, new QEvent(QEvent::User));
        QTimer::singleShot(0, [] { QApplication::quit(); });
    });
    const support::FreshProcess sending = applicationUntilSent();
    storeSecret();

    const support::ChildEnd off = throwing.run();
    EXPECT_TRUE(off.exitedWith(0)) << off.describe();
    EXPECT_TRUE(pendingReports().empty());

    platform::UserDefaults::standard().setBool(true, "NSApplicationCrashOnExceptions");
    const support::ChildEnd on = throwing.run();
    EXPECT_TRUE(on.endedBy(SIGABRT)) << on.describe();
    ASSERT_EQ(pendingReports().size(), 1u);

    platform::UserDefaults::standard().setBool(false, "NSApplicationCrashOnExceptions");
    sending.run();
    const auto errors = receivedErrors();
    ASSERT_EQ(errors.size(), 1u);
    const std::string text = errors[0].dump();
    EXPECT_NE(text.find("std::runtime_error"), std::string::npos) << text.substr(0, 2000);
    EXPECT_NE(text.find("disk quota reached"), std::string::npos);
}

}  // namespace
