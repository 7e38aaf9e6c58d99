#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <functional>
#include <ostream>
#include <string>

#include "Application/Editor/SaveFailureBar.h"
#include "tests/Application/Editor/EditorFixture.h"

namespace {

using editor_test::EditorTest;
using editor_test::NoteMachine;
using editor_test::settle;
using editor_test::shownText;

// Texts of the other machine, each written over the one before it.
const QString kFirst = QStringLiteral("REMOTE01 from the other machine");
const QString kSecond = kFirst + QStringLiteral("\nREMOTE02 from the other machine");
const QString kThird = kSecond + QStringLiteral("\nREMOTE03 from the other machine");
const QString kFourth = kThird + QStringLiteral("\nREMOTE04 from the other machine");

class NoteBackAtSyncedText;

// How the person's note comes back to a text the sync folder held, with no
// save since, before the other machine's newer texts come.
struct Back {
    const char* name;
    std::function<void(NoteBackAtSyncedText& test)> act;
    // Typed after the note came back, at its end: this machine's own words,
    // kept beside the note when a pulled text replaces them.
    QString typed;
};

void PrintTo(const Back& back, std::ostream* os) {
    *os << back.name;
}

// This machine's editor and another machine over one sync folder, saves on
// the main queue under the manual clock; the note starts as the other
// machine's first text, pulled and saved, then its second, pulled.
class NoteBackAtSyncedText : public EditorTest, public ::testing::WithParamInterface<Back> {
public:
    using EditorTest::advance;
    using EditorTest::placeCaret;
    using EditorTest::view;

    void SetUp() override {
        machine.defaults().setString(sync.path().string(), "syncFolderPath");
        makeEditor(QStringLiteral("this machine's note"));
        ASSERT_TRUE(settle());
        ASSERT_TRUE(other.start());
        otherSaves(kFirst);
        pullNow();
        advance(6);
        ASSERT_TRUE(settle());
        otherSaves(kSecond);
        pullNow();
        ASSERT_EQ(shownText(view()), kSecond);
    }

    // The other machine takes in what the sync folder holds, then saves
    // `text` over it.
    void otherSaves(const QString& text) {
        other.helper().pullIfEnabled();
        ASSERT_TRUE(settle());
        ASSERT_TRUE(other.save(text));
    }
    void pullNow() {
        machine.helper().pullIfEnabled();
        ASSERT_TRUE(settle());
    }
    void press(int key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(&view(), &event);
        ASSERT_TRUE(settle());
    }
    static scrivloom::Command::RevertInfo entry(const QString& text) {
        return {QStringLiteral("Earlier"), QDateTime::currentDateTimeUtc(), text, true, 1};
    }
    scrivloom::TextEditorViewController& controller() { return *editor; }

    support::TempDir sync;
    support::TempDir scratch;
    NoteMachine other{sync.path()};
};

// Nothing typed here is replaced when the note is a text the sync folder
// held: no copy is kept and nothing is said, and the newer text becomes the
// note. Words typed after the note came back are this machine's, and are
// kept beside the note.
TEST_P(NoteBackAtSyncedText, KeepsOnlyWhatWasTypedWhenANewerTextReplacesIt) {
    const Back& back = GetParam();
    back.act(*this);
    if (!back.typed.isEmpty()) {
        placeCaret(int(shownText(view()).size()));
        editor_test::type(&view(), back.typed);
    }
    const QString before = editor->note().text();

    otherSaves(kThird);
    pullNow();
    otherSaves(kFourth);
    pullNow();
    if (editor->note().isHeld()) {
        // The save the typing armed comes while the newer text waits.
        advance(6);
        ASSERT_TRUE(settle());
        editor->releaseHeldChanges(std::nullopt);
        ASSERT_TRUE(settle());
    }
    if (view().isPreviewing()) {
        editor->revertTemporaryText();
        ASSERT_TRUE(settle());
    }

    EXPECT_EQ(shownText(view()), kFourth);
    const auto copies = editor_test::keptCopies(machine.noteFile(), ".unsent-");
    if (back.typed.isEmpty()) {
        EXPECT_TRUE(copies.empty()) << "a text of the sync folder was kept as this computer's: "
                                    << support::readFile(copies.front());
        EXPECT_TRUE(machine.helper().keptTextsNotTold().empty());
        EXPECT_TRUE(editor->saveFailureBar()->notices().isEmpty())
            << editor->saveFailureBar()->notices().join(u'\n').toStdString();
    } else {
        ASSERT_EQ(copies.size(), 1u) << "the typing is in no file";
        EXPECT_EQ(QString::fromStdString(support::readFile(copies.front())), before);
        EXPECT_EQ(editor->saveFailureBar()->notices().size(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    EachWayBack, NoteBackAtSyncedText,
    ::testing::Values(Back{"UndoOfThePulledText",
                           [](NoteBackAtSyncedText& test) {
                               test.press(Qt::Key_Z, Qt::ControlModifier);
                               ASSERT_EQ(test.controller().note().text(), kFirst);
                           },
                           {}},
                      // The text this machine sent is the sync folder's too.
                      Back{"UndoBackToATextSentFromHere",
                           [](NoteBackAtSyncedText& test) {
                               const QString sent = kSecond + QStringLiteral(" sent from here");
                               test.placeCaret(int(kSecond.size()));
                               editor_test::type(&test.view(), QStringLiteral(" sent from here"));
                               test.advance(6);
                               ASSERT_TRUE(settle());
                               ASSERT_EQ(editor_test::noteRecordTextIn(test.sync.path(), test.scratch.path()),
                                         sent.toStdString());
                               test.otherSaves(sent + QStringLiteral("\nREMOTE02 again"));
                               test.pullNow();
                               test.press(Qt::Key_Z, Qt::ControlModifier);
                               ASSERT_EQ(test.controller().note().text(), sent);
                           },
                           {}},
                      Back{"RestoreOfAnEarlierPulledText",
                           [](NoteBackAtSyncedText& test) {
                               ASSERT_FALSE(
                                   test.controller().restoreText(NoteBackAtSyncedText::entry(kFirst)));
                               ASSERT_TRUE(settle());
                           },
                           {}},
                      // The note stays as the text pulled before the preview, while the
                      // texts that come wait for the preview to end.
                      Back{"PreviewWhileTextsCome",
                           [](NoteBackAtSyncedText& test) {
                               test.controller().showTemporaryText(
                                   NoteBackAtSyncedText::entry(QStringLiteral("an earlier text")));
                               ASSERT_TRUE(settle());
                           },
                           {}},
                      Back{"RearrangingAfterAnUndo",
                           [](NoteBackAtSyncedText& test) {
                               test.press(Qt::Key_Z, Qt::ControlModifier);
                               ASSERT_EQ(test.controller().note().text(), kFirst);
                               test.controller().holdChanges();
                           },
                           {}},
                      Back{"TypingAfterAnUndo",
                           [](NoteBackAtSyncedText& test) {
                               test.press(Qt::Key_Z, Qt::ControlModifier);
                               ASSERT_EQ(test.controller().note().text(), kFirst);
                           },
                           QStringLiteral(" typed here")}),
    [](const ::testing::TestParamInfo<Back>& info) { return std::string(info.param.name); });

}  // namespace
