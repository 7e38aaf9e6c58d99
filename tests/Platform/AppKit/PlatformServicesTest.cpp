/*
 * Tests platform services that answer asynchronously or change application-wide state. The
 * notification permission callback runs off the main thread, while the registration answer waits
 * on the main queue until drainMain runs it. Appearance switching is judged by palette lightness.
 * Hiding and activating act on real widgets. Binding the main queue to Qt's loop lets it run work
 * posted from another thread as well as delayed work.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QPalette>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <thread>

#include "Platform/AppKit/ApplicationControl.h"
#include "Platform/AppKit/QtMainLoop.h"
#include "Platform/AppKit/UserNotifications.h"
#include "Platform/Foundation/Dispatch.h"

namespace {

TEST(UserNotifications, PermissionIsGrantedOffTheMainThreadAndRegistrationOnIt) {
    std::atomic<bool> answered{false};
    std::atomic<bool> granted{false};
    std::atomic<bool> onMain{true};
    platform::UserNotifications::requestAuthorization(platform::UserNotifications::Badge |
                                                          platform::UserNotifications::Sound |
                                                          platform::UserNotifications::Alert,
                                                      [&](bool permission, std::optional<QString> error) {
                                                          // Results go into atomics because the callback runs
                                                          // on another thread, which onMain confirms below.
                                                          granted = permission && !error;
                                                          onMain = platform::Dispatch::main().isCurrent();
                                                          answered = true;
                                                      });
    // runUntil drives the main loop until answered is set. Its false result stops the test when it
    // gives up.
    ASSERT_TRUE(platform::MainLoop::runUntil([&] { return answered.load(); }));
    EXPECT_TRUE(granted);
    EXPECT_FALSE(onMain);

    std::optional<bool> registered;
    platform::UserNotifications::registerForRemoteNotifications([&](bool ok) { registered = ok; });
    // Registration answers by posting to the main queue, so nothing has arrived yet. drainMain
    // then runs the posted callback.
    EXPECT_EQ(registered, std::nullopt) << "the answer comes later, on the main queue";
    platform::Dispatch::drainMain();
    EXPECT_EQ(registered, true);
}

TEST(ApplicationControl, DarkAndLightAppearancesChangeEveryWindowsPalette) {
    platform::ApplicationControl::setAppearance(platform::ApplicationControl::Appearance::Dark);
    // QColor lightness runs from 0 to 255. Below 80 for the window and above 180 for its text mark
    // a dark palette.
    EXPECT_LT(QApplication::palette().color(QPalette::Window).lightness(), 80);
    EXPECT_GT(QApplication::palette().color(QPalette::WindowText).lightness(), 180);
    platform::ApplicationControl::setAppearance(platform::ApplicationControl::Appearance::Light);
    EXPECT_GT(QApplication::palette().color(QPalette::Window).lightness(), 180);
}

TEST(ApplicationControl, HidingMinimisesVisibleWindowsAndActivatingBringsOneBack) {
    QWidget window;
    window.show();
    platform::ApplicationControl::hide();
    EXPECT_TRUE(window.isMinimized());
    platform::ApplicationControl::activateIgnoringOtherApps(&window);
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.isVisible());
    // The activated window must be listed among the application's ordered windows.
    EXPECT_TRUE(platform::ApplicationControl::orderedWindows().contains(&window));
}

// ctest runs every test in a process of its own, so binding the main queue
// to Qt's event loop here changes nothing for other tests.
TEST(QtMainLoop, QtsEventLoopRunsWorkPostedFromOtherThreadsAndDelayedWork) {
    platform::bindMainQueueToQt();
    QEventLoop loop;
    std::vector<std::string> ran;
    // The thread is joined before the delayed work is scheduled. "posted" is therefore queued
    // first and must run before "delayed", which fires after 0.01 s.
    std::thread poster([&] { platform::Dispatch::main().async([&] { ran.push_back("posted"); }); });
    poster.join();
    platform::Dispatch::main().asyncAfter(0.01, [&] {
        ran.push_back("delayed");
        loop.quit();
    });
    // If "delayed" never runs, this timer ends the loop after 5000 ms, so the test fails instead
    // of hanging.
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();

    EXPECT_EQ(ran, (std::vector<std::string>{"posted", "delayed"}));
}

}  // namespace
