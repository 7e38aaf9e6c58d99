#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/Foundation/Base64.h"
#include "Platform/Foundation/UserDefaults.h"
#include "ZedEzedid/Internals/Util/ZEDETypes.h"
#include "tests/RUDERizorReporter/Support/CrashEnvironment.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using zedezedid::ZEDEJson;

// One user's home for a series of launches of the child program, which is
// run from the home's own "bin" folder, as a program the user installed.
class ChildHome {
public:
    struct Run {
        support::ChildEnd end;
        std::string output;
    };

    ChildHome() {
        fs::create_directories(program_.parent_path());
        std::error_code error;
        fs::create_hard_link(ZEDEZEDID_CRASHES_CHILD, program_, error);
        if (error) {
            fs::copy_file(ZEDEZEDID_CRASHES_CHILD, program_);
        }
    }

    // Where every later run sends its logs; none by default.
    void setIngestionUrl(const std::string& url) { ingestionUrl_ = url; }

    // Stores `value` under `key` in the settings file that every later run
    // reads, as a user editing that file would.
    void setSetting(const std::string& key, bool value) const {
        platform::UserDefaults settings(home_ / ".config/org.scrivloom.Scrivloom/Defaults.plist");
        settings.setBool(value, key);
        settings.flush();
    }

    // Runs the child in `mode` with `secret` ("-" for none) and waits for it.
    Run run(const std::string& mode, const std::string& secret = "app-secret") const {
        return start(mode, secret, false);
    }

    // The same under a tracer, as a debugger would run it: the test passes
    // every signal on unchanged. Nothing when the system refuses tracing.
    std::optional<Run> runTraced(const std::string& mode) const {
        const Run run = start(mode, "app-secret", true);
        if (run.end.way == support::ChildEnd::Way::TracingRefused) {
            return std::nullopt;
        }
        return run;
    }

private:
    Run start(const std::string& mode, const std::string& secret, bool traced) const {
        const fs::path out = home_ / ("out-" + mode + ".txt");
        support::ProgramStart start{.program = program_.string(),
                                    .arguments = {mode, secret},
                                    .environment = {{"HOME", home_.path().string()},
                                                    {"XDG_CONFIG_HOME", (home_ / ".config").string()},
                                                    {"XDG_DATA_HOME", (home_ / ".local/share").string()},
                                                    {"XDG_CACHE_HOME", (home_ / ".cache").string()},
                                                    {"DBUS_SESSION_BUS_ADDRESS", std::nullopt}},
                                    .standardOutput = support::Output::toFile(out),
                                    .standardError = support::Output::discarded(),
                                    .coreFiles = false,
                                    .traced = traced};
        if (!ingestionUrl_.empty()) {
            start.arguments.push_back(ingestionUrl_);
        }
        Run result{support::startProgram(start).wait(), {}};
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

    // Every file of the crash-time buffer with something in it.
    std::vector<fs::path> filledBufferFiles() const {
        std::vector<fs::path> files;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(clientFolder() / "crasheslogbuffer", error)) {
            if (entry.is_regular_file() && entry.file_size() > 0) {
                files.push_back(entry.path());
            }
        }
        return files;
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
    const fs::path program_ = home_ / "bin" / "zedezedid_crashes_child";
    std::string ingestionUrl_;
};

bool diedOf(const ChildHome::Run& run, int signal) {
    return run.end.endedBy(signal);
}

bool exitedCleanly(const ChildHome::Run& run) {
    return run.end.exitedWith(0);
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The text after "<key>=" on the line that starts with it; empty without one.
std::string valueOf(const std::string& output, const std::string& key) {
    for (const std::string& line : linesOf(output)) {
        if (line.rfind(key + "=", 0) == 0) {
            return line.substr(key.size() + 1);
        }
    }
    return "";
}

// Every log the server received on its logs endpoint, in order.
std::vector<ZEDEJson> receivedLogs(const support::LocalHttpServer& server) {
    std::vector<ZEDEJson> logs;
    for (const auto& request : server.requests()) {
        const auto batch = ZEDEJson::parse(request.decodedBody(), nullptr, false);
        if (request.path == "/logs" && !batch.is_discarded() && batch.contains("logs")) {
            logs.insert(logs.end(), batch["logs"].begin(), batch["logs"].end());
        }
    }
    return logs;
}

// Whether a frame of the error's crashed thread lies within the 64 bytes
// from `function`.
bool crashedIn(const ZEDEJson& error, std::uint64_t function) {
    for (const auto& thread : error.value("threads", ZEDEJson::array())) {
        if (thread.value("id", -1) != error.value("errorThreadId", -2)) {
            continue;
        }
        for (const auto& frame : thread.value("frames", ZEDEJson::array())) {
            const std::uint64_t address = std::stoull(frame.value("address", "0x0"), nullptr, 16);
            if (address >= function && address < function + 64) {
                return true;
            }
        }
    }
    return false;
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
    ASSERT_TRUE(diedOf(crash, SIGILL)) << crash.end.describe();
    EXPECT_EQ(home.pendingReports().size(), 1u);

    const auto next = home.run("process");
    ASSERT_TRUE(exitedCleanly(next)) << next.end.describe();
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
        ASSERT_TRUE(diedOf(run, SIGILL)) << run.end.describe();
        EXPECT_EQ(fresh.pendingReports().size(), c.reports);
    }
}

TEST_F(ZEDECrashesChildTest, AServiceDisabledAtLaunchCapturesNothing) {
    ASSERT_TRUE(exitedCleanly(home.run("disable")));
    EXPECT_EQ(home.run("start").output, "reporter=0\n");

    const auto crash = home.run("trap");

    ASSERT_TRUE(diedOf(crash, SIGILL)) << crash.end.describe();
    EXPECT_THAT(home.pendingReports(), IsEmpty());
}

TEST_F(ZEDECrashesChildTest, EnablingAfterADisabledRunFindsNothingThatRunCaught) {
    struct Case {
        const char* name;
        // A flag the user set to false in the settings file before the run.
        const char* offSetting;
        const char* crashMode;
        const char* switchOnMode;
    };
    // Off either way, the reporter stays installed (a client that is off in
    // the settings switches its services off only after they started), but
    // it records nothing.
    const Case cases[] = {
        {"the service switched off in its run", nullptr, "disable-crash", "enable-process"},
        {"the client off in the settings", "ZSZedEzedidZedEzedidIsEnabled", "trap", "enable-client-process"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChildHome fresh;
        if (c.offSetting) {
            fresh.setSetting(c.offSetting, false);
        }
        const auto crash = fresh.run(c.crashMode);
        ASSERT_TRUE(diedOf(crash, SIGILL)) << crash.end.describe();
        EXPECT_THAT(fresh.pendingReports(), IsEmpty());

        const auto next = fresh.run(c.switchOnMode);

        ASSERT_TRUE(exitedCleanly(next)) << next.end.describe();
        EXPECT_EQ(next.output, "crashed=0 report=0\n");
        EXPECT_THAT(fresh.pendingReports(), IsEmpty());
        EXPECT_THAT(fresh.rows(), IsEmpty());
    }
}

TEST_F(ZEDECrashesChildTest, ATracedRunCapturesNothingButStillSendsStoredReports) {
    ASSERT_TRUE(diedOf(home.run("crash"), SIGILL));

    const auto traced = home.runTraced("process");
    if (!traced) {
        GTEST_SKIP() << "this system does not let a test trace its child";
    }
    ASSERT_TRUE(exitedCleanly(*traced)) << traced->end.describe();
    EXPECT_EQ(traced->output, "crashed=1 report=1\n");
    EXPECT_EQ(home.rows().size(), 1u);

    const auto tracedCrash = home.runTraced("trap");
    ASSERT_TRUE(tracedCrash.has_value());
    EXPECT_TRUE(diedOf(*tracedCrash, SIGILL)) << tracedCrash->end.describe();
    EXPECT_THAT(home.pendingReports(), IsEmpty());
}

// The frame addresses of the exception on the error's crashed thread.
std::vector<std::uint64_t> exceptionFrames(const ZEDEJson& error) {
    std::vector<std::uint64_t> addresses;
    for (const auto& thread : error.value("threads", ZEDEJson::array())) {
        if (thread.value("id", -1) == error.value("errorThreadId", -2) && thread.contains("exception")) {
            for (const auto& frame : thread["exception"].value("frames", ZEDEJson::array())) {
                addresses.push_back(std::stoull(frame.value("address", "0x0"), nullptr, 16));
            }
        }
    }
    return addresses;
}

std::uint64_t addressIn(const std::string& output, const std::string& key) {
    const std::string text = valueOf(output, key);
    return text.empty() ? 0 : std::stoull(text, nullptr, 16);
}

// A C++ exception nothing catches ends the run by SIGABRT; the next start
// reports it with its type, its text and the stack of its own throw, not
// that of a later one.
TEST_F(ZEDECrashesChildTest, AnUncaughtExceptionIsReportedWithItsTypeTextAndTheStackOfItsThrow) {
    struct Case {
        const char* mode;
        const char* type;
        const char* reason;
        const char* site;       // a return address the exception's frames hold
        const char* laterSite;  // one they must not hold, or nothing
    };
    const Case cases[] = {
        {"throw", "std::runtime_error", "x", "thrown-from", nullptr},
        {"throw-int", "int", "", "thrown-from", nullptr},
        {"rethrow", "std::runtime_error", "older", "rethrown-from", "later-from"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ChildHome fresh;
        support::LocalHttpServer server;
        server.setHandler("/logs", support::LocalHttpServer::Reply{200, {}, "{}"});
        fresh.setIngestionUrl(server.url(""));

        const auto crash = fresh.run(c.mode);
        ASSERT_TRUE(diedOf(crash, SIGABRT)) << crash.end.describe() << crash.output;
        const auto next = fresh.run("send");
        ASSERT_TRUE(exitedCleanly(next)) << next.end.describe() << next.output;

        std::vector<ZEDEJson> errors;
        for (const auto& log : receivedLogs(server)) {
            if (log.value("type", "") == "appleError") {
                errors.push_back(log);
            }
        }
        ASSERT_EQ(errors.size(), 1u);
        const ZEDEJson& error = errors[0];
        EXPECT_EQ(error.value("osExceptionType", ""), "SIGABRT");
        EXPECT_EQ(error.value("exceptionType", ""), c.type);
        EXPECT_EQ(error.value("exceptionReason", ""), c.reason);
        const auto frames = exceptionFrames(error);
        const std::uint64_t site = addressIn(crash.output, c.site);
        ASSERT_NE(site, 0u) << crash.output;
        EXPECT_THAT(frames, Contains(site));
        if (c.laterSite != nullptr) {
            const std::uint64_t laterSite = addressIn(crash.output, c.laterSite);
            ASSERT_NE(laterSite, 0u) << crash.output;
            EXPECT_THAT(frames, Not(Contains(laterSite)));
        }
    }
}

// An event tracked through a transmission target is kept at the crash only
// in the Common Schema form its target sends: the next start stores it once.
TEST_F(ZEDECrashesChildTest, ATargetEventBeforeACrashIsStoredOnceForItsTargetAtTheNextStart) {
    const auto crash = home.run("segv-target");
    ASSERT_TRUE(diedOf(crash, SIGSEGV)) << crash.end.describe() << crash.output;
    ASSERT_THAT(home.filledBufferFiles(), Not(IsEmpty())) << "the event was kept at the crash";

    const auto next = home.run("store");

    ASSERT_TRUE(exitedCleanly(next)) << next.end.describe() << next.output;
    const auto rows = home.rows("CrashesBuffer/one");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_THAT(rows[0].log, HasSubstr("\"targeted\""));
    EXPECT_THAT(rows[0].log, HasSubstr("\"o:crashtarget\""));
    EXPECT_THAT(home.filledBufferFiles(), IsEmpty());
}

// A crash log that found no server to take it stays in the store; the next
// start with a server sends it without waiting for another crash.
TEST_F(ZEDECrashesChildTest, ACrashLogLeftInTheStoreGoesAtTheNextStartWithAServer) {
    ASSERT_TRUE(diedOf(home.run("crash"), SIGILL));
    ASSERT_TRUE(exitedCleanly(home.run("process")));
    ASSERT_EQ(home.rows().size(), 1u);

    support::LocalHttpServer server;
    server.setHandler("/logs", support::LocalHttpServer::Reply{200, {}, "{}"});
    home.setIngestionUrl(server.url(""));
    const auto next = home.run("send");

    ASSERT_TRUE(exitedCleanly(next)) << next.end.describe() << next.output;
    const auto lines = linesOf(next.output);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "sending Crashes appleError"), 1) << next.output;
    const auto logs = receivedLogs(server);
    EXPECT_EQ(std::count_if(logs.begin(), logs.end(),
                            [](const ZEDEJson& log) { return log.value("type", "") == "appleError"; }),
              1);
    EXPECT_THAT(home.rows(), IsEmpty());
}

// Two launches of a program installed under the user's home, over the real
// log store and HTTP client: the first crashes with three events still on
// their way to the store, the second sends the crash and the events to a
// loopback ingestion server.
TEST_F(ZEDECrashesChildTest, ASegmentationFaultAndTheEventsBeforeItReachTheServerAtTheNextStart) {
    support::LocalHttpServer server;
    server.setHandler("/logs", support::LocalHttpServer::Reply{200, {}, "{}"});
    home.setIngestionUrl(server.url(""));

    const auto crash = home.run("segv");
    ASSERT_TRUE(diedOf(crash, SIGSEGV)) << crash.end.describe() << crash.output;
    const std::string session = valueOf(crash.output, "session");
    ASSERT_FALSE(session.empty()) << crash.output;
    const std::uint64_t fault = std::stoull(valueOf(crash.output, "fault"), nullptr, 16);
    ASSERT_THAT(home.filledBufferFiles(), Not(IsEmpty())) << "the events were kept at the crash";

    const auto next = home.run("send");
    ASSERT_TRUE(exitedCleanly(next)) << next.end.describe() << next.output;

    const auto lines = linesOf(next.output);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "prepared Crashes appleError flags=2"), 1)
        << next.output;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "sending Crashes appleError"), 1) << next.output;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "sending CrashesBuffer event"), 3) << next.output;

    std::vector<ZEDEJson> errors;
    std::vector<std::string> events;
    for (const auto& log : receivedLogs(server)) {
        if (log.value("type", "") == "appleError") {
            errors.push_back(log);
        } else if (log.value("type", "") == "event") {
            events.push_back(log.value("name", ""));
            EXPECT_EQ(log.value("sid", ""), session) << "an event keeps the session it was tracked in";
        }
    }
    ASSERT_EQ(errors.size(), 1u);
    const ZEDEJson& error = errors[0];
    EXPECT_EQ(error.value("sid", ""), session);
    EXPECT_EQ(error.value("userId", ""), "reader-of-crashes");
    EXPECT_EQ(error.value("fatal", false), true);
    EXPECT_EQ(error.value("osExceptionType", ""), "SIGSEGV");
    EXPECT_EQ(error.value("osExceptionCode", ""), "SEGV_MAPERR");
    EXPECT_EQ(error.value("applicationPath", ""), "/home/USER/bin/zedezedid_crashes_child");
    EXPECT_TRUE(crashedIn(error, fault)) << "the crashed thread's frames";
    EXPECT_FALSE(error.value("binaries", ZEDEJson::array()).empty());
    for (const auto& binary : error.value("binaries", ZEDEJson::array())) {
        EXPECT_EQ(binary.value("id", "").size(), 40u) << binary.dump() << " has its build id";
    }
    std::sort(events.begin(), events.end());
    EXPECT_THAT(events, ElementsAre("first", "second", "third"));

    EXPECT_THAT(home.storedReports(), IsEmpty());
    EXPECT_THAT(home.pendingReports(), IsEmpty());
    EXPECT_THAT(home.filledBufferFiles(), IsEmpty());
}

}  // namespace
