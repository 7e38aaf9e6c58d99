#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Application/Editor/SaveFailureBar.h"
#include "Application/Shell/AppDelegate.h"
#include "Application/Shell/Termination.h"
#include "Platform/AppKit/Alert.h"
#include "Platform/Foundation/Dispatch.h"
#include "tests/Application/Shell/EditorShellTest.h"

namespace {

namespace fs = std::filesystem;

// The real editor behind the quit. Once its note file cannot be written (a
// folder stands in its place), the quit's save fails, and the question
// waits in the window's bar for the person while the editor goes on trying
// to save.
class UnsavedNoteAtQuit : public shelltest::EditorShellTest {
protected:
    void SetUp() override {
        EditorShellTest::SetUp();
        makeEditor(QStringLiteral("note"));
        delegate.frontWindow().setEditorLookup([this]() -> scrivloom::NotePane* { return editor.get(); });
        delegate.setDataHelper(&machine.helper());
        delegate.termination().setExitApplication([this] { ++exits; });
        editor->show();
    }
    void TearDown() override {
        QGuiApplication::setQuitOnLastWindowClosed(true);
        EditorShellTest::TearDown();
    }

    // The answer `title` of the question on show in the window's bar, or
    // null.
    QPushButton* answer(const QString& title) const {
        for (QPushButton* button : editor->saveFailureBar()->findChildren<QPushButton*>()) {
            if (button->isVisibleTo(editor->saveFailureBar()) && button->text() == title) {
                return button;
            }
        }
        return nullptr;
    }
    bool asks() const { return answer(QStringLiteral("Cancel")) != nullptr; }

    // Types while saves fail and quits: the quit's save fails, and the
    // question is asked.
    void typeAndQuitWhileSavesFail() {
        fs::remove(machine.noteFile());
        fs::create_directory(machine.noteFile());
        placeCaret(4);
        editor_test::type(&view(), QStringLiteral("!"));
        delegate.termination().terminate();
        ASSERT_TRUE(platform::MainLoop::runUntil([this] { return asks(); })) << "nothing was asked";
        ASSERT_TRUE(editor->saveFailureBar()->notices().join(u'\n').contains(
            QStringLiteral("The note could not be saved.")));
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
    EXPECT_TRUE(asks());
    EXPECT_EQ(exits, 0);

    makeRoom();
    advance(10.1);

    EXPECT_EQ(noteOnDisk(), QStringLiteral("note!"));
    EXPECT_FALSE(editor->isDirty());
    EXPECT_FALSE(asks()) << "the question stayed after the note was saved";
    EXPECT_FALSE(delegate.termination().isAskingBeforeQuit());
    EXPECT_EQ(exits, 1) << "the quit asked for never happened";
}

// Cancel goes back to the note with nothing lost: the text stays unsaved
// and the editor's next try writes it, without ending the application.
TEST_F(UnsavedNoteAtQuit, CancelKeepsTheTextUnsavedUntilARetrySavesItAndTheQuitStaysOff) {
    typeAndQuitWhileSavesFail();

    answer(QStringLiteral("Cancel"))->click();

    EXPECT_FALSE(asks());
    EXPECT_TRUE(editor->isVisible());
    EXPECT_FALSE(delegate.termination().isAskingBeforeQuit());
    EXPECT_EQ(editor->noteText(), QStringLiteral("note!"));
    EXPECT_TRUE(editor->isDirty());
    makeRoom();
    advance(5.1);
    EXPECT_EQ(noteOnDisk(), QStringLiteral("note!"));
    EXPECT_FALSE(editor->isDirty());
    EXPECT_EQ(exits, 0) << "a save after Cancel ended the application";
}

// The question comes once the quit's save ended, which may be seconds after
// the window closed, while the person types: it takes none of the keys,
// which go on into the note, and no key answers it (Escape, Return and a
// space no more than letters). Answered with the mouse, it copies the text
// as it is by then.
TEST_F(UnsavedNoteAtQuit, TheQuestionTakesNoKeysAndCopiesTheTextTypedMeanwhile) {
    const auto recording = platform::AlertPresenter::setCurrent(nullptr);
    const QList<QWidget*> windowsBefore = QApplication::topLevelWidgets();
    typeAndQuitWhileSavesFail();
    // As a window manager gives the keyboard to a window mapped over the
    // active one.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && !windowsBefore.contains(window)) {
            window->activateWindow();
        }
    }
    QApplication::processEvents();

    for (const Qt::Key key : {Qt::Key_A, Qt::Key_Space, Qt::Key_Return, Qt::Key_Escape}) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus != nullptr ? focus : editor->window(), key);
        QApplication::processEvents();
    }

    EXPECT_EQ(editor->noteText(), QStringLiteral("note!a \n")) << "keys typed went elsewhere";
    EXPECT_TRUE(asks()) << "a key answered the question";
    EXPECT_TRUE(delegate.termination().isAskingBeforeQuit());
    EXPECT_EQ(exits, 0);
    answer(QStringLiteral("Copy to Clipboard"))->click();
    EXPECT_EQ(platform.pasteboard->string(), QStringLiteral("note!a \n"));
    EXPECT_FALSE(asks());
    EXPECT_EQ(exits, 0);
    platform::AlertPresenter::setCurrent(recording);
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

// Who asks for the quit (the quit item or a signal), and whether its save
// writes the note file.
struct QuitCase {
    const char* name;
    std::function<void(scrivloom::Termination&)> ask;
    bool saves;
};

void PrintTo(const QuitCase& c, std::ostream* out) {
    *out << c.name;
}

// A quit under way, asked for by `GetParam()`. The editor's saves are
// written on the main queue of the manual clock, so the person types while
// the quit's save waits to be written, as a save in flight or an upload
// lets them.
class QuitUnderWay : public UnsavedNoteAtQuit, public ::testing::WithParamInterface<QuitCase> {};

// The note's window stays on show while the quit's save is on its way, and
// the keys typed meanwhile go into the note: hidden, the window would send
// them to no window, and the window a failed save brings back would come
// without them. The other windows close for the quit at once. The quit then
// ends with the keys in the note, for the end's save to write, or asks with
// them in the note (and, for a signal's quit, in the copy it keeps).
TEST_P(QuitUnderWay, TheNotesWindowStaysAndTakesTheKeysTypedUntilTheQuitEnds) {
    const QuitCase& c = GetParam();
    if (!c.saves) {
        // A folder in the note file's place: no save writes it.
        fs::remove(machine.noteFile());
        fs::create_directory(machine.noteFile());
    }
    QWidget beside;
    beside.show();
    placeCaret(4);
    editor_test::type(&view(), QStringLiteral("!"));

    c.ask(delegate.termination());

    EXPECT_FALSE(beside.isVisible()) << "the window beside the note stayed for the quit";
    EXPECT_TRUE(editor->isVisible()) << "the note's window closed while the quit's save is on its way";
    editor_test::type(&view(), QStringLiteral(" more"));
    ASSERT_TRUE(platform::MainLoop::runUntil([this] { return exits > 0 || asks(); }));
    EXPECT_EQ(editor->noteText(), QStringLiteral("note! more")) << "keys typed during the quit were lost";
    if (c.saves) {
        EXPECT_EQ(exits, 1);
        // As the application's end saves before the process ends.
        editor->saveBeforeEnd();
        EXPECT_EQ(noteOnDisk(), QStringLiteral("note! more"));
        return;
    }
    EXPECT_EQ(exits, 0);
    EXPECT_TRUE(editor->isVisible());
    const auto copies = editor_test::keptCopies(machine.noteFile(), ".unsent-");
    if (c.name == std::string("SignalSaveFails")) {
        ASSERT_EQ(copies.size(), 1u) << "the signal's quit kept no copy";
        EXPECT_EQ(support::readFile(copies[0]), "note! more");
    }
}

const QuitCase kQuitCases[] = {
    {"QuitItemSaved", [](scrivloom::Termination& t) { t.terminate(); }, true},
    {"SignalSaved", [](scrivloom::Termination& t) { t.terminateForSignal(); }, true},
    {"QuitItemSaveFails", [](scrivloom::Termination& t) { t.terminate(); }, false},
    {"SignalSaveFails", [](scrivloom::Termination& t) { t.terminateForSignal(); }, false},
};

std::string caseName(const ::testing::TestParamInfo<QuitCase>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(EachDoor, QuitUnderWay, ::testing::ValuesIn(kQuitCases), caseName);

// The text a signal's quit would lose is what a copy beside the note holds
// already (typing a pulled text replaced, brought back by an undo): that
// copy is the one the question names, and no second copy of the same text
// is kept. It goes on holding what its own notice says: the keys typed
// while the question waits go into a copy of the quit's own, which the
// question names from then on, and which the next start says.
TEST_F(UnsavedNoteAtQuit, ASignalsQuitNamesTheCopyThatHoldsItsTextAndTypingGoesIntoOneOfItsOwn) {
    placeCaret(4);
    editor_test::type(&view(), QStringLiteral("!"));
    testing::internal::CaptureStderr();
    ASSERT_TRUE(machine.helper().keepUnsavedNow(QStringLiteral("note!"), QStringLiteral("a pulled text")));
    const auto earlier = editor_test::keptCopies(machine.noteFile(), ".unsent-");
    ASSERT_EQ(earlier.size(), 1u);
    fs::remove(machine.noteFile());
    fs::create_directory(machine.noteFile());
    delegate.termination().terminateForSignal();
    ASSERT_TRUE(platform::MainLoop::runUntil([this] { return asks(); })) << "nothing was asked";
    const auto question = [this] {
        for (const QString& notice : editor->saveFailureBar()->notices()) {
            if (notice.startsWith(QStringLiteral("The note could not be saved."))) {
                return notice;
            }
        }
        return QString();
    };

    EXPECT_EQ(editor_test::keptCopies(machine.noteFile(), ".unsent-"), earlier) << "the text was kept twice";
    EXPECT_TRUE(question().contains(QString::fromStdString(earlier[0].string()))) << question().toStdString();

    editor_test::type(&view(), QStringLiteral("?"));
    ASSERT_TRUE(platform::MainLoop::runUntil([&] {
        return editor_test::keptCopies(machine.noteFile(), ".unsent-").size() == 2;
    })) << "the keys typed while it asks are in no copy";
    testing::internal::GetCapturedStderr();

    EXPECT_EQ(support::readFile(earlier[0]), "note!") << "the earlier copy was written over";
    fs::path own;
    for (const fs::path& copy : editor_test::keptCopies(machine.noteFile(), ".unsent-")) {
        if (copy != earlier[0]) {
            own = copy;
        }
    }
    EXPECT_EQ(support::readFile(own), "note!?");
    EXPECT_TRUE(asks());
    EXPECT_TRUE(question().contains(QString::fromStdString(own.string()))) << question().toStdString();
    std::vector<fs::path> listed;
    for (const scrivloom::KeptNoteText& kept : machine.helper().keptTextsNotTold()) {
        listed.push_back(kept.keptIn);
    }
    EXPECT_NE(std::find(listed.begin(), listed.end(), own), listed.end())
        << "the next start would not say it";
    EXPECT_EQ(exits, 0);
}

}  // namespace
