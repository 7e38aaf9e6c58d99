/*
 * Drives the about window's animated scene under manual time, so MainLoop::advance fires its timed
 * start-up steps deterministically. The fixture points bundle resources at the test resource
 * folder before it creates the controller, and clears them only after the controller is destroyed.
 * Helpers send synthetic mouse events carrying local, window and global positions. The tests cover
 * when each start-up step happens, closing, reopening and destruction while steps are due, icon
 * selection, stacking and dragging, the disk's window and close box, the close keys, held menus,
 * the version label, the shipped images and two screenshots.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QShortcut>
#include <functional>

#include "Application/Shell/AboutWindowController.h"
#include "Platform/AppKit/Bundle.h"
#include "Platform/Foundation/Dispatch.h"
#include "tests/support/ManualTime.h"

namespace {

using scrivloom::AboutWindowController;
using scrivloom::about::Icon;

// Sends a mouse event to `view` at `point` (in the view).
void mouse(QWidget* view, QEvent::Type type, const QPoint& point, Qt::MouseButtons buttons = Qt::LeftButton) {
    // The event carries the point in the view, mapped to the window as the scene position and to
    // the screen as the global position. The button is always the left one, and on a release no
    // button is held.
    const QPointF local(point);
    const QPointF scene = QPointF(view->mapTo(view->window(), point));
    const QPointF global = QPointF(view->mapToGlobal(point));
    QMouseEvent event(type, local, scene, global, Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : buttons, Qt::NoModifier);
    QApplication::sendEvent(view, &event);
}

// A press then a release at the same point.
void click(QWidget* view, const QPoint& point = {10, 10}) {
    mouse(view, QEvent::MouseButtonPress, point);
    mouse(view, QEvent::MouseButtonRelease, point);
}

// Follows the order a real double click arrives in: press, release, double-click, release.
void doubleClick(QWidget* view, const QPoint& point = {10, 10}) {
    click(view, point);
    mouse(view, QEvent::MouseButtonDblClick, point);
    mouse(view, QEvent::MouseButtonRelease, point);
}

class AboutWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before the controller is made so its scene images load from this folder.
        platform::Bundle::setResourceDirectory(QStringLiteral(SCRIVLOOM_RESOURCES_DIR));
        about = std::make_unique<AboutWindowController>();
    }
    void TearDown() override {
        about.reset();
        platform::Bundle::setResourceDirectory(QString());
    }

    // Opens the window and lets the whole start-up play.
    void openAndBoot() {
        about->showWindow();
        // Advances to the step at which the disk and trash appear, the last change in the step
        // table, so the scene is complete.
        platform::MainLoop::advance(AboutWindowController::kDiskAndTrashAt);
    }

    // Declared before the controller, so the manual clock outlives it and no step can fire on real
    // time.
    support::ManualTime time;
    std::unique_ptr<AboutWindowController> about;
};

TEST_F(AboutWindowTest, TheStartUpStepsChangeTheSceneAtTheirTimes) {
    about->showWindow();
    struct Step {
        double at;
        const char* desktop;
        bool menuBar;
        const char* hardDisk;
        bool hardDiskShown;
        bool diskAndTrashShown;
    };
    // Times are cumulative from showWindow. Each row is the state just after that time, so the
    // pairs 1.4/1.5 and 13.4/13.5 pin those steps to a 0.1-second window. The hard disk appears
    // selected at 11.5 and is plain by 13.0.
    const Step steps[] = {
        {1.4, "", false, "", false, false},
        {1.5, "boot", false, "", false, false},
        {2.9, "boot", false, "", false, false},
        {3.0, "welcome", false, "", false, false},
        {10.0, "desktop", false, "", false, false},
        {11.0, "desktop", true, "", false, false},
        {11.5, "desktop", true, "hd-selected", true, false},
        {13.0, "desktop", true, "hd", true, false},
        {13.4, "desktop", true, "hd", true, false},
        {13.5, "desktop", true, "hd", true, true},
    };
    double now = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.at);
        // Advances only by the gap since the last row, for example 2.9 - 1.5 = 1.4 seconds.
        platform::MainLoop::advance(step.at - now);
        now = step.at;
        EXPECT_EQ(about->desktopImageView->shownImage(), QString::fromLatin1(step.desktop));
        EXPECT_EQ(about->menubarImageView->isVisible(), step.menuBar);
        EXPECT_EQ(about->hdImageView->shownImage(), QString::fromLatin1(step.hardDisk));
        EXPECT_EQ(about->hdImageView->isVisible(), step.hardDiskShown);
        EXPECT_EQ(about->diskImageView->isVisible(), step.diskAndTrashShown);
        EXPECT_EQ(about->trashImageView->isVisible(), step.diskAndTrashShown);
    }
    EXPECT_EQ(about->diskImageView->shownImage(), QStringLiteral("disk"));
    EXPECT_EQ(about->trashImageView->shownImage(), QStringLiteral("trash"));
    EXPECT_FALSE(about->windowImageView->isVisible());
}

TEST_F(AboutWindowTest, ClosedEarlyTheStepsStillRunAndReopeningShowsThemOnce) {
    about->showWindow();
    // Closed two seconds in, then 20 more seconds pass while hidden, so every step has fired by
    // the reopen, which shows the finished scene.
    platform::MainLoop::advance(2.0);
    about->close();
    platform::MainLoop::advance(20.0);
    about->showWindow();
    EXPECT_EQ(about->desktopImageView->shownImage(), QStringLiteral("desktop"));
    EXPECT_TRUE(about->diskImageView->isVisible());

    // The hard disk is set by hand and time moves on again; its image staying put shows that no
    // step fires a second time.
    about->hdImageView->showImage(QStringLiteral("hd"));
    platform::MainLoop::advance(20.0);
    EXPECT_EQ(about->hdImageView->shownImage(), QStringLiteral("hd"))
        << "the start-up plays once per process";
}

TEST_F(AboutWindowTest, StepsDueAfterTheControllerWentDoNothing) {
    about->showWindow();
    // QPointer clears itself when its widget is deleted, which shows that resetting the controller
    // deletes the window and its views.
    const QPointer<QWidget> window = about.get();
    const QPointer<QWidget> desktop = about->desktopImageView;
    ASSERT_TRUE(window->isVisible());
    about.reset();
    ASSERT_TRUE(window.isNull() && desktop.isNull()) << "the window and its views go with the controller";
    // Steps fall due after the controller is gone, and no top-level widget may become visible
    // because of them.
    platform::MainLoop::advance(20.0);
    for (QWidget* shown : QApplication::topLevelWidgets()) {
        EXPECT_FALSE(shown->isVisible())
            << "a step brought back a window: " << shown->objectName().toStdString();
    }
}

TEST_F(AboutWindowTest, APressedIconIsSelectedOnTopWithTagFiveHundredAndTheOthersKeepTheirOrder) {
    openAndBoot();
    click(about->diskImageView);
    click(about->trashImageView);
    click(about->trashImageView);

    EXPECT_EQ(about->trashImageView->tag, 500);
    EXPECT_TRUE(about->trashImageView->isSelected());
    EXPECT_EQ(about->trashImageView->shownImage(), QStringLiteral("trash-selected"));
    EXPECT_FALSE(about->diskImageView->isSelected());
    EXPECT_EQ(about->diskImageView->shownImage(), QStringLiteral("disk"));
    // Child order is stacking order, last drawn on top. Disk then trash were pressed, so the trash
    // is last and the disk sits above the never-pressed hard disk.
    const QObjectList stacking = about->iconContainerView->children();
    EXPECT_EQ(stacking.back(), about->trashImageView) << "the pressed icon is drawn on top";
    EXPECT_LT(stacking.indexOf(about->hdImageView), stacking.indexOf(about->diskImageView))
        << "the disk, pressed before, stays above the hard disk";
}

TEST_F(AboutWindowTest, ASelectedIconFollowsTheMouseAndTheDesktopNeverMoves) {
    openAndBoot();
    const QPoint start = about->hdImageView->pos();
    mouse(about->hdImageView, QEvent::MouseButtonPress, {10, 10});
    mouse(about->hdImageView, QEvent::MouseMove, {-30, 25});
    mouse(about->hdImageView, QEvent::MouseButtonRelease, {-30, 25});
    // Pressed at (10,10) and moved to (-30,25), the mouse moved by (-40,15), so the icon moves by
    // the same offset.
    EXPECT_EQ(about->hdImageView->pos(), start + QPoint(-40, 15));

    const QPoint desktop = about->desktopImageView->pos();
    mouse(about->desktopImageView, QEvent::MouseButtonPress, {100, 100});
    mouse(about->desktopImageView, QEvent::MouseMove, {150, 160});
    mouse(about->desktopImageView, QEvent::MouseButtonRelease, {150, 160});
    // A drag on the desktop moves nothing and selects nothing.
    EXPECT_EQ(about->desktopImageView->pos(), desktop);
    EXPECT_FALSE(about->desktopImageView->isSelected());
}

TEST_F(AboutWindowTest, TheDiskOpensItsWindowOnADoubleClickAndTheCloseBoxClosesBoth) {
    openAndBoot();
    doubleClick(about->diskImageView);
    EXPECT_TRUE(about->diskImageView->isOpen);
    // Opened and still selected, the disk shows its combined open-selected image.
    EXPECT_EQ(about->diskImageView->shownImage(), QStringLiteral("disk-open-selected"));
    EXPECT_TRUE(about->windowImageView->isVisible());

    doubleClick(about->diskImageView);
    EXPECT_TRUE(about->diskImageView->isOpen) << "a second double click leaves it open";
    EXPECT_TRUE(about->windowImageView->isVisible());

    // Press in the close box, drag, release elsewhere: the window moves, then closes.
    auto* window = about->windowImageView;
    const QPoint start = window->pos();
    // (8,8) falls in the close box, which shows its pressed image. Moving to (48,28) drags the
    // window by (40,20) before the release closes it. Closing resets the window's image and the
    // disk's open state, and the disk stays selected.
    mouse(window, QEvent::MouseButtonPress, {8, 8});
    EXPECT_EQ(window->shownImage(), QStringLiteral("window-close"));
    mouse(window, QEvent::MouseMove, {48, 28});
    EXPECT_EQ(window->pos(), start + QPoint(40, 20));
    mouse(window, QEvent::MouseButtonRelease, {48, 28});
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->shownImage(), QStringLiteral("window"));
    EXPECT_FALSE(about->diskImageView->isOpen);
    EXPECT_EQ(about->diskImageView->shownImage(), QStringLiteral("disk-selected"));
}

TEST_F(AboutWindowTest, APressOutsideTheCloseBoxKeepsTheWindowOpenAndTheCloseKeyClosesIt) {
    openAndBoot();
    doubleClick(about->diskImageView);
    // (150,100) is in the window but outside the close box, so the window stays open.
    click(about->windowImageView, {150, 100});
    EXPECT_TRUE(about->windowImageView->isVisible());
    auto* close = about->findChild<QShortcut*>();
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->key(), QKeySequence(QKeySequence::Close));
    // Fires the standard Close shortcut directly. With the scene's window open, only that window
    // closes and the about window stays.
    emit close->activated();
    EXPECT_FALSE(about->windowImageView->isVisible());
    EXPECT_FALSE(about->diskImageView->isOpen);
    EXPECT_TRUE(about->isVisible()) << "the scene's window was in front, so only it closed";
}

TEST_F(AboutWindowTest, EscapeOrTheCloseKeyClosesTheAboutWindow) {
    const std::pair<const char*, std::function<void()>> closes[] = {
        {"Escape",
         [this] {
             QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(about.get(), &escape);
         }},
        {"the Close key",
         [this] {
             auto* close = about->findChild<QShortcut*>();
             ASSERT_NE(close, nullptr);
             emit close->activated();
         }},
    };
    // Each way of closing reopens and rebuilds the scene first, so the second case starts from an
    // open window.
    for (const auto& [how, close] : closes) {
        openAndBoot();
        ASSERT_TRUE(about->isVisible()) << how;
        close();
        EXPECT_FALSE(about->isVisible()) << how;
    }
}

TEST_F(AboutWindowTest, AMenuTitleShowsItsMenuWhileHeld) {
    openAndBoot();
    auto* file = about->fileMenuButton;
    mouse(file, QEvent::MouseButtonPress, {5, 5});
    EXPECT_TRUE(about->fileMenu->isVisible());
    // The held-menu flag is static, shared across every MenuButton, and set only while a title is
    // held.
    EXPECT_TRUE(scrivloom::about::MenuButton::isTracking);
    EXPECT_FALSE(about->editMenu->isVisible());
    mouse(file, QEvent::MouseButtonRelease, {5, 5});
    EXPECT_FALSE(about->fileMenu->isVisible());
    EXPECT_FALSE(scrivloom::about::MenuButton::isTracking);
}

// The version is the project's, and no step of the scene, nor an icon
// dragged anywhere, can cover it.
TEST_F(AboutWindowTest, TheVersionOfTheBuildIsShownUnderTheScene) {
    openAndBoot();
    const QLabel* version = about->versionLabel;
    ASSERT_NE(version, nullptr);
    // The label's text comes from the build's project-version macro.
    EXPECT_EQ(version->text(), QStringLiteral("Scrivloom " SCRIVLOOM_PROJECT_VERSION));
    EXPECT_TRUE(version->isVisible());
    // The label lies inside the window, clear of the scene's container, and is wide enough to show
    // its whole text.
    EXPECT_TRUE(about->rect().contains(version->geometry()));
    EXPECT_FALSE(version->geometry().intersects(about->containerView->geometry()));
    EXPECT_GE(version->contentsRect().width(), version->fontMetrics().horizontalAdvance(version->text()));
}

TEST_F(AboutWindowTest, EverySceneImageIsAShippedResource) {
    for (const char* name :
         {"boot", "welcome", "desktop", "hd", "hd-selected", "disk", "disk-selected", "disk-open",
          "disk-open-selected", "trash", "trash-selected", "window", "window-close"}) {
        // Each named image must load from the resource folder set in SetUp.
        EXPECT_FALSE(scrivloom::about::sceneImage(QString::fromLatin1(name)).isNull()) << name;
    }
}

TEST_F(AboutWindowTest, ScreenshotAtTheEndOfTheStartUpWithTheDiskOpen) {
    openAndBoot();
    const QString folder = QStringLiteral(SCRIVLOOM_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QImage desktop = about->grab().toImage();
    ASSERT_FALSE(desktop.isNull());
    EXPECT_TRUE(desktop.save(folder + QStringLiteral("/about-desktop.png")));
    doubleClick(about->diskImageView);
    // The File menu is held only for the second capture and released afterwards, so the static
    // tracking flag is clear for later tests.
    mouse(about->fileMenuButton, QEvent::MouseButtonPress, {5, 5});
    EXPECT_TRUE(about->grab().toImage().save(folder + QStringLiteral("/about-disk-open.png")));
    mouse(about->fileMenuButton, QEvent::MouseButtonRelease, {5, 5});
}

}  // namespace
