#include <gtest/gtest.h>

#include <QGuiApplication>
#include <filesystem>

#include "Application/Shell/AppDelegate.h"
#include "Application/Shell/Termination.h"
#include "Platform/Foundation/Dispatch.h"
#include "tests/Application/Shell/EditorShellTest.h"

namespace {

namespace fs = std::filesystem;

// The question's Cancel, its fourth button.
constexpr int kCancel = 3;

// The real editor behind the quit, on a note whose file cannot be written
// (a folder stands in its place): the quit's save fails, and the question
// waits for the person while the editor goes on trying to save.
class UnsavedNoteAtQuit : public shelltest::EditorShellTest {
protected:
    void SetUp() override {
        EditorShellTest::SetUp();
        makeEditor(QStringLiteral("note"));
        delegate.frontWindow().setEditorLookup([this]() -> scrivloom::NotePane* { return editor.get(); });
        delegate.setDataHelper(&machine.helper());
        delegate.termination().setExitApplication([this] { ++exits; });
        platform.alerts->sheetsWait = true;
        editor->show();
    }
    void TearDown() override {
        QGuiApplication::setQuitOnLastWindowClosed(true);
        EditorShellTest::TearDown();
    }

    // Types while saves fail and quits: the quit's save fails, and the
    // question is asked.
    void typeAndQuitWhileSavesFail() {
        fs::remove(machine.noteFile());
        fs::create_directory(machine.noteFile());
        placeCaret(4);
        editor_test::type(&view(), QStringLiteral("!"));
        delegate.termination().terminate();
        ASSERT_TRUE(platform::MainLoop::runUntil([this] { return platform.alerts->sheetWaits(); }));
        ASSERT_EQ(platform.alerts->shown.size(), 1u);
        ASSERT_EQ(platform.alerts->shown[0].alert.messageText,
                  QStringLiteral("The note could not be saved."));
    }
    // The note file can be written again.
    void makeRoom() { fs::remove(machine.noteFile()); }

    scrivloom::AppDelegate delegate;
    int exits = 0;
};

// Room is made while the question waits: the editor's next try saves the
// note, so nothing is lost by quitting, and the quit asked for goes on.
TEST_F(UnsavedNoteAtQuit, ARetryThatSavesTheNoteWhileItIsAskedTakesTheQuestionAwayAndQuits) {
    typeAndQuitWhileSavesFail();
    advance(5.1);  // the first try again, which fails too; the next comes 10 s later
    EXPECT_TRUE(platform.alerts->sheetWaits());
    EXPECT_EQ(exits, 0);

    makeRoom();
    advance(10.1);

    EXPECT_EQ(noteOnDisk(), QStringLiteral("note!"));
    EXPECT_FALSE(editor->isDirty());
    EXPECT_FALSE(platform.alerts->sheetWaits()) << "the question stayed after the note was saved";
    EXPECT_EQ(platform.alerts->endedSheets, 1);
    EXPECT_FALSE(delegate.termination().isAskingBeforeQuit());
    EXPECT_EQ(exits, 1) << "the quit asked for never happened";
}

// Cancel goes back to the note with nothing lost: the text stays unsaved
// and the editor's next try writes it, without ending the application.
TEST_F(UnsavedNoteAtQuit, CancelKeepsTheTextUnsavedUntilARetrySavesItAndTheQuitStaysOff) {
    typeAndQuitWhileSavesFail();

    platform.alerts->answerSheet(kCancel);

    EXPECT_TRUE(editor->isVisible());
    EXPECT_FALSE(delegate.termination().isAskingBeforeQuit());
    EXPECT_EQ(editor->noteText(), QStringLiteral("note!"));
    EXPECT_TRUE(editor->isDirty());
    makeRoom();
    advance(5.1);
    EXPECT_EQ(noteOnDisk(), QStringLiteral("note!"));
    EXPECT_FALSE(editor->isDirty());
    EXPECT_EQ(platform.alerts->endedSheets, 0);
    EXPECT_EQ(exits, 0) << "a save after Cancel ended the application";
}

// The signal that asked for a quit comes again before the question could
// be asked (the quit's save still on its way): its sender will not wait, so
// the application ends at once, with the text the note file would not take
// kept, and listed for the next start to say.
TEST_F(UnsavedNoteAtQuit, TheQuitSignalAgainBeforeTheQuestionKeepsTheTextAndEnds) {
    fs::remove(machine.noteFile());
    fs::create_directory(machine.noteFile());
    placeCaret(4);
    editor_test::type(&view(), QStringLiteral("!"));
    testing::internal::CaptureStderr();
    delegate.termination().terminateForSignal();
    delegate.termination().endForSignalAgain();
    testing::internal::GetCapturedStderr();

    EXPECT_EQ(exits, 1);
    const auto copies = editor_test::keptCopies(machine.noteFile(), ".unsent-");
    ASSERT_EQ(copies.size(), 1u) << "the text is in no file";
    EXPECT_EQ(support::readFile(copies[0]), "note!");
    const auto listed = machine.helper().keptTextsNotTold();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].keptIn, copies[0]);
}

}  // namespace
