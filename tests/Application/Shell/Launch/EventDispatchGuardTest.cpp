/*
 * Tests the application's guard around event dispatch when a handler throws. A standard exception
 * is logged with its type and the loop goes on. A handler set through
 * setEventDispatchExceptionHandler receives it instead of the log. Any other kind ends the process
 * through terminate. Each case starts the offscreen application and posts a User event to a
 * Thrower. A zero-delay timer then marks that the loop went on, deletes the Thrower and quits. A
 * last test checks which threads have an alternate signal stack.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Application/Shell/AppDelegate.h"
#include "Application/Shell/MainWindow.h"
#include "Platform/AppKit/Bundle.h"
#include "Platform/AppKit/SoundPlayer.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/EventDispatchException.h"
#include "tests/Application/Shell/Launch/Thrower.h"
#include "tests/Application/Shell/RunningApplication.h"
#include "tests/support/CapturingLogSink.h"

namespace {

struct QuotaExceeded : std::runtime_error {
    QuotaExceeded() : std::runtime_error("quota of 3 reached") {}
};

class EventDispatchGuard : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/scrivloom-test-bus", 1);
        platform::Bundle::setResourceDirectory(QStringLiteral(SCRIVLOOM_RESOURCES_DIR));
        platform::SoundPlayer::setCurrent(std::make_shared<shelltest::SilentSounds>());
    }

    // Runs the application, posts an event whose handler runs `doThrow`,
    // then an event that notes the loop went on, and quits. Answers the
    // exit status.
    static int runThrowing(std::function<void()> doThrow, bool* wentOn) {
        return shelltest::startOffscreen([&](scrivloom::AppDelegate&, scrivloom::MainWindow&) {
            auto* thrower = new shelltest::Thrower(doThrow);
            QCoreApplication::postEvent(thrower, new QEvent(QEvent::User));
            // The timer lambda captures by value because it runs after the start callback has
            // returned. It owns deleting the Thrower, which happens only after the loop has
            // dispatched again.
            QTimer::singleShot(0, [wentOn, thrower] {
                *wentOn = true;
                delete thrower;
                QApplication::quit();
            });
        });
    }
};

struct Escaping {
    const char* name;
    std::function<void()> doThrow;
    const char* logged;
};

TEST_F(EventDispatchGuard, AStandardExceptionIsLoggedWithItsTypeAndTheApplicationGoesOn) {
    const Escaping cases[] = {
        {"runtime_error", [] { throw std::runtime_error("boom"); }, "std::runtime_error: boom"},
        {"out_of_range", [] { throw std::out_of_range("row 12"); }, "std::out_of_range: row 12"},
        {"own kind", [] { throw QuotaExceeded(); },
         "(anonymous namespace)::QuotaExceeded: quota of 3 reached"},
    };
    for (const Escaping& row : cases) {
        // Each row gets a fresh sink, so the expected vector holds exactly that row's one line.
        support::CapturingLogSink log;
        bool wentOn = false;
        EXPECT_EQ(runThrowing(row.doThrow, &wentOn), 0) << row.name;
        EXPECT_TRUE(wentOn) << row.name;
        EXPECT_EQ(log.containing("escaped the handling of an event"),
                  std::vector<std::string>{std::string("An exception escaped the handling of an event: ") +
                                           row.logged})
            << row.name;
    }
}

std::vector<std::string> handed;

void recordHanded(const std::exception& exception) {
    handed.push_back(exception.what());
    // Handed over from inside the guard's catch clause.
    try {
        // `throw;` rethrows the exception being handled. Comparing addresses shows whether the
        // handler was handed that very object, which the test expects as "current".
        throw;
    } catch (const std::exception& current) {
        handed.push_back(&current == &exception ? "current" : "another");
    }
}

TEST_F(EventDispatchGuard, TheSlotsHandlerTakesTheExceptionInsteadOfTheLog) {
    support::CapturingLogSink log;
    const auto previous = platform::setEventDispatchExceptionHandler(&recordHanded);
    bool wentOn = false;
    const int status = runThrowing([] { throw std::logic_error("bad state"); }, &wentOn);
    // The previous handler is restored before the checks, so later tests again see escaped
    // exceptions in the log.
    platform::setEventDispatchExceptionHandler(previous);

    EXPECT_EQ(status, 0);
    EXPECT_TRUE(wentOn);
    EXPECT_EQ(handed, (std::vector<std::string>{"bad state", "current"}));
    EXPECT_TRUE(log.containing("escaped the handling of an event").empty());
}

TEST_F(EventDispatchGuard, AnExceptionOfAnotherKindEndsTheRunThroughTerminate) {
    // The threadsafe style re-runs the test binary for the death check, since the application
    // starts threads of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    bool wentOn = false;
    EXPECT_DEATH(runThrowing([] { throw 42; }, &wentOn),
                 "terminate called after throwing an instance of 'int'");
}

bool hasSignalStack() {
    stack_t current{};
    // A stack is installed for the calling thread only when the query succeeds and SS_DISABLE is
    // clear.
    return ::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0;
}

TEST_F(EventDispatchGuard, TheApplicationsThreadsHaveAlternateSignalStacks) {
    bool main = false;
    bool worker = false;
    // `foreign` starts true, so the check fails if the plain thread never ran its lambda.
    bool foreign = true;
    const int status = shelltest::runApplication([&](scrivloom::AppDelegate&, scrivloom::MainWindow&) {
        main = hasSignalStack();
        // `sync` blocks until the block has run on the queue's worker thread, so `worker` is set
        // before the checks.
        platform::Dispatch::makeSerialQueue("org.scrivloom.test.stacks")->sync([&] {
            worker = hasSignalStack();
        });
        // A thread started by nothing of ours runs no start hook.
        std::thread([&] { foreign = hasSignalStack(); }).join();
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(main);
    EXPECT_TRUE(worker);
    EXPECT_FALSE(foreign);
}

}  // namespace
