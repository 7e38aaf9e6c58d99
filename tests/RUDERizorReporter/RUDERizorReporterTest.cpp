/*
 * Tests the crash reporter's outward behaviour: where it keeps its files under XDG_CACHE_HOME, how
 * it loads and purges the pending report, which processors can be captured, that enabling succeeds
 * once per process, and that live reports mark the right thread as crashed. CacheHome points
 * XDG_CACHE_HOME at a temporary folder for each test, so reporter paths land somewhere fresh and
 * the old value comes back afterwards. Tests that really enable the reporter do it inside
 * death-test child processes, so installed handlers and the once-per-process state never reach the
 * test runner. Live reports are decoded back through RUDERizorReport to check what was recorded.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "Platform/Foundation/UncaughtException.h"
#include "RUDERizorReporter/AsyncTask.h"
#include "RUDERizorReporter/RUDERizorLogWriter.h"
#include "RUDERizorReporter/RUDERizorReport.h"
#include "RUDERizorReporter/RUDERizorReporter.h"
#include "RUDERizorReporter/RegisterCapture.h"
#include "tests/RUDERizorReporter/Support/CrashEnvironment.h"
#include "tests/support/TempDir.h"

namespace {

using namespace ruderizor;

// Points XDG_CACHE_HOME at a fresh folder for one test.
class CacheHome {
public:
    // folder_ is declared before saved_, so the temporary folder already exists when its path is
    // exported below.
    CacheHome() {
        const char* old = getenv("XDG_CACHE_HOME");
        if (old != nullptr)
            saved_ = old;
        // The overwrite flag 1 replaces any value already set for this process.
        setenv("XDG_CACHE_HOME", folder_.path().c_str(), 1);
    }
    // The destructor body runs before folder_ is destroyed, so the variable is restored or removed
    // while the temporary folder still exists.
    ~CacheHome() {
        // An unset variable and one set to the empty string both leave saved_ empty, so both cases
        // end up unset here.
        if (saved_.empty()) {
            unsetenv("XDG_CACHE_HOME");
        } else {
            setenv("XDG_CACHE_HOME", saved_.c_str(), 1);
        }
    }
    const std::filesystem::path& path() const { return folder_.path(); }

private:
    support::TempDir folder_;
    std::string saved_;
};

TEST(RUDERizorReporter, TheFolderIsNamedAfterTheIdentifierAndHoldsThePendingReport) {
    CacheHome cache;
    RUDERizorReporter reporter("com/x/y", "7", std::nullopt, RUDERizorReporterConfig());
    EXPECT_EQ(reporter.crashReportDirectory(),
              (cache.path() / "org.scrivloom.CrashReporter" / "com_x_y").string());
    EXPECT_EQ(reporter.crashReportPath(), reporter.crashReportDirectory() + "/live_report.rzcrash");
    ReporterError error;
    ASSERT_TRUE(reporter.populateCrashReportDirectory(&error)) << error.localizedDescription;
    // The queue folder must have exactly owner read, write and search permission (0700) and
    // nothing for group or others.
    EXPECT_EQ(std::filesystem::status(reporter.queuedCrashReportDirectory()).permissions(),
              std::filesystem::perms::owner_all);
    EXPECT_FALSE(reporter.hasPendingCrashReport());
    support::writeFile(reporter.crashReportPath(), "rzcrash\x01");
    EXPECT_TRUE(reporter.hasPendingCrashReport());
    std::optional<std::vector<uint8_t>> bytes = reporter.loadPendingCrashReportData(&error);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(bytes->size(), 8u);
    EXPECT_TRUE(reporter.purgePendingCrashReport(&error));
    EXPECT_FALSE(reporter.hasPendingCrashReport());
    // With no file left, a second purge fails, and the error is classed as an operating-system
    // error.
    EXPECT_FALSE(reporter.purgePendingCrashReport(&error));
    EXPECT_EQ(error.code, ReporterErrorCode::OperatingSystem);
}

// What another program or a damaged disk may leave in the pending report's
// place: only a regular file no larger than the writer ever makes is read; a
// pipe is refused at once instead of waiting for a writer, and a huge file is
// refused without a byte of it in memory.
TEST(RUDERizorReporter, OnlyARegularFileWithinTheReportSizeLimitIsLoadedAsThePendingReport) {
    // Each row builds one kind of object at the report path and says whether loading it must
    // succeed.
    const struct {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
        bool loaded;
    } rows[] = {
        {"a file of exactly the limit",
         [](const std::filesystem::path& path) {
             support::writeFile(path, "");
             // resize_file pads the empty file with zeros to exactly kReportSizeLimit bytes, the
             // largest size that is still accepted.
             std::filesystem::resize_file(path, kReportSizeLimit);
         },
         true},
        {"a file one byte over the limit",
         [](const std::filesystem::path& path) {
             support::writeFile(path, "");
             std::filesystem::resize_file(path, kReportSizeLimit + 1);
         },
         false},
        {"a sparse file of 6 GiB",
         [](const std::filesystem::path& path) {
             support::writeFile(path, "");
             // 6ull << 30 is 6 GiB. The file is sparse, so it uses little disk while its reported
             // size is far over the limit.
             std::filesystem::resize_file(path, 6ull << 30);
         },
         false},
        {"a named pipe nobody writes to",
         [](const std::filesystem::path& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }, false},
        {"a folder", [](const std::filesystem::path& path) { std::filesystem::create_directory(path); },
         false},
    };
    for (const auto& row : rows) {
        // A new CacheHome for each row gives each row its own empty report folder.
        CacheHome cache;
        RUDERizorReporter reporter("org.example.pending", "1", std::nullopt, RUDERizorReporterConfig());
        ASSERT_TRUE(reporter.populateCrashReportDirectory(nullptr));
        row.make(reporter.crashReportPath());
        // hasPendingCrashReport only sees that something sits at the path, even a pipe or a
        // folder. The kind and size are judged only when loading.
        EXPECT_TRUE(reporter.hasPendingCrashReport()) << row.name;

        ReporterError error;
        const auto bytes = reporter.loadPendingCrashReportData(&error);

        EXPECT_EQ(bytes.has_value(), row.loaded) << row.name;
        if (row.loaded) {
            EXPECT_EQ(bytes->size(), kReportSizeLimit) << row.name;
        } else {
            EXPECT_EQ(error.code, ReporterErrorCode::UnacceptableFile) << row.name;
            // Each refusal must name the offending path in its description.
            EXPECT_NE(error.localizedDescription.find(reporter.crashReportPath()), std::string::npos)
                << row.name << ": " << error.localizedDescription;
        }
    }
}

TEST(RUDERizorReporterCapture, OnlyX86_64ProcessorsCanBeCapturedOthersAreRefusedByName) {
    struct Case {
        const char* processor;
        bool supported;
    };
    const Case cases[] = {{"x86_64", true},   {"aarch64", false}, {"i686", false},
                          {"riscv64", false}, {"ppc64le", false}, {"unknown", false}};
    for (const Case& row : cases) {
        ReporterError error;
        // checkCaptureSupport is static and takes the processor name as text, so every name can be
        // tried without running on that processor.
        EXPECT_EQ(RUDERizorReporter::checkCaptureSupport(row.processor, &error), row.supported)
            << row.processor;
        if (row.supported) {
            EXPECT_TRUE(error.localizedDescription.empty());
        } else {
            EXPECT_EQ(error.code, ReporterErrorCode::OperatingSystem);
            EXPECT_EQ(error.posixError, ENOTSUP);
            // Every refused name gets ENOTSUP and the same sentence with that name inserted, e.g.
            // "aarch64" gives "Crashes cannot be captured on aarch64 processors: only x86_64 is
            // supported".
            EXPECT_EQ(error.localizedDescription, std::string("Crashes cannot be captured on ") +
                                                      row.processor +
                                                      " processors: only x86_64 is supported");
        }
    }
}

TEST(RUDERizorReporterCapture, TheBuildsProcessorIsTheOneThisProgramRunsOn) {
    utsname names{};
    ASSERT_EQ(uname(&names), 0);
    // The processor name built into the library must equal the machine field uname reports for the
    // running kernel.
    EXPECT_STREQ(ruderizor_build_processor(), names.machine);
}

// Fixture for tests that really enable the reporter. Each test does this inside an EXPECT_EXIT or
// EXPECT_DEATH child, so whatever it installs ends with that child.
class RUDERizorReporterEnabling : public testing::Test {
protected:
    void SetUp() override {
        // Enabling installs real signal handlers, so these tests are skipped when a sanitizer or a
        // tracer is present.
        if (testing_support::underSanitizer() || testing_support::underTracer()) {
            GTEST_SKIP() << "enabling installs real signal handlers";
        }
        // The threadsafe style re-runs the test binary for the child instead of forking the
        // current multi-threaded process.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
};

TEST_F(RUDERizorReporterEnabling, OnlyTheFirstEnableInAProcessSucceedsAndTypeTwoInstallsNoHandler) {
    auto child = [] {
        CacheHome cache;
        // This reporter uses RUDERizorReporterConfig(2, 0, false), the configuration the test name
        // calls type two.
        RUDERizorReporter first("org.example.first", "1", std::nullopt, RUDERizorReporterConfig(2, 0, false));
        ReporterError error;
        if (!first.enableCrashReporter(&error)) {
            fprintf(stderr, "first failed: %s\n", error.localizedDescription.c_str());
            exit(1);
        }
        struct sigaction action {};
        // A null new action only reads the current SIGSEGV disposition. After enabling it must
        // still be SIG_DFL, and no uncaught-exception handler may be set.
        sigaction(SIGSEGV, nullptr, &action);
        if (action.sa_handler != SIG_DFL || platform::uncaughtExceptionHandler() != nullptr) {
            fprintf(stderr, "something was installed\n");
            exit(1);
        }
        // A second reporter, even with a default config, must be refused because another instance
        // is already enabled in this process.
        RUDERizorReporter second("org.example.second", "1", std::nullopt, RUDERizorReporterConfig());
        bool again = second.enableCrashReporter(&error);
        // The parent matches this line: again printed as 0, the error code as 3, then the
        // description.
        fprintf(stderr, "%d %d %s\n", again, static_cast<int>(error.code),
                error.localizedDescription.c_str());
        exit(0);
    };
    // Only a refused second enable reaches exit(0). Every earlier failure exits 1 and fails the
    // exit-code check.
    EXPECT_EXIT(child(), testing::ExitedWithCode(0),
                "^0 3 A RUDERizorReporter instance has already been enabled\n$");
}

TEST_F(RUDERizorReporterEnabling, CallbacksAfterEnablingAreAFatalError) {
    auto child = [] {
        CacheHome cache;
        RUDERizorReporter reporter("org.example.late", "1", std::nullopt,
                                   RUDERizorReporterConfig(2, 0, false));
        ReporterError error;
        // The result is ignored here. Only the later callbacks call is under test.
        reporter.enableCrashReporter(&error);
        ruderizor_crash_callbacks callbacks{0, nullptr, nullptr};
        // Setting callbacks on an enabled reporter must end the process with the
        // RUDERizorReporterException message matched below.
        reporter.setCrashCallbacks(&callbacks);
    };
    EXPECT_DEATH(child(), "RUDERizorReporterException: The crash reporter has alread been enabled");
}

// Records the return address into the test, then asks for a live report of
// the calling thread.
__attribute__((noinline)) std::optional<std::vector<uint8_t>> liveReportHere(RUDERizorReporter& reporter,
                                                                             uint64_t* returnAddress) {
    *returnAddress = reinterpret_cast<uint64_t>(__builtin_return_address(0));
    // noinline gives this function its own frame, so the return address taken above lies in the
    // caller. It must appear among the crashed thread's frames.
    ReporterError error;
    std::optional<std::vector<uint8_t>> bytes = reporter.generateLiveReport(&error);
    // An empty asm with a memory clobber is a compiler barrier: the report call cannot be moved
    // below it or folded into the return.
    asm volatile("" ::: "memory");
    return bytes;
}

// Gives true only when some frame's instruction pointer equals address exactly. An address merely
// near a frame does not count.
bool framesHold(const RUDERizorReportThreadInfo& thread, uint64_t address) {
    return std::any_of(thread.stackFrames.begin(), thread.stackFrames.end(),
                       [&](const auto& frame) { return frame.instructionPointer == address; });
}

TEST(RUDERizorReporterLive, AReportOfTheCallingThreadMarksItCrashedWithItsRegisters) {
    RUDERizorReporter reporter("org.example.live", "3", std::string("3.1"), RUDERizorReporterConfig());
    // Custom data set before the report must come back unchanged from the decoder.
    reporter.setCustomData(std::vector<uint8_t>{1, 2, 3});
    uint64_t returnAddress = 0;
    std::optional<std::vector<uint8_t>> bytes = liveReportHere(reporter, &returnAddress);
    ASSERT_TRUE(bytes.has_value());
    ReporterError error;
    std::unique_ptr<RUDERizorReport> report = RUDERizorReport::initWithData(*bytes, &error);
    ASSERT_NE(report, nullptr) << error.localizedDescription;
    // A live report of the calling thread is recorded as SIGTRAP with code TRAP_TRACE.
    EXPECT_EQ(report->signalInfo().name, "SIGTRAP");
    EXPECT_EQ(report->signalInfo().code, "TRAP_TRACE");
    EXPECT_EQ(report->applicationInfo().applicationIdentifier, "org.example.live");
    EXPECT_EQ(report->applicationInfo().applicationMarketingVersion, "3.1");
    EXPECT_EQ(report->customData(), (std::vector<uint8_t>{1, 2, 3}));
    auto crashed = std::find_if(report->threads().begin(), report->threads().end(),
                                [](const auto& thread) { return thread.crashed; });
    ASSERT_NE(crashed, report->threads().end());
    // The crashed thread carries 21 registers, the same count the other-thread test expects.
    EXPECT_EQ(crashed->registers.size(), 21u);
    // Finding the caller's return address shows the stack was walked past liveReportHere into the
    // test body.
    EXPECT_TRUE(framesHold(*crashed, returnAddress));
}

TEST(RUDERizorReporterLive, AReportOfAnotherThreadLeavesTheCallerOut) {
    if (testing_support::underSanitizer()) {
        GTEST_SKIP() << "stopping threads with signals is not for sanitized runs";
    }
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    // Holds 0 until the waiter publishes its thread id. The main thread waits on this before
    // asking for a report.
    std::atomic<pid_t> tid{0};
    std::thread waiter([&] {
        // The waiter publishes its id while holding the lock, then sleeps in wait, which releases
        // the lock until done is set.
        std::unique_lock lock(mutex);
        tid.store(ruderizor_async_thread_self());
        changed.notify_all();
        changed.wait(lock, [&] { return done; });
    });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return tid.load() != 0; });
    }
    RUDERizorReporter reporter("org.example.other", "3", std::nullopt, RUDERizorReporterConfig());
    // An address in the code that called this test body. No thread in the report may hold it,
    // which shows the calling thread was left out.
    uint64_t marker = reinterpret_cast<uint64_t>(__builtin_return_address(0));
    ReporterError error;
    // The report is taken while the waiter is blocked in wait.
    std::optional<std::vector<uint8_t>> bytes = reporter.generateLiveReportWithThread(tid.load(), &error);
    {
        std::lock_guard lock(mutex);
        // done is set under the mutex, so the waiter cannot miss it between checking its predicate
        // and going to sleep.
        done = true;
    }
    changed.notify_all();
    waiter.join();
    // The waiter is joined before any ASSERT can return early. Destroying a joinable std::thread
    // would call std::terminate.
    ASSERT_TRUE(bytes.has_value()) << error.localizedDescription;
    std::unique_ptr<RUDERizorReport> report = RUDERizorReport::initWithData(*bytes, &error);
    ASSERT_NE(report, nullptr) << error.localizedDescription;
    auto crashed = std::find_if(report->threads().begin(), report->threads().end(),
                                [](const auto& thread) { return thread.crashed; });
    ASSERT_NE(crashed, report->threads().end());
    EXPECT_EQ(crashed->registers.size(), 21u);
    // The stopped thread's stack must unwind to at least three frames.
    EXPECT_GE(crashed->stackFrames.size(), 3u);
    for (const RUDERizorReportThreadInfo& thread : report->threads()) {
        EXPECT_FALSE(framesHold(thread, marker)) << "thread " << thread.threadNumber;
    }
}

}  // namespace
