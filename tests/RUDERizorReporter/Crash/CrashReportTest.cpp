/*
 * Runs a separate crash child process in a named mode, with a temporary cache folder, and checks
 * the report file it leaves behind. Each report is checked for file and folder modes and its size,
 * then decoded. The checks then cover the signal fields, the crashed thread's registers and its
 * frames as named by addr2line, the thread count and the images' build-ids. The decoded report
 * must also convert to an error log and render as text. The fixture's crash() does the run and
 * these common checks and keeps the last run in run_, and SetUp skips every test under a sanitizer
 * or tracer. Further tests cover the recursion cut-off, exceptions handed to a slot, libraries
 * loaded after enabling, threads that block the stop signal, many threads, turning capture off,
 * and reports that cannot be written.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "RUDERizorReporter/RUDERizorReport.h"
#include "RUDERizorReporter/RUDERizorReportTextFormatter.h"
#include "ZedEzedidCrashes/Internals/Util/ZEDEErrorLogFormatter.h"
#include "tests/RUDERizorReporter/Crash/CrashChildRun.h"
#include "tests/RUDERizorReporter/Support/CrashEnvironment.h"
#include "tests/support/TempDir.h"

namespace {

using namespace ruderizor;
using namespace ruderizor::testing_support;

// cache_ lives for one test, so every run inside a table loop shares the same cache folder, and
// run_ is overwritten by each crash() call.
class CrashReport : public testing::Test {
protected:
    void SetUp() override {
        if (underSanitizer() || underTracer()) {
            GTEST_SKIP() << "crash children need the real signals, without a sanitizer or tracer";
        }
    }

    // Runs the child and decodes its report; fails the test when either goes
    // wrong.
    std::unique_ptr<RUDERizorReport> crash(const std::string& mode, int signal,
                                           const std::vector<std::string>& arguments = {}) {
        // The child's standard error is kept in run_ so that each failed expectation below can
        // show it.
        run_ = runCrashChild(mode, arguments, cache_.path());
        // The child must end by the signal itself, not by exiting, so the handler has to hand the
        // signal back to the process after writing.
        EXPECT_TRUE(run_.end.endedBy(signal))
            << mode << ": " << run_.end.describe() << ": " << run_.standardError;
        // The child prints "callback" only when its callback ran; the tests at the end expect it
        // to be absent in runs where no report is written.
        EXPECT_NE(run_.standardError.find("callback"), std::string::npos) << mode;
        struct stat file {};
        struct stat folder {};
        // Masking st_mode with 0777 drops the file-type bits, so only the permission bits are
        // compared: 0600 for the report, 0700 for its folder.
        EXPECT_EQ(stat(run_.reportPath.c_str(), &file), 0) << mode;
        EXPECT_EQ(file.st_mode & 0777, 0600u) << mode;
        EXPECT_EQ(stat(run_.reportFolder.c_str(), &folder), 0);
        EXPECT_EQ(folder.st_mode & 0777, 0700u);
        std::vector<uint8_t> bytes = readBytes(run_.reportPath);
        // 262144 is 256 KiB; the report must stay below it even for 300 threads (see
        // ThreeHundredThreads...).
        EXPECT_LT(bytes.size(), 262144u);
        ReporterError error;
        // On failure initWithData returns null and fills `error`, whose description goes into the
        // message; EXPECT rather than ASSERT because this method returns a value, so callers
        // ASSERT on null themselves.
        std::unique_ptr<RUDERizorReport> report = RUDERizorReport::initWithData(bytes, &error);
        EXPECT_NE(report, nullptr) << mode << ": " << error.localizedDescription;
        return report;
    }

    // Records a failure unless exactly one thread is marked crashed; returns the last crashed
    // thread found, or nullptr when there is none.
    static const RUDERizorReportThreadInfo* onlyCrashedThread(const RUDERizorReport& report) {
        const RUDERizorReportThreadInfo* crashed = nullptr;
        int count = 0;
        for (const RUDERizorReportThreadInfo& thread : report.threads()) {
            if (thread.crashed) {
                crashed = &thread;
                ++count;
            }
        }
        EXPECT_EQ(count, 1);
        return crashed;
    }

    // Whether `expected` appears in `names` in this order (other frames may
    // lie between).
    static bool inOrder(const std::vector<std::string>& names, const std::vector<std::string>& expected) {
        // Greedy subsequence match: `at` moves past an expected name only when it is seen.
        // Example: names {a, x, b, c} with expected {a, b} ends at 2, a match; with expected {b,
        // a} it ends at 1, no match.
        size_t at = 0;
        for (const std::string& name : names) {
            if (at < expected.size() && name == expected[at]) {
                ++at;
            }
        }
        return at == expected.size();
    }

    // Used only in failure messages; each name is followed by a space, including the last.
    static std::string joined(const std::vector<std::string>& names) {
        std::string text;
        for (const std::string& name : names) {
            text += name + " ";
        }
        return text;
    }

    support::TempDir cache_;
    ChildRun run_;
};

// One table row per crash mode. Each run checks the signal, the crashed thread's registers, frames
// and walk end, every thread, the build-ids of the main images, and conversion and rendering.
TEST_F(CrashReport, FatalSignalsWalkTheCrashedThreadToItsStartAndDecodeConvertAndRender) {
    // What the signal's address must be: 0 for a write through null and for
    // a signal a process sent, the faulting instruction, or the data address
    // that faulted.
    enum class Address { Zero, CrashedPc, Data };
    // `frames` is the innermost-first sequence of names that must appear, in order, in the
    // symbolized crashed stack.
    struct Row {
        const char* mode;
        int signal;
        const char* signalName;
        const char* codeName;
        Address address;
        std::vector<std::string> frames;
    };
    // Below the crashing function, every main-thread mode passes through the same callers,
    // innermost first.
    const std::vector<std::string> chain = {"crash_middle", "crash_outer", "main"};
    // For example withChain("crash_abort") gives {"crash_abort", "crash_middle", "crash_outer",
    // "main"}.
    auto withChain = [&](std::string first) {
        std::vector<std::string> frames{std::move(first)};
        frames.insert(frames.end(), chain.begin(), chain.end());
        return frames;
    };
    // The pool crash runs on another thread, so its chain lacks "main".
    const std::vector<std::string> poolChain = {"crash_null_write", "crash_middle", "crash_outer"};
    const Row rows[] = {
        {"segv", SIGSEGV, "SIGSEGV", "SEGV_MAPERR", Address::Zero, withChain("crash_null_write")},
        {"abort", SIGABRT, "SIGABRT", "SI_TKILL", Address::Zero, withChain("crash_abort")},
        {"fpe", SIGFPE, "SIGFPE", "FPE_INTDIV", Address::CrashedPc, withChain("crash_divide")},
        {"ill", SIGILL, "SIGILL", "ILL_ILLOPN", Address::CrashedPc, withChain("crash_trap")},
        {"bus", SIGBUS, "SIGBUS", "BUS_ADRERR", Address::Data, withChain("crash_bus")},
        {"throw", SIGABRT, "SIGABRT", "SI_TKILL", Address::Zero, withChain("crash_throw")},
        {"pool", SIGSEGV, "SIGSEGV", "SEGV_MAPERR", Address::Zero, poolChain},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        std::unique_ptr<RUDERizorReport> report = crash(row.mode, row.signal);
        ASSERT_NE(report, nullptr);
        EXPECT_EQ(report->signalInfo().name, row.signalName);
        EXPECT_EQ(report->signalInfo().code, row.codeName);

        const RUDERizorReportThreadInfo* crashed = onlyCrashedThread(*report);
        ASSERT_NE(crashed, nullptr);
        // The crashed thread carries 21 registers with rip first, and rip must equal the first
        // frame's instruction pointer.
        ASSERT_EQ(crashed->registers.size(), 21u);
        EXPECT_EQ(crashed->registers[0].registerName, "rip");
        ASSERT_FALSE(crashed->stackFrames.empty());
        EXPECT_EQ(crashed->registers[0].registerValue, crashed->stackFrames[0].instructionPointer);
        uint64_t address = report->signalInfo().address;
        uint64_t pc = crashed->stackFrames[0].instructionPointer;
        switch (row.address) {
            case Address::Zero:
                EXPECT_EQ(address, 0u);
                break;
            case Address::CrashedPc:
                EXPECT_EQ(address, pc);
                break;
            case Address::Data:
                EXPECT_NE(address, 0u);
                EXPECT_NE(address, pc);
                // For SIGBUS the faulting data address lies in no loaded image.
                EXPECT_EQ(report->imageForAddress(address), nullptr);
                break;
        }
        std::vector<std::string> names = symbolizeFrames(*report, crashed->stackFrames);
        EXPECT_TRUE(inOrder(names, row.frames)) << joined(names);
        bool onPool = std::string(row.mode) == "pool";
        // "main" must show up on every main-thread crash and never on the pool thread's.
        EXPECT_EQ(std::find(names.begin(), names.end(), "main") != names.end(), !onPool) << joined(names);
        // The walk ends where the thread started: the program's entry for the
        // main thread, the C library's thread start for the others.
        if (onPool) {
            // The last frame is a caller frame, so its instruction pointer is looked up at minus
            // 1, inside the call, like symbolizeFrames does.
            const RUDERizorReportBinaryImageInfo* last =
                report->imageForAddress(crashed->stackFrames.back().instructionPointer - 1);
            ASSERT_NE(last, nullptr);
            EXPECT_NE(last->imageName.find("libc.so"), std::string::npos) << last->imageName;
        } else {
            EXPECT_EQ(names.back(), "_start") << joined(names);
        }

        // The main thread and the five helpers at least, each walked out of
        // its blocking call.
        EXPECT_GE(report->threads().size(), 6u);
        for (const RUDERizorReportThreadInfo& thread : report->threads()) {
            EXPECT_GE(thread.stackFrames.size(), 2u) << "thread " << thread.threadNumber;
            EXPECT_EQ(thread.registers.empty(), !thread.crashed);
        }

        // Each image is found by a substring of its name, and its recorded id must equal the
        // build-id readelf gives for the file at that path.
        for (const char* name :
             {"ruderizor_crash_child", "libc.so.6", "libstdc++.so.6", "ld-linux-x86-64.so.2"}) {
            auto image = std::find_if(
                report->images().begin(), report->images().end(),
                [&](const auto& candidate) { return candidate.imageName.find(name) != std::string::npos; });
            ASSERT_NE(image, report->images().end()) << name;
            EXPECT_EQ(image->imageUUID, buildIdOfFile(image->imageName)) << name;
        }

        // The decoded report must also feed the error-log converter and the iOS-style text
        // formatter, and the text must name the signal.
        std::shared_ptr<zedezedid::ZEDEAppleErrorLog> log =
            zedezedid::ZEDEErrorLogFormatter::errorLogFromCrashReport(*report);
        ASSERT_NE(log, nullptr);
        EXPECT_TRUE(log->isValid());
        std::string text =
            RUDERizorReportTextFormatter::stringValueForCrashReport(*report, RUDERizorReportTextFormatiOS);
        EXPECT_NE(text.find(row.signalName), std::string::npos);
    }
}

// Both recursions crash with SIGSEGV; the crashed stack must hold exactly 512 frames, all of them
// crash_recurse, so the walk stops before any caller below the recursion.
TEST_F(CrashReport, UnboundedRecursionOnMainAndOnAPoolThreadIsCutAt512Frames) {
    for (const char* mode : {"recurse", "pool-recurse"}) {
        SCOPED_TRACE(mode);
        std::unique_ptr<RUDERizorReport> report = crash(mode, SIGSEGV);
        ASSERT_NE(report, nullptr);
        const RUDERizorReportThreadInfo* crashed = onlyCrashedThread(*report);
        ASSERT_NE(crashed, nullptr);
        ASSERT_EQ(crashed->stackFrames.size(), 512u);
        std::vector<std::string> names = symbolizeFrames(*report, crashed->stackFrames);
        EXPECT_EQ(std::count(names.begin(), names.end(), "crash_recurse"), 512) << joined(names);
    }
}

// Two exception reasons: a short one that must come back whole, and one far larger than the 256
// KiB report limit that must be cut.
TEST_F(CrashReport, AnExceptionHandedToTheSlotIsWrittenWithItsFramesAndAReasonCutToFit) {
    // The child's long reason: 300,000 bytes of three-byte characters.
    std::string longReason;
    // 100,000 three-byte characters make 300,000 bytes.
    for (int i = 0; i < 100000; ++i) {
        longReason += "\u20ac";
    }
    struct Row {
        const char* mode;
        std::string reason;
        bool whole;
    };
    const Row rows[] = {
        {"slot", "handed to the slot", true},
        {"slot-long", longReason, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        std::unique_ptr<RUDERizorReport> report = crash(row.mode, SIGABRT);
        ASSERT_NE(report, nullptr);
        ASSERT_TRUE(report->hasExceptionInfo());
        EXPECT_EQ(report->exceptionInfo()->exceptionName, "std::runtime_error");
        const std::string& reason = report->exceptionInfo()->exceptionReason;
        if (row.whole) {
            EXPECT_EQ(reason, row.reason);
        } else {
            // A prefix of whole characters.
            EXPECT_FALSE(reason.empty());
            EXPECT_LT(reason.size(), row.reason.size());
            // Every character is three bytes, so a cut on a character boundary leaves a length
            // that is a multiple of 3; a cut inside a character would not.
            EXPECT_EQ(reason.size() % 3, 0u);
            EXPECT_EQ(row.reason.compare(0, reason.size(), reason), 0);
        }
        // The exception carries its own frame list, separate from the crashed thread's stack; both
        // must pass through crash_slot_exception.
        ASSERT_TRUE(report->exceptionInfo()->stackFrames.has_value());
        std::vector<std::string> names = symbolizeFrames(*report, *report->exceptionInfo()->stackFrames);
        EXPECT_TRUE(inOrder(names, {"crash_slot_exception", "crash_middle", "crash_outer", "main"}))
            << joined(names);
        const RUDERizorReportThreadInfo* crashed = onlyCrashedThread(*report);
        ASSERT_NE(crashed, nullptr);
        EXPECT_TRUE(
            inOrder(symbolizeFrames(*report, crashed->stackFrames), {"crash_slot_exception", "main"}));
    }
}

// A library loaded after capture was enabled must still appear among the images and unwind; in
// "swap" a library is unloaded first and must not be listed.
TEST_F(CrashReport, ALibraryLoadedAfterEnablingIsListedAndUnwoundEvenWhereAnUnloadedOneWas) {
    struct Row {
        const char* mode;
        std::vector<std::string> arguments;
    };
    // "swap" loads the second library before enabling and unloads it just
    // before it loads the plugin, most often at the same address.
    const Row rows[] = {
        {"plugin", {RUDERIZOR_CRASH_PLUGIN}},
        {"swap", {RUDERIZOR_CRASH_UNLOADED, RUDERIZOR_CRASH_PLUGIN}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        std::unique_ptr<RUDERizorReport> report = crash(row.mode, SIGSEGV, row.arguments);
        ASSERT_NE(report, nullptr);
        // The unloaded library must be gone from the image list, even if the plugin now sits at
        // its old address.
        for (const RUDERizorReportBinaryImageInfo& image : report->images()) {
            EXPECT_EQ(image.imageName.find("ruderizor_crash_unloaded"), std::string::npos) << image.imageName;
        }
        const RUDERizorReportThreadInfo* crashed = onlyCrashedThread(*report);
        ASSERT_NE(crashed, nullptr);
        ASSERT_FALSE(crashed->stackFrames.empty());
        // The first frame must lie in the plugin image, whose recorded build-id equals the plugin
        // file's.
        const RUDERizorReportBinaryImageInfo* plugin =
            report->imageForAddress(crashed->stackFrames[0].instructionPointer);
        ASSERT_NE(plugin, nullptr);
        EXPECT_NE(plugin->imageName.find("ruderizor_crash_plugin"), std::string::npos) << plugin->imageName;
        EXPECT_EQ(plugin->imageUUID, buildIdOfFile(RUDERIZOR_CRASH_PLUGIN));
        std::vector<std::string> names = symbolizeFrames(*report, crashed->stackFrames);
        EXPECT_TRUE(
            inOrder(names, {"ruderizor_plugin_crash", "crash_plugin", "crash_middle", "crash_outer", "main"}))
            << joined(names);
    }
}

// The "blocked" child has one thread that blocks the stop signal: it must still be listed, as the
// only thread with no frames, among at least seven threads.
TEST_F(CrashReport, AThreadBlockingTheStopSignalIsListedWithoutFrames) {
    std::unique_ptr<RUDERizorReport> report = crash("blocked", SIGSEGV);
    ASSERT_NE(report, nullptr);
    size_t silent = std::count_if(report->threads().begin(), report->threads().end(),
                                  [](const auto& thread) { return thread.stackFrames.empty(); });
    EXPECT_EQ(silent, 1u);
    EXPECT_GE(report->threads().size(), 7u);
}

// 306 is 300 extra threads plus the six of the fatal-signal test; the size limit is checked inside
// crash().
TEST_F(CrashReport, ThreeHundredThreadsStillFitTheSizeLimitAndDecode) {
    std::unique_ptr<RUDERizorReport> report = crash("threads300", SIGSEGV);
    ASSERT_NE(report, nullptr);
    EXPECT_GE(report->threads().size(), 306u);
    const RUDERizorReportThreadInfo* crashed = onlyCrashedThread(*report);
    ASSERT_NE(crashed, nullptr);
    EXPECT_TRUE(inOrder(symbolizeFrames(*report, crashed->stackFrames), {"crash_null_write", "main"}));
}

// No callback output and no report file, yet the process still ends by SIGSEGV.
TEST_F(CrashReport, WithCaptureOffACrashWritesNothingAndStillEndsTheProcessByItsSignal) {
    ChildRun run = runCrashChild("uncaptured", {}, cache_.path());
    EXPECT_TRUE(run.end.endedBy(SIGSEGV)) << run.end.describe() << ": " << run.standardError;
    EXPECT_EQ(run.standardError.find("callback"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(run.reportPath));
}

// Two write failures: a symbolic link at the report path, and, when not root, a folder without
// write permission. Both must leave no callback output while the child still ends by its signal.
TEST_F(CrashReport, AReportThatCannotBeWrittenStillEndsTheProcessByItsSignalWithoutCallback) {
    // Mode "none" exits normally; its run is used only to learn the report folder and path for
    // this cache.
    ChildRun layout = runCrashChild("none", {}, cache_.path());
    ASSERT_EQ(layout.end.way, support::ChildEnd::Way::Exited)
        << layout.end.describe() << ": " << layout.standardError;

    // The report path is a link to another file: it is never followed.
    std::filesystem::path elsewhere = cache_.path() / "elsewhere";
    support::writeFile(elsewhere, "untouched");
    std::filesystem::create_symlink(elsewhere, layout.reportPath);
    ChildRun linked = runCrashChild("segv", {}, cache_.path());
    EXPECT_TRUE(linked.end.endedBy(SIGSEGV)) << linked.end.describe();
    EXPECT_EQ(linked.standardError.find("callback"), std::string::npos);
    EXPECT_EQ(support::readFile(elsewhere), "untouched");
    // The link is removed so the next case sees an empty report path.
    std::filesystem::remove(layout.reportPath);

    // Root ignores permission bits, so the unwritable-folder case only runs as another user.
    if (geteuid() != 0) {
        // 0500 leaves read and search but no write permission on the report folder.
        ASSERT_EQ(chmod(layout.reportFolder.c_str(), 0500), 0);
        ChildRun unwritable = runCrashChild("segv", {}, cache_.path());
        // The mode is restored right after the run, before any expectation, so the folder is
        // writable again whatever they find.
        chmod(layout.reportFolder.c_str(), 0700);
        EXPECT_TRUE(unwritable.end.endedBy(SIGSEGV)) << unwritable.end.describe();
        EXPECT_EQ(unwritable.standardError.find("callback"), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(unwritable.reportPath));
    }
}

}  // namespace
