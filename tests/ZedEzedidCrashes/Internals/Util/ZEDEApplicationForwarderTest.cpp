/*
 * Checks the application forwarder. On registration it reads an information key and a
 * crash-on-exceptions user default, logs which mode it is in, and, with the setting on and the key
 * not false, replaces the platform's event-dispatch exception handler with one that forwards and
 * then calls the handler it replaced. It also checks uncaughtExceptionFor, which turns a caught
 * exception into an UncaughtException carrying a type name, a message and a stack of return
 * addresses. The fixture captures every log line and, on teardown, clears the key and the default
 * so cases do not leak. Installed forwarding lasts for the process, so that test runs in a
 * death-test child.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Platform/Foundation/AppInfo.h"
#include "Platform/Foundation/EventDispatchException.h"
#include "Platform/Foundation/UserDefaults.h"
#include "ZedEzedidCrashes/Internals/Util/ZEDEApplicationForwarder.h"
#include "ZedEzedidCrashes/Internals/ZEDECrashesUncaughtCXXExceptionHandlerManager.h"
#include "tests/RUDERizorReporter/Support/CrashEnvironment.h"
#include "tests/ZedEzedid/LoggerFixture.h"

namespace {

using platform::PlistValue;
using zedezedid::ZEDEApplicationForwarder;
using zedezedid::ZEDECrashesUncaughtCXXExceptionHandlerManager;

// Expected messages, matched as substrings of the captured lines.
constexpr char kEnabledLine[] =
    "Application forwarder for info.plist key 'ZedEzedidApplicationForwarderEnabled' enabled. It may use "
    "swizzling.";
constexpr char kDisabledLine[] =
    "Application forwarder for info.plist key 'ZedEzedidApplicationForwarderEnabled' disabled. It won't use "
    "swizzling.";
constexpr char kNotCatchingLine[] =
    "Catching uncaught exceptions thrown on the main thread disabled. Set `NSApplicationCrashOnExceptions` "
    "flag before SDK initialization, to allow crash on uncaught exceptions and the SDK can report them.";
constexpr char kReplacedLine[] = "Selector 'reportException:' of class 'NSApplication' is swizzled.";
constexpr char kSendEventLine[] = "Selector 'sendEvent:' of class 'NSApplication' is swizzled.";

class ZEDEApplicationForwarderTest : public zedetest::LoggerFixture {
protected:
    ZEDEApplicationForwarderTest() { logEverything(); }
    ~ZEDEApplicationForwarderTest() override {
        platform::AppInfo::setInfoValue(ZEDEApplicationForwarder::kEnabledInfoKey, std::nullopt);
        platform::UserDefaults::standard().removeObject(ZEDEApplicationForwarder::kCrashOnExceptionsKey);
    }

    // The forwarder's lines among the captured ones, in order, each as the
    // message only.
    std::vector<std::string> forwarderLines() const {
        std::vector<std::string> lines;
        for (const char* known :
             {kEnabledLine, kDisabledLine, kNotCatchingLine, kReplacedLine, kSendEventLine}) {
            for (const std::string& line : log.texts()) {
                if (line.find(known) != std::string::npos) {
                    lines.emplace_back(known);
                }
            }
        }
        return lines;
    }
};

// One table row; an absent optional means the key or the default is left unset.
struct Configuration {
    const char* name;
    std::optional<PlistValue> infoValue;
    std::optional<PlistValue> crashOnExceptions;
    std::vector<std::string> lines;
};

// Every case leaves the dispatch-exception slot alone: only the setting on,
// with the information key not false, installs the forwarding.
TEST_F(ZEDEApplicationForwarderTest, WithoutTheSettingOrWithTheInformationKeyFalseNothingIsForwarded) {
    // An absent key or "YES" counts as enabled and then logs the not-catching line; false, "NO"
    // and integer 0 count as disabled, whatever the setting says.
    const Configuration cases[] = {
        {"both absent", std::nullopt, std::nullopt, {kEnabledLine, kNotCatchingLine}},
        {"key true, setting false", PlistValue(true), PlistValue(false), {kEnabledLine, kNotCatchingLine}},
        {"key \"YES\"", PlistValue("YES"), std::nullopt, {kEnabledLine, kNotCatchingLine}},
        {"key false, setting on", PlistValue(false), PlistValue(true), {kDisabledLine}},
        {"key \"NO\", setting on", PlistValue("NO"), PlistValue(true), {kDisabledLine}},
        {"key 0, setting on", PlistValue(std::int64_t{0}), PlistValue(true), {kDisabledLine}},
    };
    for (const Configuration& row : cases) {
        log.clear();
        // Passing nullopt removes the key instead of storing an empty value.
        platform::AppInfo::setInfoValue(ZEDEApplicationForwarder::kEnabledInfoKey, row.infoValue);
        if (row.crashOnExceptions) {
            platform::UserDefaults::standard().setValue(*row.crashOnExceptions,
                                                        ZEDEApplicationForwarder::kCrashOnExceptionsKey);
        } else {
            platform::UserDefaults::standard().removeObject(ZEDEApplicationForwarder::kCrashOnExceptionsKey);
        }
        ZEDEApplicationForwarder::registerForwarding();
        EXPECT_EQ(forwarderLines(), row.lines) << row.name;
        // Putting the default back answers what was in the slot.
        EXPECT_EQ(platform::setEventDispatchExceptionHandler(nullptr), &platform::logEventDispatchException)
            << row.name;
    }
}

// A global, since the handler is a plain function pointer and cannot capture state.
int keptCalls = 0;
void countKept(const std::exception&) {
    ++keptCalls;
}

// Forwarding stays for the rest of the process: it runs in a child.
TEST_F(ZEDEApplicationForwarderTest, WithTheSettingOnTheSlotForwardsOnceAndThenCallsTheHandlerItReplaced) {
    // The "threadsafe" style re-runs the test binary for the child instead of forking the current
    // process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto child = [this] {
        logEverything();
        platform::setEventDispatchExceptionHandler(&countKept);
        platform::UserDefaults::standard().setBool(true, ZEDEApplicationForwarder::kCrashOnExceptionsKey);
        // Registering twice must log the enabled line twice but replace each selector and the
        // handler only once, so the kept handler is called once.
        ZEDEApplicationForwarder::registerForwarding();
        ZEDEApplicationForwarder::registerForwarding();
        try {
            throw std::runtime_error("boom");
        } catch (const std::exception& exception) {
            platform::reportEventDispatchException(exception);
        }
        const bool replaced = platform::setEventDispatchExceptionHandler(nullptr) != &countKept;
        const auto count = [this](const char* line) { return log.containing(line).size(); };
        // EXPECT_EXIT matches the child's stderr, so the results are printed there and the child
        // exits with 0.
        std::fprintf(stderr, "replaced=%d enabled=%zu swizzled=%zu sendEvent=%zu kept=%d\n", replaced ? 1 : 0,
                     count(kEnabledLine), count(kReplacedLine), count(kSendEventLine), keptCalls);
        std::exit(0);
    };
    EXPECT_EXIT(child(), testing::ExitedWithCode(0), "replaced=1 enabled=2 swizzled=1 sendEvent=1 kept=1\n");
}

// Added around the throws below and removed again before the checks.
void ignoreUncaught(const zedezedid::ZEDECXXExceptionInfo*) {}

// Throws from a frame whose return address into the test is noted.
[[gnu::noinline]] void throwNoting(uintptr_t* returnAddress, const char* message) {
    *returnAddress = reinterpret_cast<uintptr_t>(__builtin_return_address(0));
    throw std::invalid_argument(message);
}

TEST_F(ZEDEApplicationForwarderTest, TheReportedExceptionHasTheTypeMessageAndTheStackItWasThrownFrom) {
    ZEDECrashesUncaughtCXXExceptionHandlerManager::addCXXExceptionHandler(&ignoreUncaught);
    uintptr_t throwCaller = 0;
    std::optional<platform::UncaughtException> reported;
    try {
        throwNoting(&throwCaller, "no such column");
    } catch (const std::exception& exception) {
        reported = ZEDEApplicationForwarder::uncaughtExceptionFor(exception);
    }
    // An older exception handled again after a later throw: the record holds
    // the later throw, so the stack is taken where the report is made.
    std::optional<platform::UncaughtException> older;
    uintptr_t laterCaller = 0;
    std::exception_ptr kept;
    try {
        throw std::runtime_error("older");
    } catch (...) {
        kept = std::current_exception();
    }
    try {
        throwNoting(&laterCaller, "later");
    } catch (const std::exception&) {
    }
    try {
        std::rethrow_exception(kept);
    } catch (const std::exception& exception) {
        older = ZEDEApplicationForwarder::uncaughtExceptionFor(exception);
    }
    ZEDECrashesUncaughtCXXExceptionHandlerManager::removeCXXExceptionHandler(&ignoreUncaught);

    ASSERT_TRUE(reported);
    EXPECT_EQ(reported->name(), "std::invalid_argument");
    EXPECT_EQ(reported->reason(), "no such column");
    // The first frame is inside the throwing function, the second its caller.
    const auto ahead = static_cast<std::size_t>(ruderizor::testing_support::backtraceFramesAhead());
    ASSERT_GE(reported->callStackReturnAddresses().size(), ahead + 2);
    EXPECT_EQ(reported->callStackReturnAddresses()[ahead + 1], throwCaller);

    ASSERT_TRUE(older);
    EXPECT_EQ(older->name(), "std::runtime_error");
    EXPECT_EQ(older->reason(), "older");
    ASSERT_FALSE(older->callStackReturnAddresses().empty());
    const auto& stack = older->callStackReturnAddresses();
    // The older exception's stack is taken at the report, so it must not hold the later throw's
    // caller.
    EXPECT_EQ(std::find(stack.begin(), stack.end(), laterCaller), stack.end());
}

TEST_F(ZEDEApplicationForwarderTest, AnUncaughtExceptionIsReportedAsItIs) {
    try {
        // An UncaughtException passes through with its name, reason and addresses unchanged.
        throw platform::UncaughtException("ScriptError", "line 3: no such command", {0x1234, 0x5678});
    } catch (const std::exception& exception) {
        const platform::UncaughtException reported =
            ZEDEApplicationForwarder::uncaughtExceptionFor(exception);
        EXPECT_EQ(reported.name(), "ScriptError");
        EXPECT_EQ(reported.reason(), "line 3: no such command");
        EXPECT_EQ(reported.callStackReturnAddresses(), (std::vector<uint64_t>{0x1234, 0x5678}));
    }
}

}  // namespace
