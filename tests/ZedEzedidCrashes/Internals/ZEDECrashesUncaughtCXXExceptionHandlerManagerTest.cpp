/*
 * Tests ZEDECrashesUncaughtCXXExceptionHandlerManager, which runs registered handlers when a C++
 * exception escapes and swaps the process's terminate handler in and out. Each crash test runs in
 * a fresh child: the child registers reportingHandler and lets an exception escape a std::thread,
 * and the handler writes type, message, frames and the recorded return addresses as text lines to
 * a pipe. The parent parses those lines with reportOf and checks the child died from SIGABRT. The
 * last two tests run in the test process itself and check handler counting and when the terminate
 * handler is installed and restored.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ZedEzedidCrashes/Internals/ZEDECrashesUncaughtCXXExceptionHandlerManager.h"
#include "tests/RUDERizorReporter/Support/CrashEnvironment.h"
#include "tests/support/FreshProcess.h"

namespace {

using zedezedid::ZEDECrashesUncaughtCXXExceptionHandlerManager;
using zedezedid::ZEDECXXExceptionInfo;

// The child's end of the pipe the handler reports through.
int reportFd = -1;
// Return addresses into the callers of the throw sites, noted by the child.
uintptr_t throwCallerReturn = 0;
// Set by throwLater and rethrowOlder, so the rethrow test can tell whose stack was reported.
uintptr_t laterThrowCallerReturn = 0;
uintptr_t rethrowCallerReturn = 0;

void writeLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats one line and writes it straight to the pipe; a failed write ends the child with code 3,
// so the parent sees a normal exit instead of SIGABRT and the test fails.
void writeLine(const char* format, ...) {
    char line[256];
    va_list arguments;
    va_start(arguments, format);
    const int length = vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    if (write(reportFd, line, static_cast<size_t>(length)) < 0) {
        _exit(3);
    }
}

// Runs in the child while the exception escapes; a missing message is written as (null), which the
// int test expects, and the marks line carries the addresses noted before throwing.
void reportingHandler(const ZEDECXXExceptionInfo* info) {
    writeLine("type %s\n", info->typeName ? info->typeName : "(none)");
    writeLine("message %s\n", info->message ? info->message : "(null)");
    for (uint32_t index = 0; index < info->frameCount; ++index) {
        writeLine("frame %" PRIxPTR "\n", info->frames[index]);
    }
    writeLine("marks %" PRIxPTR " %" PRIxPTR " %" PRIxPTR "\n", throwCallerReturn, laterThrowCallerReturn,
              rethrowCallerReturn);
}

struct ChildReport {
    int signal = 0;
    std::string type;
    std::string message;
    std::vector<uintptr_t> frames;
    uintptr_t throwCaller = 0;
    uintptr_t laterThrowCaller = 0;
    uintptr_t rethrowCaller = 0;
};

// A fresh process's part: registers the reporting handler, which reports
// through the channel, then runs `body` on a thread of its own, where no
// test framework catches what it throws.
void throwUncaught(const std::function<void()>& body, const support::PartInput& input) {
    reportFd = input.channel();
    ZEDECrashesUncaughtCXXExceptionHandlerManager::addCXXExceptionHandler(&reportingHandler);
    // Running body on its own thread makes an escaping exception reach std::terminate; _exit(0) is
    // reached only if nothing escaped.
    std::thread(body).join();
    _exit(0);
}

// What the handler reported in `child` and the signal that ended it.
ChildReport reportOf(support::ChildProcess child) {
    const std::string text = child.readToEnd();
    const support::ChildEnd end = child.wait();

    ChildReport report;
    // Only a death by signal yields a code; a normal exit leaves 0, so the SIGABRT checks fail.
    report.signal = end.way == support::ChildEnd::Way::Signalled ? end.code : 0;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "type") {
            words >> report.type;
        } else if (key == "message") {
            // The message takes the rest of the line because it may contain spaces.
            std::getline(words >> std::ws, report.message);
        } else if (key == "frame") {
            uintptr_t frame = 0;
            words >> std::hex >> frame;
            report.frames.push_back(frame);
        } else if (key == "marks") {
            words >> std::hex >> report.throwCaller >> report.laterThrowCaller >> report.rethrowCaller;
        }
    }
    return report;
}

// Runs `body` in a fresh process (throwUncaught) and answers what it reported.
ChildReport runUncaughtInChild(const std::function<void()>& body) {
    const support::FreshProcess child(
        [&body](const support::PartInput& input) { throwUncaught(body, input); });
    return reportOf(child.start());
}

bool contains(const std::vector<uintptr_t>& frames, uintptr_t address) {
    return std::find(frames.begin(), frames.end(), address) != frames.end();
}

// noinline keeps a real call, so the noted return address lies in the caller; each asm volatile
// after such a call keeps it from becoming a tail jump, which would move the return address
// elsewhere.
[[gnu::noinline]] void throwRuntimeError() {
    throwCallerReturn = reinterpret_cast<uintptr_t>(__builtin_return_address(0));
    throw std::runtime_error("x");
}

[[gnu::noinline]] void throwInt() {
    throwCallerReturn = reinterpret_cast<uintptr_t>(__builtin_return_address(0));
    throw 42;
}

[[gnu::noinline]] void throwLater() {
    laterThrowCallerReturn = reinterpret_cast<uintptr_t>(__builtin_return_address(0));
    throw std::logic_error("later");
}

[[gnu::noinline]] void rethrowOlder(std::exception_ptr older) {
    rethrowCallerReturn = reinterpret_cast<uintptr_t>(__builtin_return_address(0));
    std::rethrow_exception(older);
}

TEST(ZEDECrashesUncaughtCXXExceptionHandlerManager, UncaughtStandardExceptionGivesItsTextAndThrowStack) {
    const ChildReport report = runUncaughtInChild([] {
        throwRuntimeError();
        asm volatile("");
    });
    EXPECT_EQ(report.signal, SIGABRT);
    EXPECT_EQ(report.type, typeid(std::runtime_error).name());
    EXPECT_EQ(report.message, "x");
    // Innermost is the throw site itself, then its caller.
    const auto ahead = static_cast<std::size_t>(ruderizor::testing_support::backtraceFramesAhead());
    ASSERT_GE(report.frames.size(), ahead + 2);
    EXPECT_NE(report.throwCaller, 0u);
    EXPECT_EQ(report.frames[ahead + 1], report.throwCaller);
}

TEST(ZEDECrashesUncaughtCXXExceptionHandlerManager, ThrownValueWithoutTextGivesNoMessage) {
    const ChildReport report = runUncaughtInChild([] {
        throwInt();
        asm volatile("");
    });
    EXPECT_EQ(report.signal, SIGABRT);
    EXPECT_EQ(report.type, "i");
    EXPECT_EQ(report.message, "(null)");
    const auto ahead = static_cast<std::size_t>(ruderizor::testing_support::backtraceFramesAhead());
    ASSERT_GE(report.frames.size(), ahead + 2);
    EXPECT_EQ(report.frames[ahead + 1], report.throwCaller);
}

TEST(ZEDECrashesUncaughtCXXExceptionHandlerManager, ThrownStringsGiveTheirCharacters) {
    struct Row {
        std::function<void()> body;
        const char* message;
    };
    // static so the captureless lambda can name it and the thrown pointer stays valid until the
    // handler reads it.
    static const std::string owned = "owned text";
    const Row rows[] = {
        {[] { throw std::string("string text"); }, "string text"},
        {[] { throw "literal text"; }, "literal text"},
        {[] { throw &owned; }, "owned text"},
    };
    // One FreshProcess is started once per row, with the row index as its only word.
    const support::FreshProcess child([&rows](const support::PartInput& input) {
        throwUncaught(rows[std::stoul(input.words().at(0))].body, input);
    });
    for (std::size_t index = 0; index < std::size(rows); ++index) {
        const ChildReport report = reportOf(child.start({std::to_string(index)}));
        EXPECT_EQ(report.signal, SIGABRT) << rows[index].message;
        EXPECT_EQ(report.message, rows[index].message);
    }
}

// The handler must report the stack of the rethrow, and the later exception caught in between must
// not leave its stack behind.
TEST(ZEDECrashesUncaughtCXXExceptionHandlerManager, RethrownOlderExceptionGetsAFreshStack) {
    const ChildReport report = runUncaughtInChild([] {
        std::exception_ptr older;
        try {
            throw std::runtime_error("older");
        } catch (...) {
            older = std::current_exception();
        }
        try {
            throwLater();
            asm volatile("");
        } catch (const std::logic_error&) {
        }
        rethrowOlder(older);
        asm volatile("");
    });
    EXPECT_EQ(report.signal, SIGABRT);
    EXPECT_EQ(report.message, "older");
    EXPECT_NE(report.laterThrowCaller, 0u);
    EXPECT_FALSE(contains(report.frames, report.laterThrowCaller));
    EXPECT_TRUE(contains(report.frames, report.rethrowCaller));
}

void firstHandler(const ZEDECXXExceptionInfo*) {}
void laterTerminateHandler() {
    std::abort();
}

// Duplicates count separately, each remove takes away one registration, and removing a handler
// never added changes nothing; the manager's terminate handler goes in on the first add and the
// original comes back when the count drops to zero.
TEST(ZEDECrashesUncaughtCXXExceptionHandlerManager, CountsHandlersAndRestoresTheTerminateHandler) {
    const std::terminate_handler original = std::get_terminate();
    ZEDECrashesUncaughtCXXExceptionHandlerManager::addCXXExceptionHandler(&firstHandler);
    ZEDECrashesUncaughtCXXExceptionHandlerManager::addCXXExceptionHandler(&firstHandler);
    EXPECT_EQ(ZEDECrashesUncaughtCXXExceptionHandlerManager::countCXXExceptionHandler(), 2u);
    const std::terminate_handler managers = std::get_terminate();
    EXPECT_NE(managers, original);

    ZEDECrashesUncaughtCXXExceptionHandlerManager::removeCXXExceptionHandler(&firstHandler);
    EXPECT_EQ(ZEDECrashesUncaughtCXXExceptionHandlerManager::countCXXExceptionHandler(), 1u);
    EXPECT_EQ(std::get_terminate(), managers);

    ZEDECrashesUncaughtCXXExceptionHandlerManager::removeCXXExceptionHandler(&reportingHandler);
    EXPECT_EQ(ZEDECrashesUncaughtCXXExceptionHandlerManager::countCXXExceptionHandler(), 1u);

    ZEDECrashesUncaughtCXXExceptionHandlerManager::removeCXXExceptionHandler(&firstHandler);
    EXPECT_EQ(ZEDECrashesUncaughtCXXExceptionHandlerManager::countCXXExceptionHandler(), 0u);
    EXPECT_EQ(std::get_terminate(), original);

    // Added again after the last remove, it installs itself once more.
    ZEDECrashesUncaughtCXXExceptionHandlerManager::addCXXExceptionHandler(&firstHandler);
    EXPECT_EQ(std::get_terminate(), managers);
    ZEDECrashesUncaughtCXXExceptionHandlerManager::removeCXXExceptionHandler(&firstHandler);
    EXPECT_EQ(std::get_terminate(), original);
}

// If another terminate handler was set after the manager's, the last remove leaves it in place
// instead of restoring the original.
TEST(ZEDECrashesUncaughtCXXExceptionHandlerManager, LaterTerminateHandlerSurvivesTheLastRemove) {
    const std::terminate_handler original = std::get_terminate();
    ZEDECrashesUncaughtCXXExceptionHandlerManager::addCXXExceptionHandler(&firstHandler);
    std::set_terminate(&laterTerminateHandler);
    ZEDECrashesUncaughtCXXExceptionHandlerManager::removeCXXExceptionHandler(&firstHandler);
    EXPECT_EQ(std::get_terminate(), &laterTerminateHandler);
    // Puts the original handler back for the tests that follow.
    std::set_terminate(original);
}

}  // namespace
