#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>
#include <string>
#include <vector>

#include "Platform/AppKit/ApplicationStateNotifier.h"
#include "Platform/Foundation/ApplicationNotifications.h"
#include "Platform/Foundation/NotificationCenter.h"

namespace {

using ::testing::ElementsAre;

// The names of the application-state notifications posted while it lives.
class PostedStates {
public:
    PostedStates()
        : active_(observe(platform::kApplicationWillBecomeActiveNotification)),
          resigned_(observe(platform::kApplicationDidResignActiveNotification)) {}
    ~PostedStates() {
        auto& center = platform::NotificationCenter::defaultCenter();
        center.removeObserver(active_);
        center.removeObserver(resigned_);
    }
    PostedStates(const PostedStates&) = delete;
    PostedStates& operator=(const PostedStates&) = delete;

    std::vector<std::string> names;

private:
    platform::NotificationCenter::Token observe(const char* name) {
        return platform::NotificationCenter::defaultCenter().addObserver(
            name, nullptr, [this](const auto& notification) { names.push_back(notification.name); });
    }

    platform::NotificationCenter::Token active_;
    platform::NotificationCenter::Token resigned_;
};

TEST(ApplicationStateNotifier, ShowingAndHidingTheOnlyWindowPostsBecomeActiveAndResign) {
    PostedStates posted;
    {
        platform::ApplicationStateNotifier notifier;
        QWidget window;
        EXPECT_TRUE(platform::ApplicationStateNotifier::isHidden());
        window.show();
        window.activateWindow();
        QApplication::processEvents();
        EXPECT_FALSE(platform::ApplicationStateNotifier::isHidden());
        window.hide();
        QApplication::processEvents();
        EXPECT_TRUE(platform::ApplicationStateNotifier::isHidden());
        window.show();
        window.activateWindow();
        QApplication::processEvents();
    }
    EXPECT_THAT(posted.names, ElementsAre(platform::kApplicationWillBecomeActiveNotification,
                                          platform::kApplicationDidResignActiveNotification,
                                          platform::kApplicationWillBecomeActiveNotification));
}

// A window the window system never gives focus (here a tool tip, which the
// offscreen platform never activates) is still the application in front of
// the person once it is shown.
TEST(ApplicationStateNotifier, AWindowShownWithoutFocusPostsBecomeActiveOnce) {
    if (QGuiApplication::applicationState() == Qt::ApplicationActive) {
        // The offscreen platform keeps the application active once any window
        // had focus; CTest runs this test in a process of its own.
        GTEST_SKIP() << "an earlier test of this process left the application active";
    }
    PostedStates posted;
    {
        platform::ApplicationStateNotifier notifier;
        QWidget window(nullptr, Qt::ToolTip);
        window.show();
        QApplication::processEvents();
        EXPECT_NE(QGuiApplication::applicationState(), Qt::ApplicationActive) << "the window has no focus";
        window.hide();
        QApplication::processEvents();
    }
    EXPECT_THAT(posted.names, ElementsAre(platform::kApplicationWillBecomeActiveNotification,
                                          platform::kApplicationDidResignActiveNotification));
}

}  // namespace
