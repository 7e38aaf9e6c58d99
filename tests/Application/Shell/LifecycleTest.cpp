#include <gtest/gtest.h>

#include <QGuiApplication>
#include <string>

#include "Platform/Foundation/Dispatch.h"
#include "tests/Application/Editor/NoteMachine.h"
#include "tests/Application/Shell/ShellFixture.h"
#include "tests/support/ManualTime.h"

namespace shelltest {
namespace {

using scrivloom::AppDelegate;

// The delegate with a note sync of its own, a window that starts hidden,
// the two window settings cleared, and the end of the application counted
// instead of performed.
class Lifecycle : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        for (const char* key : {"showOnActivate", "hideOnDeactivate"}) {
            platform::UserDefaults::standard().removeObject(key);
        }
        delegate->setDataHelper(&machine.helper());
        delegate->setExitApplication([this] { ++exits; });
        editor.setText(QStringLiteral("the note"));
    }
    void TearDown() override {
        for (const char* key : {"showOnActivate", "hideOnDeactivate"}) {
            platform::UserDefaults::standard().removeObject(key);
        }
        QGuiApplication::setQuitOnLastWindowClosed(true);
        ShellFixture::TearDown();
    }

    void setSetting(const char* key, bool value) { platform::UserDefaults::standard().setBool(value, key); }
    void setReadyToSync(bool ready) { machine.helper().readyToSync = ready; }

    support::ManualTime time;
    editor_test::NoteMachine machine;
    int exits = 0;
};

TEST_F(Lifecycle, TheFirstActivationDoesNothingAndLaterOnesShowTheWindow) {
    setSetting("showOnActivate", true);

    delegate->applicationDidBecomeActive();
    EXPECT_FALSE(delegate->isLaunching);
    EXPECT_FALSE(editor.window()->isVisible()) << "the first activation after launch shows nothing";

    delegate->applicationDidBecomeActive();
    EXPECT_TRUE(editor.window()->isVisible());
}

TEST_F(Lifecycle, TheActivationThatThePaletteCausedOnlyEndsThatState) {
    setSetting("showOnActivate", true);
    delegate->isLaunching = false;
    delegate->isProcessingService = true;

    delegate->applicationDidBecomeActive();

    EXPECT_FALSE(delegate->isProcessingService);
    EXPECT_FALSE(editor.window()->isVisible());
}

TEST_F(Lifecycle, DeactivationSavesUnsavedChangesWithSyncReadyButNeverAPreview) {
    struct Case {
        const char* name;
        bool ready;
        bool dirty;
        bool previewing;
        bool capturing;
        bool saves;
    };
    const Case cases[] = {
        {"dirty, sync ready", true, true, false, false, true},
        {"dirty, preview on show", true, true, true, false, false},
        {"dirty, screen capture", true, true, false, true, false},
        {"dirty, sync not ready (the editor's own timer saves)", false, true, false, false, false},
        {"nothing unsaved", true, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor.saves.clear();
        setReadyToSync(c.ready);
        editor.dirty = c.dirty;
        editor.preview = c.previewing ? std::optional<QString>(QStringLiteral("earlier")) : std::nullopt;
        delegate->isCapturingScreen = c.capturing;

        delegate->applicationDidResignActive();

        EXPECT_EQ(editor.saves.size(), c.saves ? 1u : 0u);
    }
}

TEST_F(Lifecycle, DeactivationHidesTheWindowWhenAskedExceptDuringACapture) {
    setSetting("hideOnDeactivate", true);
    editor.window()->show();

    delegate->isCapturingScreen = true;
    delegate->applicationDidResignActive();
    EXPECT_TRUE(editor.window()->isVisible());

    delegate->isCapturingScreen = false;
    delegate->applicationDidResignActive();
    EXPECT_FALSE(editor.window()->isVisible());
}

TEST_F(Lifecycle, QuittingWithNothingToSaveEndsAtOnce) {
    EXPECT_EQ(delegate->shouldTerminate(), AppDelegate::TerminateReply::Now);
    hasEditor = false;
    editor.dirty = true;
    EXPECT_EQ(delegate->shouldTerminate(), AppDelegate::TerminateReply::Now);
    EXPECT_TRUE(editor.saves.empty());
}

TEST_F(Lifecycle, QuittingWritesUnsavedChangesWithSyncOffAndEndsWhenTheSaveEnded) {
    setReadyToSync(false);
    editor.dirty = true;
    editor.window()->show();

    delegate->terminate();

    ASSERT_EQ(editor.saves, std::vector<QString>{QStringLiteral("the note")});
    EXPECT_FALSE(editor.window()->isVisible()) << "the windows close at once";
    EXPECT_TRUE(delegate->isTerminationPending());
    EXPECT_EQ(exits, 0) << "the save has not ended yet";

    editor.finishSaves();
    platform::MainLoop::advance(0);
    EXPECT_EQ(exits, 1);
    platform::MainLoop::advance(AppDelegate::kQuitTimeout);
    EXPECT_EQ(exits, 1) << "the later reply finds no quit pending";
}

TEST_F(Lifecycle, QuitWaitsForASlowSaveAndEndsAfterFiveSecondsAtTheLatest) {
    setReadyToSync(true);

    delegate->terminate();
    ASSERT_EQ(editor.saves.size(), 1u) << "with sync ready the note is saved and uploaded";

    platform::MainLoop::advance(AppDelegate::kQuitTimeout - 0.1);
    EXPECT_EQ(exits, 0);
    delegate->terminate();
    EXPECT_EQ(editor.saves.size(), 1u) << "a second quit while one waits asks nothing more";
    platform::MainLoop::advance(0.1);
    EXPECT_EQ(exits, 1);

    editor.finishSaves();
    platform::MainLoop::advance(0);
    EXPECT_EQ(exits, 1);
}

TEST_F(Lifecycle, QuittingWithStandardInputTextPrintsItInsteadOfSaving) {
    delegate->stdinText = QStringLiteral("piped");
    editor.setText(QStringLiteral("piped, then edited"));
    editor.dirty = true;
    setReadyToSync(true);

    testing::internal::CaptureStdout();
    delegate->terminate();
    const std::string printed = testing::internal::GetCapturedStdout();

    EXPECT_EQ(printed, "piped, then edited\n");
    EXPECT_TRUE(editor.saves.empty());
    EXPECT_EQ(exits, 1);
}

}  // namespace
}  // namespace shelltest
