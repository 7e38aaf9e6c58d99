/*
 * Tests how the shell delegate handles activation, deactivation, quitting and the session's end.
 * The delegate uses a NoteMachine helper for sync readiness, and an exit counter stands in place
 * of ending the process. Activation may show the window or pull a note saved elsewhere, and
 * deactivation may save the note or hide the window. A quit writes unsaved text and waits for the
 * save up to Termination::kQuitTimeout; if the note file cannot be written, it asks a question on
 * the window, and the QuitWithUnsavedNote tests answer it by button index. Time moves only through
 * MainLoop::advance, so timeouts are reached exactly, and WaitingCaptureProgram keeps a screen
 * capture running until endCapture.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <string>

#include "Platform/Foundation/Dispatch.h"
#include "tests/Application/Editor/NoteMachine.h"
#include "tests/Application/Shell/ShellFixture.h"
#include "tests/Application/Shell/WaitingCaptureProgram.h"
#include "tests/support/ManualTime.h"
#include "tests/support/TempDir.h"

namespace shelltest {
namespace {

using scrivloom::Termination;

// The delegate with a note sync of its own, a window that starts hidden,
// the two window settings cleared, and the end of the application counted
// instead of performed.
class Lifecycle : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        // Cleared at both ends so a value from another test cannot change whether activation shows
        // the window or deactivation hides it.
        for (const char* key : {"showOnActivate", "hideOnDeactivate"}) {
            platform::UserDefaults::standard().removeObject(key);
        }
        // The delegate checks this machine's helper, so setReadyToSync changes the readiness the
        // delegate sees.
        delegate->setDataHelper(&machine.helper());
        // Counting the exits lets a test see whether the quit ended the application, and how
        // often; the cancel paths expect 0 and the quitting paths exactly 1.
        delegate->termination().setExitApplication([this] { ++exits; });
        // Every test starts with this text; a quit saves it, and Copy to Clipboard copies it.
        editor.setText(QStringLiteral("the note"));
    }
    void TearDown() override {
        for (const char* key : {"showOnActivate", "hideOnDeactivate"}) {
            platform::UserDefaults::standard().removeObject(key);
        }
        // Put back to Qt's default of true in case a quit path changed it, so the next test starts
        // the same way.
        QGuiApplication::setQuitOnLastWindowClosed(true);
        ShellFixture::TearDown();
    }

    void setSetting(const char* key, bool value) { platform::UserDefaults::standard().setBool(value, key); }
    void setReadyToSync(bool ready) { machine.helper().readyToSync = ready; }

    // Held for the fixture's lifetime; the tests step time with MainLoop::advance rather than
    // waiting for real time to pass.
    support::ManualTime time;
    editor_test::NoteMachine machine;
    int exits = 0;
};

TEST_F(Lifecycle, TheFirstActivationDoesNothingAndLaterOnesShowTheWindow) {
    setSetting("showOnActivate", true);

    // The first activation after a launch counts as the launch's own: it ends the launching state
    // and shows nothing, even with showOnActivate set.
    delegate->applicationDidBecomeActive();
    EXPECT_FALSE(delegate->isLaunching());
    EXPECT_FALSE(editor.hostWindow()->isVisible()) << "the first activation after launch shows nothing";

    delegate->applicationDidBecomeActive();
    EXPECT_TRUE(editor.hostWindow()->isVisible());
}

TEST_F(Lifecycle, TheActivationThatThePaletteCausedOnlyEndsThatState) {
    setSetting("showOnActivate", true);
    delegate->applicationDidBecomeActive();  // the activation of the launch itself
    // Marks the next activation as caused by the service palette, so that activation only clears
    // this flag and leaves the window hidden.
    delegate->outsideRequests().setProcessingService(true);

    delegate->applicationDidBecomeActive();

    EXPECT_FALSE(delegate->outsideRequests().isProcessingService());
    EXPECT_FALSE(editor.hostWindow()->isVisible());
}

// A text saved on another machine reaches the note when the application
// becomes active, unless an earlier text is previewed, a capture runs or
// sync is not ready yet.
TEST_F(Lifecycle, ActivationPullsTheNoteWhenSyncIsReadyButNotDuringAPreviewOrACapture) {
    // Two machines share one sync folder: other saves and mine receives. The delegate is switched
    // to mine's helper for this test.
    support::TempDir syncFolder;
    editor_test::NoteMachine other(syncFolder.path());
    editor_test::NoteMachine mine(syncFolder.path());
    ASSERT_TRUE(other.save(QStringLiteral("from the other machine")));
    ASSERT_TRUE(other.start());
    ASSERT_TRUE(mine.start());
    ASSERT_TRUE(mine.helper().readyToSync.load());
    delegate->setDataHelper(&mine.helper());
    // Uses up the first activation, which does nothing, so each row's activation is a later one.
    delegate->applicationDidBecomeActive();  // the activation of the launch itself
    WaitingCaptureProgram capture(delegate->screenCapture());

    const struct {
        const char* name;
        bool ready;
        bool previewing;
        bool capturing;
        bool pulls;
    } rows[] = {
        {"history preview shown", true, true, false, false},
        {"screen capture runs", true, false, true, false},
        {"sync not ready", false, false, false, false},
        {"sync ready", true, false, false, true},
    };
    int saved = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row saves a freshly numbered text, so a pull counts only if the last received text
        // is this row's own text, not an earlier row's.
        const QString text = QStringLiteral("saved elsewhere %1").arg(++saved);
        ASSERT_TRUE(other.save(text));
        mine.helper().readyToSync = row.ready;
        editor.preview = row.previewing ? std::optional<QString>(QStringLiteral("earlier")) : std::nullopt;
        if (row.capturing) {
            ASSERT_TRUE(delegate->perform("OCRScreen:"));
            ASSERT_TRUE(delegate->screenCapture().isCapturingScreen());
        }

        delegate->applicationDidBecomeActive();
        ASSERT_TRUE(editor_test::settle());

        const bool pulled = !mine.received().empty() && mine.received().back() == text;
        EXPECT_EQ(pulled, row.pulls);
        // Readiness is restored and the capture is ended after each row, so the next row starts
        // from a ready, idle state.
        mine.helper().readyToSync = true;
        if (row.capturing) {
            ASSERT_TRUE(capture.endCapture());
        }
    }
    editor.preview.reset();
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
    // Only a dirty note with sync ready, and with neither a preview nor a capture, is saved on
    // deactivation.
    const Case cases[] = {
        {"dirty, sync ready", true, true, false, false, true},
        {"dirty, preview on show", true, true, true, false, false},
        {"dirty, screen capture", true, true, false, true, false},
        {"dirty, sync not ready (the editor's own timer saves)", false, true, false, false, false},
        {"nothing unsaved", true, false, false, false, false},
    };
    WaitingCaptureProgram capture(delegate->screenCapture());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so the count covers this deactivation only.
        editor.saves.clear();
        setReadyToSync(c.ready);
        editor.dirty = c.dirty;
        editor.preview = c.previewing ? std::optional<QString>(QStringLiteral("earlier")) : std::nullopt;
        if (c.capturing) {
            ASSERT_TRUE(delegate->perform("OCRScreen:"));
            ASSERT_TRUE(delegate->screenCapture().isCapturingScreen());
        }

        delegate->applicationDidResignActive();

        EXPECT_EQ(editor.saves.size(), c.saves ? 1u : 0u);
        if (c.capturing) {
            ASSERT_TRUE(capture.endCapture());
        }
    }
}

TEST_F(Lifecycle, DeactivationHidesTheWindowWhenAskedExceptDuringACapture) {
    setSetting("hideOnDeactivate", true);
    editor.hostWindow()->show();
    WaitingCaptureProgram capture(delegate->screenCapture());

    ASSERT_TRUE(delegate->perform("OCRScreen:"));
    ASSERT_TRUE(delegate->screenCapture().isCapturingScreen());
    // The capture's review comes back on the window while its run is still
    // under way; switching away then must leave it there.
    editor.hostWindow()->show();
    delegate->applicationDidResignActive();
    EXPECT_TRUE(editor.hostWindow()->isVisible());

    // Once the capture has ended, the same deactivation hides the window as hideOnDeactivate asks.
    ASSERT_TRUE(capture.endCapture());
    delegate->applicationDidResignActive();
    EXPECT_FALSE(editor.hostWindow()->isVisible());
}

TEST_F(Lifecycle, QuittingWithNothingToSaveEndsAtOnce) {
    EXPECT_EQ(delegate->termination().shouldTerminate(), Termination::TerminateReply::Now);
    // With hasEditor false, even a dirty note gives Now, and nothing is saved.
    hasEditor = false;
    editor.dirty = true;
    EXPECT_EQ(delegate->termination().shouldTerminate(), Termination::TerminateReply::Now);
    EXPECT_TRUE(editor.saves.empty());
}

TEST_F(Lifecycle, QuittingWritesUnsavedChangesWithSyncOffAndEndsWhenTheSaveEnded) {
    setReadyToSync(false);
    editor.dirty = true;
    editor.hostWindow()->show();

    // terminate starts the save and returns while it runs; the quit stays pending, with the window
    // shown, until the save ends.
    delegate->termination().terminate();

    ASSERT_EQ(editor.saves, std::vector<QString>{QStringLiteral("the note")});
    EXPECT_TRUE(editor.hostWindow()->isVisible()) << "the note's window stays until the quit ends";
    EXPECT_TRUE(delegate->termination().isTerminationPending());
    EXPECT_EQ(exits, 0) << "the save has not ended yet";

    editor.finishSaves();
    // advance(0) runs the work queued when the save ended, and that work performs the exit.
    platform::MainLoop::advance(0);
    EXPECT_EQ(exits, 1);
    // Moving past the quit timeout shows that its timer finds no quit pending and does not exit a
    // second time.
    platform::MainLoop::advance(Termination::kQuitTimeout);
    EXPECT_EQ(exits, 1) << "the later reply finds no quit pending";
}

TEST_F(Lifecycle, QuitWaitsForASlowSaveAndEndsAfterFiveSecondsAtTheLatest) {
    setReadyToSync(true);

    delegate->termination().terminate();
    ASSERT_EQ(editor.saves.size(), 1u) << "with sync ready the note is saved and uploaded";

    // Just under the timeout nothing happens, and a second terminate adds no save; the last 0.1
    // reaches kQuitTimeout and exits while the save is still unfinished.
    platform::MainLoop::advance(Termination::kQuitTimeout - 0.1);
    EXPECT_EQ(exits, 0);
    delegate->termination().terminate();
    EXPECT_EQ(editor.saves.size(), 1u) << "a second quit while one waits asks nothing more";
    platform::MainLoop::advance(0.1);
    EXPECT_EQ(exits, 1);

    // A save that ends after the timeout's exit must not exit again.
    editor.finishSaves();
    platform::MainLoop::advance(0);
    EXPECT_EQ(exits, 1);
}

// With sync ready, the quit saves a note that has nothing unsaved, for the
// upload; should that save fail (a full disk, a file this run left unread in
// the note's place), nothing typed is lost, and nothing is asked.
TEST_F(Lifecycle, AQuitWithNothingUnsavedEndsWhenItsSaveFails) {
    setReadyToSync(true);
    editor.dirty = false;

    delegate->termination().terminate();
    ASSERT_EQ(editor.saves.size(), 1u);
    // The save fails with a message, but since nothing was dirty the quit exits without a question
    // or an alert.
    editor.finishSaves(scrivloom::SaveResult{"no room"});
    platform::MainLoop::advance(0);

    EXPECT_TRUE(editor.questions.empty()) << "asked about changes that were never made";
    EXPECT_TRUE(platform.alerts->shown.empty());
    EXPECT_EQ(exits, 1);
}

// A quit whose save could not write the note file: the window comes back
// and the question waits for the person; quitting again asks nothing more.
class QuitWithUnsavedNote : public Lifecycle {
protected:
    void SetUp() override {
        Lifecycle::SetUp();
        // Installs the test's answering panels and keeps the previous presenter, so TearDown can
        // restore it; Save Elsewhere answers go through panels->answer.
        previousPanels = platform::FilePanelPresenter::setCurrent(panels);
        // Every test here starts dirty with the window shown, so the quit has text that it must
        // write.
        editor.dirty = true;
        editor.hostWindow()->show();
    }
    void TearDown() override {
        platform::FilePanelPresenter::setCurrent(previousPanels);
        Lifecycle::TearDown();
    }

    // Quits, the save ends with `failure`, and the question in the window's
    // bar is answered with `answer`.
    void quitAndFail(const std::string& failure, int answer) {
        // Counting the questions first means the check looks for exactly one new question,
        // whatever was asked before.
        const std::size_t asked = editor.questions.size();
        delegate->termination().terminate();
        // Expects this quit's save to be the first one in the test.
        ASSERT_EQ(editor.saves.size(), 1u);
        editor.finishSaves(scrivloom::SaveResult{failure});
        // Runs the save's completion, which puts the question on the window.
        platform::MainLoop::advance(0);
        ASSERT_EQ(editor.questions.size(), asked + 1) << "nothing was asked";
        editor.answerQuestion(answer);
    }

    support::TempDir elsewhere;
    std::shared_ptr<AnsweringPanels> panels = std::make_shared<AnsweringPanels>();
    std::shared_ptr<platform::FilePanelPresenter> previousPanels;
};

TEST_F(QuitWithUnsavedNote, QuitAnywayEndsTheApplicationAfterSayingWhy) {
    // Answers are button indices in the order checked below, so 2 is Quit Anyway.
    quitAndFail("cannot write /data/.text.txt.Ab12Cd: No space left on device", 2);

    ASSERT_EQ(editor.questions.size(), 1u);
    EXPECT_TRUE(platform.alerts->shown.empty()) << "asked on a sheet, which takes the keys typed meanwhile";
    const platform::Alert& shown = editor.questions[0];
    EXPECT_EQ(shown.messageText, QStringLiteral("The note could not be saved."));
    EXPECT_TRUE(shown.informativeText.startsWith(
        QStringLiteral("cannot write /data/.text.txt.Ab12Cd: No space left on device.")));
    EXPECT_EQ(shown.buttons,
              (QStringList{QStringLiteral("Save Elsewhere…"), QStringLiteral("Copy to Clipboard"),
                           QStringLiteral("Quit Anyway"), QStringLiteral("Cancel")}));
    EXPECT_EQ(exits, 1);
}

// Cancel is the way back to the note: the quit is called off, and the text
// stays in the note, unsaved, for a later save to try again.
TEST_F(QuitWithUnsavedNote, CancelGoesBackToTheNoteAndCallsTheQuitOff) {
    // 3 is Cancel.
    quitAndFail("no room", 3);

    EXPECT_TRUE(editor.hostWindow()->isVisible());
    EXPECT_FALSE(delegate->termination().isAskingBeforeQuit());
    EXPECT_TRUE(QGuiApplication::quitOnLastWindowClosed());
    EXPECT_EQ(platform.pasteboard->string(), std::nullopt) << "Cancel copies nothing";
    EXPECT_TRUE(panels->shown.empty());
    EXPECT_EQ(editor.string(), QStringLiteral("the note"));
    EXPECT_TRUE(editor.isDirty());
    // Moving twice the timeout shows that Cancel also stopped the quit's timer.
    platform::MainLoop::advance(Termination::kQuitTimeout * 2);
    EXPECT_EQ(exits, 0) << "the quit went on after Cancel";
}

TEST_F(QuitWithUnsavedNote, CopyToClipboardCopiesTheNoteAndStays) {
    // 1 is Copy to Clipboard.
    quitAndFail("no room", 1);

    EXPECT_EQ(platform.pasteboard->string(), QStringLiteral("the note"));
    EXPECT_TRUE(editor.hostWindow()->isVisible()) << "the note comes back to be pasted elsewhere";
    EXPECT_FALSE(delegate->termination().isAskingBeforeQuit());
    EXPECT_TRUE(QGuiApplication::quitOnLastWindowClosed());
    platform::MainLoop::advance(Termination::kQuitTimeout * 2);
    EXPECT_EQ(exits, 0) << "the quit's timeout ended the application anyway";

    // Asked again, the person may now let go.
    delegate->termination().terminate();
    // The count is 2 because editor.saves is not cleared between the two quits.
    ASSERT_EQ(editor.saves.size(), 2u);
    editor.finishSaves(scrivloom::SaveResult{"no room"});
    platform::MainLoop::advance(0);
    ASSERT_EQ(editor.questions.size(), 2u);
    // Quit Anyway, this time.
    editor.answerQuestion(2);
    EXPECT_EQ(exits, 1);
}

TEST_F(QuitWithUnsavedNote, SaveElsewhereWritesTheNoteToTheChosenFileAndQuits) {
    // 0 is Save Elsewhere: it opens a save panel and leaves the quit waiting, and a terminate
    // while the panel is open starts no new save.
    quitAndFail("no room", 0);
    ASSERT_EQ(panels->shown.size(), 1u);
    EXPECT_TRUE(panels->shown[0].save);
    EXPECT_EQ(exits, 0);
    EXPECT_TRUE(delegate->termination().isAskingBeforeQuit());
    delegate->termination().terminate();
    EXPECT_EQ(editor.saves.size(), 1u) << "a quit while the question is open asks nothing more";

    // Answering the panel with a path writes the text there and then exits.
    panels->answer(QString::fromStdString((elsewhere / "kept.txt").string()));
    EXPECT_EQ(support::readFile(elsewhere / "kept.txt"), "the note");
    EXPECT_EQ(exits, 1);
}

TEST_F(QuitWithUnsavedNote, SaveElsewhereThatFailsAsksAgainAndACancelledPanelStays) {
    quitAndFail("no room", 0);
    // The chosen path's folder does not exist, so that write fails and a second question names the
    // folder.
    panels->answer(QString::fromStdString((elsewhere / "missing" / "kept.txt").string()));
    ASSERT_EQ(editor.questions.size(), 2u);
    EXPECT_TRUE(editor.questions[1].informativeText.contains(
        QString::fromStdString((elsewhere / "missing").string())));
    // Save Elsewhere again opens a second panel; cancelling it with nullopt ends the asking but
    // leaves the application running.
    editor.answerQuestion(0);
    EXPECT_EQ(exits, 0);

    ASSERT_EQ(panels->shown.size(), 2u);
    panels->answer(std::nullopt);
    EXPECT_EQ(exits, 0);
    EXPECT_FALSE(delegate->termination().isAskingBeforeQuit());
    EXPECT_TRUE(editor.hostWindow()->isVisible());
    platform::MainLoop::advance(Termination::kQuitTimeout * 2);
    EXPECT_EQ(exits, 0);
}

// The quit waits at most five seconds for an upload, but a note file that
// could not take the text is asked about however long the upload takes.
TEST_F(QuitWithUnsavedNote, ATimeoutAfterAFailedWriteAsksInsteadOfQuitting) {
    // Points the machine's note file into a folder that does not exist, so its save records a
    // write failure before the quit starts.
    machine.defaults().setString((elsewhere / "missing" / "note.txt").string(), "customFilePath");
    ASSERT_TRUE(machine.save(QStringLiteral("the note")));
    ASSERT_TRUE(machine.helper().writeFailure().has_value());
    setReadyToSync(true);

    delegate->termination().terminate();
    // The quit's timeout passes while the save still runs; with a recorded write failure, the
    // timeout asks instead of exiting.
    platform::MainLoop::advance(Termination::kQuitTimeout);

    ASSERT_EQ(editor.questions.size(), 1u);
    editor.answerQuestion(1);
    EXPECT_EQ(exits, 0);
    // The save then ends with that same failure after the person has answered Copy, and it must
    // not ask a second time.
    editor.finishSaves(scrivloom::SaveResult{*machine.helper().writeFailure()});
    platform::MainLoop::advance(0);
    EXPECT_EQ(editor.questions.size(), 1u) << "the late end of the save asked again";
    EXPECT_EQ(exits, 0);
}

// The session manager asks before the session ends, and may be told to
// stop it: the note is written then, and a note file that could not take it
// is said, so that the person can be asked while the session still waits.
TEST_F(QuitWithUnsavedNote, TheSessionsEndWritesTheNoteAndSaysWhatTheFileCouldNotTake) {
    machine.defaults().setString((elsewhere / "missing" / "note.txt").string(), "customFilePath");
    ASSERT_TRUE(machine.save(QStringLiteral("the note")));
    // This is the message the helper recorded; saveForSessionEnd must return it for dirty text.
    const std::optional<std::string> failing = machine.helper().writeFailure();
    ASSERT_TRUE(failing.has_value());
    // Only dirty text that did not come from standard input is written; the other two rows write
    // nothing and return no message.
    const struct {
        const char* name;
        bool dirty;
        bool fromStandardInput;
        std::size_t saves;
        std::optional<std::string> said;
    } rows[] = {
        {"unsaved changes the file cannot take", true, false, 1, failing},
        {"nothing unsaved", false, false, 0, std::nullopt},
        {"text from standard input, printed at the quit instead", true, true, 0, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        editor.saves.clear();
        editor.dirty = row.dirty;
        // Set on each row, so only the third row has standard-input text.
        delegate->outsideRequests().setStdinText(
            row.fromStandardInput ? std::optional(QStringLiteral("piped")) : std::nullopt);

        EXPECT_EQ(delegate->termination().saveForSessionEnd(), row.said);
        EXPECT_EQ(editor.saves.size(), row.saves);
    }
    EXPECT_EQ(exits, 0);
    EXPECT_TRUE(editor.questions.empty()) << "asked before the session let the application ask";
}

TEST_F(Lifecycle, QuittingWithStandardInputTextPrintsItInsteadOfSaving) {
    delegate->outsideRequests().setStdinText(QStringLiteral("piped"));
    editor.setText(QStringLiteral("piped, then edited"));
    editor.dirty = true;
    setReadyToSync(true);

    // With standard-input text, the quit prints the edited text with a trailing newline, saves
    // nothing even with sync ready, and exits at once.
    testing::internal::CaptureStdout();
    delegate->termination().terminate();
    const std::string printed = testing::internal::GetCapturedStdout();

    EXPECT_EQ(printed, "piped, then edited\n");
    EXPECT_TRUE(editor.saves.empty());
    EXPECT_EQ(exits, 1);
}

}  // namespace
}  // namespace shelltest
