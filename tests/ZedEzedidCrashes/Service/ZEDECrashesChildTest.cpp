#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Base64.h"
#include "tests/RUDERizorReporter/Support/CrashEnvironment.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// One user's home for a series of launches of the child program.
class ChildHome {
public:
    struct Run {
        int status = 0;
        std::string output;
    };

    // Runs the child in `mode` with `secret` ("-" for none) and waits for it.
    Run run(const std::string& mode, const std::string& secret = "app-secret") const {
        return start(mode, secret, false);
    }

    // The same under a tracer, as a debugger would run it: the test passes
    // every signal on unchanged. Nothing when the system refuses tracing.
    std::optional<Run> runTraced(const std::string& mode) const {
        const Run run = start(mode, "app-secret", true);
        if (WIFEXITED(run.status) && WEXITSTATUS(run.status) == kTracingRefused) {
            return std::nullopt;
        }
        return run;
    }

private:
    static constexpr int kTracingRefused = 125;

    Run start(const std::string& mode, const std::string& secret, bool traced) const {
        const fs::path out = home_ / ("out-" + mode + ".txt");
        Run result;
        const pid_t child = fork();
        if (child == 0) {
            if (traced && ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
                _exit(kTracingRefused);
            }
            setenv("HOME", home_.path().c_str(), 1);
            setenv("XDG_CONFIG_HOME", (home_ / ".config").c_str(), 1);
            setenv("XDG_DATA_HOME", (home_ / ".local/share").c_str(), 1);
            setenv("XDG_CACHE_HOME", (home_ / ".cache").c_str(), 1);
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
            ruderizor::testing_support::disableCoreFiles();
            if (!freopen(out.c_str(), "w", stdout) || !freopen("/dev/null", "w", stderr)) {
                _exit(126);
            }
            execl(ZEDEZEDID_CRASHES_CHILD, ZEDEZEDID_CRASHES_CHILD, mode.c_str(), secret.c_str(), nullptr);
            _exit(127);
        }
        while (waitpid(child, &result.status, 0) == child && WIFSTOPPED(result.status)) {
            // The stop at exec is the tracer's own; every other signal goes on.
            const int signal = WSTOPSIG(result.status) == SIGTRAP ? 0 : WSTOPSIG(result.status);
            ptrace(PTRACE_CONT, child, nullptr, reinterpret_cast<void*>(static_cast<long>(signal)));
        }
        result.output = support::readFile(out);
        return result;
    }

public:
    // Every crash report the reporter holds, under the cache folder.
    std::vector<fs::path> pendingReports() const {
        std::vector<fs::path> reports;
        std::error_code error;
        for (const auto& entry : fs::recursive_directory_iterator(home_ / ".cache", error)) {
            if (entry.path().filename() == "live_report.rzcrash") {
                reports.push_back(entry.path());
            }
        }
        return reports;
    }

    fs::path clientFolder() const {
        return home_ / ".local/share/org.scrivloom.Scrivloom/org.scrivloom.ZedEzedid";
    }

    std::vector<fs::path> storedReports() const {
        std::vector<fs::path> reports;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(clientFolder() / "crashes", error)) {
            if (entry.is_regular_file()) {
                reports.push_back(entry.path());
            }
        }
        return reports;
    }

    struct Row {
        std::string groupId;
        std::int64_t priority;
        std::string log;
    };
    // The rows of `groupId` in the client's log store, each log decoded
    // from its Base64.
    std::vector<Row> rows(const std::string& groupId = "Crashes") const {
        std::vector<Row> result;
        sqlite3* database = nullptr;
        const fs::path file = clientFolder() / "Logs.sqlite";
        if (fs::exists(file) &&
            sqlite3_open_v2(file.c_str(), &database, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* statement = nullptr;
            sqlite3_prepare_v2(database,
                               "SELECT groupId, priority, log FROM logs WHERE groupId = ? ORDER BY id", -1,
                               &statement, nullptr);
            sqlite3_bind_text(statement, 1, groupId.c_str(), -1, SQLITE_TRANSIENT);
            while (statement != nullptr && sqlite3_step(statement) == SQLITE_ROW) {
                const auto decoded =
                    platform::Base64::decode(reinterpret_cast<const char*>(sqlite3_column_text(statement, 2)))
                        .value_or(std::vector<std::uint8_t>());
                result.push_back({reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)),
                                  sqlite3_column_int64(statement, 1),
                                  std::string(decoded.begin(), decoded.end())});
            }
            sqlite3_finalize(statement);
        }
        sqlite3_close(database);
        return result;
    }

private:
    support::TempDir home_;
};

bool diedOf(const ChildHome::Run& run, int signal) {
    return WIFSIGNALED(run.status) && WTERMSIG(run.status) == signal;
}

bool exitedCleanly(const ChildHome::Run& run) {
    return WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0;
}

class ZEDECrashesChildTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (ruderizor::testing_support::underSanitizer() || ruderizor::testing_support::underTracer()) {
            GTEST_SKIP() << "crash children need the real signals";
        }
    }
    ChildHome home;
};

TEST_F(ZEDECrashesChildTest, ATestCrashEndsByIllegalInstructionAndIsStoredAsACriticalRowNextLaunch) {
    const auto crash = home.run("crash");
    ASSERT_TRUE(diedOf(crash, SIGILL)) << crash.status;
    EXPECT_EQ(home.pendingReports().size(), 1u);

    const auto next = home.run("process");
    ASSERT_TRUE(exitedCleanly(next)) << next.status;
    EXPECT_EQ(next.output, "crashed=1 report=1\n");
    const auto rows = home.rows();
    ASSERT_EQ(rows.size(), 1u) << "no ingestion URL: the crash log waits in the store";
    EXPECT_EQ(rows[0].groupId, "Crashes");
    EXPECT_EQ(rows[0].priority, 2);
    EXPECT_THAT(rows[0].log, HasSubstr("\"SIGILL\""));
    EXPECT_THAT(home.storedReports(), IsEmpty());
    EXPECT_THAT(home.pendingReports(), IsEmpty());
}

TEST_F(ZEDECrashesChildTest, OnlyAClientStartedWithASecretCapturesCrashes) {
    struct Case {
        const char* secret;
        std::size_t reports;
    };
    for (const Case& c : {Case{"-", 0}, Case{"app-secret", 1}}) {
        SCOPED_TRACE(c.secret);
        ChildHome fresh;
        const auto run = fresh.run("trap", c.secret);
        ASSERT_TRUE(diedOf(run, SIGILL)) << run.status;
        EXPECT_EQ(fresh.pendingReports().size(), c.reports);
    }
}

TEST_F(ZEDECrashesChildTest, AServiceDisabledAtLaunchCapturesNothing) {
    ASSERT_TRUE(exitedCleanly(home.run("disable")));
    EXPECT_EQ(home.run("start").output, "reporter=0\n");

    const auto crash = home.run("trap");

    ASSERT_TRUE(diedOf(crash, SIGILL)) << crash.status;
    EXPECT_THAT(home.pendingReports(), IsEmpty());
}

TEST_F(ZEDECrashesChildTest, EnablingAfterADisabledRunPurgesWhatThatRunCaught) {
    // Disabling leaves the reporter installed: the crash is written all the same.
    const auto crash = home.run("disable-crash");
    ASSERT_TRUE(diedOf(crash, SIGILL)) << crash.status;
    ASSERT_EQ(home.pendingReports().size(), 1u);

    const auto next = home.run("enable-process");

    ASSERT_TRUE(exitedCleanly(next)) << next.status;
    EXPECT_EQ(next.output, "crashed=0 report=0\n");
    EXPECT_THAT(home.pendingReports(), IsEmpty());
    EXPECT_THAT(home.rows(), IsEmpty());
}

TEST_F(ZEDECrashesChildTest, ATracedRunCapturesNothingButStillSendsStoredReports) {
    ASSERT_TRUE(diedOf(home.run("crash"), SIGILL));

    const auto traced = home.runTraced("process");
    if (!traced) {
        GTEST_SKIP() << "this system does not let a test trace its child";
    }
    ASSERT_TRUE(exitedCleanly(*traced)) << traced->status;
    EXPECT_EQ(traced->output, "crashed=1 report=1\n");
    EXPECT_EQ(home.rows().size(), 1u);

    const auto tracedCrash = home.runTraced("trap");
    ASSERT_TRUE(tracedCrash.has_value());
    EXPECT_TRUE(diedOf(*tracedCrash, SIGILL)) << tracedCrash->status;
    EXPECT_THAT(home.pendingReports(), IsEmpty());
}

}  // namespace
