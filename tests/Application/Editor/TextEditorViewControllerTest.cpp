#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPalette>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QTextLayout>
#include <QToolButton>
#include <filesystem>
#include <functional>
#include <limits>
#include <vector>

#include "Application/Commands/FrontEditor.h"
#include "Application/Commands/GlobalSpinner.h"
#include "Application/Editor/LineNumbersRulerView.h"
#include "Application/Editor/NamedColors.h"
#include "Application/Editor/Note.h"
#include "Application/Editor/NoteHighlighter.h"
#include "Application/Editor/NoteMirror.h"
#include "Application/Editor/NotePane.h"
#include "Application/Editor/Styles.h"
#include "Application/Transforms/TextStatistics.h"
#include "Platform/AppKit/Alert.h"
#include "Platform/AppKit/NamedPasteboard.h"
#include "Platform/CloudKit/FolderRecordStore.h"
#include "Platform/Foundation/AtomicFile.h"
#include "tests/Application/Editor/EditorFixture.h"
#include "tests/support/FreshProcess.h"

namespace {

namespace fs = std::filesystem;
using editor_test::EditorTest;
using editor_test::FakeReviewSheet;
using editor_test::firstDifference;
using editor_test::NoteMachine;
using editor_test::settle;
using editor_test::shownText;
using editor_test::type;

scrivloom::Command::RevertInfo entry(const QString& text) {
    return {QStringLiteral("Uppercase"), QDateTime::currentDateTimeUtc(), text, true};
}

// Drops the file at `path` on `view` as a drag from another program does;
// whether the drag's entry and the drop were accepted.
bool dropFile(scrivloom::NoteTextView& view, const fs::path& path) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path.string()))});
    // A drop reaches the widget that accepted the drag's entry.
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &enter);
    if (!enter.isAccepted()) {
        return false;
    }
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &drop);
    return drop.isAccepted();
}

TEST_F(EditorTest, OpeningShowsTheNoteAndLeavesItUnsaved) {
    makeEditor(QStringLiteral("first line\nsecond line"));
    EXPECT_EQ(shownText(view()), QStringLiteral("first line\nsecond line"));
    editor->grab();  // drawing highlights lines; that is no edit of the text
    EXPECT_FALSE(editor->isDirty());
    fs::remove(machine.noteFile());
    advance(10);
    EXPECT_FALSE(fs::exists(machine.noteFile())) << "nothing was typed, so nothing is saved";
}

TEST_F(EditorTest, ChangesAreSavedOnceFiveSecondsAfterTheFirst) {
    makeEditor(QStringLiteral("note"));
    placeCaret(4);
    for (int key = 0; key < 4; ++key) {
        type(&view(), QStringLiteral("x"));
        EXPECT_TRUE(editor->isDirty());
        advance(0.5);
    }
    advance(2.9);
    EXPECT_EQ(noteOnDisk(), QStringLiteral("note")) << "saved before five seconds had passed";
    advance(0.2);
    EXPECT_EQ(noteOnDisk(), QStringLiteral("notexxxx"));
    EXPECT_FALSE(editor->isDirty());

    fs::remove(machine.noteFile());
    advance(20);
    EXPECT_FALSE(fs::exists(machine.noteFile())) << "a second save followed the first";

    // A change after a pause waits its own five seconds.
    type(&view(), QStringLiteral("y"));
    advance(4.9);
    EXPECT_FALSE(fs::exists(machine.noteFile()));
    advance(0.2);
    EXPECT_EQ(noteOnDisk(), QStringLiteral("notexxxxy"));
}

// One word a second for fifteen seconds never leaves five quiet seconds, yet
// what was typed reaches the disk at most five seconds after its first
// unsaved change: a crash loses at most the last five seconds of typing.
TEST_F(EditorTest, TypingWithoutAPauseIsSavedFiveSecondsAfterTheFirstUnsavedChange) {
    makeEditor(QStringLiteral("note"));
    placeCaret(4);
    QString typed = QStringLiteral("note");
    // The text after each second's word, the word of second k typed at k.
    std::vector<QString> after;
    for (int second = 0; second < 15; ++second) {
        const QString word = QStringLiteral(" w") + QString::number(second);
        type(&view(), word);
        typed += word;
        after.push_back(typed);
        advance(1.0);
        const int now = second + 1;
        if (now < 5) {
            EXPECT_EQ(noteOnDisk(), QStringLiteral("note")) << "at " << now << " s";
        } else {
            // Saved at 5, 10 and 15 s, each time with the words typed before.
            EXPECT_EQ(noteOnDisk(), after[std::size_t(now / 5 * 5 - 1)]) << "at " << now << " s";
        }
    }
    EXPECT_EQ(noteOnDisk(), typed);
    EXPECT_FALSE(editor->isDirty());
}

// A save that a kill -9 cut short leaves its temporary file beside the note,
// as large as the note; opening the note again removes it.
TEST_F(EditorTest, OpeningTheNoteRemovesWhatASaveKilledMidWriteLeftBehind) {
    // Saves to the note file it is given and is killed in the middle.
    const support::FreshProcess saving([](const support::PartInput& input) {
        platform::writeFileAtomically(
            input.words().at(0),
            [](int fd) { return platform::writeAll(fd, "half a no") && ::raise(SIGKILL) == 0; },
            fs::perms::owner_read | fs::perms::owner_write);
    });
    fs::create_directories(machine.noteFile().parent_path());
    support::writeFile(machine.noteFile(), "the note");
    const support::ChildEnd killed = saving.run({machine.noteFile().string()});
    ASSERT_TRUE(killed.endedBy(SIGKILL)) << killed.describe();
    ASSERT_EQ(
        std::distance(fs::directory_iterator(machine.noteFile().parent_path()), fs::directory_iterator()), 2)
        << "the killed save left its temporary file";

    makeEditor(QStringLiteral("the note"));

    EXPECT_EQ(shownText(view()), QStringLiteral("the note"));
    EXPECT_EQ(
        std::distance(fs::directory_iterator(machine.noteFile().parent_path()), fs::directory_iterator()), 1);
}

// The note file is the note's text and nothing else: an edit saves every
// other line break as it was written.
TEST_F(EditorTest, AnEditedNoteIsSavedWithTheLineBreaksItWasWrittenWith) {
    makeEditor(QStringLiteral("a\r\nb\nc\rd\u2029e"));
    placeCaret(0);
    type(&view(), QStringLiteral("x"));
    advance(5.1);
    EXPECT_EQ(noteOnDisk(), QStringLiteral("xa\r\nb\nc\rd\u2029e"));
}

TEST_F(EditorTest, AnEditorClosedBeforeItsSaveCameDueSavesAtOnce) {
    makeEditor(QStringLiteral("note"));
    placeCaret(4);
    type(&view(), QStringLiteral("!"));
    advance(1);
    editor.reset();
    machine.helper().waitForSaves();
    EXPECT_EQ(noteOnDisk(), QStringLiteral("note!"));
    fs::remove(machine.noteFile());
    advance(10);
    EXPECT_FALSE(fs::exists(machine.noteFile())) << "the timer of the closed editor saved again";
}

TEST_F(EditorTest, EditsDuringAPreviewAreNeitherDirtyNorSaved) {
    makeEditor(QStringLiteral("the note"));
    editor->showTemporaryText(entry(QStringLiteral("AN EARLIER TEXT")));
    EXPECT_EQ(shownText(view()), QStringLiteral("AN EARLIER TEXT"));
    type(&view(), QStringLiteral("typed"));
    advance(10);
    EXPECT_FALSE(editor->isDirty());
    EXPECT_EQ(noteOnDisk(), QStringLiteral("the note"));
}

TEST_F(EditorTest, RevertAfterThreePreviewsRestoresTheTextFromBeforeTheFirst) {
    makeEditor(QStringLiteral("the note"));
    for (const char* text : {"one", "two", "three"}) {
        editor->showTemporaryText(entry(QString::fromUtf8(text)));
    }
    EXPECT_EQ(shownText(view()), QStringLiteral("three"));
    editor->revertTemporaryText();
    EXPECT_EQ(shownText(view()), QStringLiteral("the note"));
    EXPECT_FALSE(editor->temporaryText().has_value());
    EXPECT_FALSE(editor->isDirty());
}

TEST_F(EditorTest, RestoringAnEntryKeepsItAsTheNoteAndSavesIt) {
    makeEditor(QStringLiteral("the note"));
    editor->showTemporaryText(entry(QStringLiteral("one")));
    editor->restoreText(entry(QStringLiteral("restored")));
    EXPECT_EQ(shownText(view()), QStringLiteral("restored"));
    EXPECT_FALSE(editor->temporaryText().has_value());
    advance(5.1);
    EXPECT_EQ(noteOnDisk(), QStringLiteral("restored"));
}

TEST_F(EditorTest, ASaveDueDuringAPreviewWritesTheNoteNotThePreview) {
    makeEditor(QStringLiteral("the note"));
    placeCaret(8);
    type(&view(), QStringLiteral("!"));
    advance(2);
    editor->showTemporaryText(entry(QStringLiteral("PREVIEW")));
    advance(4);
    EXPECT_EQ(noteOnDisk(), QStringLiteral("the note!"));
}

TEST_F(EditorTest, SavingAtOnceDuringAPreviewWritesTheNoteAndReplacesTheWaitingSave) {
    makeEditor(QStringLiteral("the note"));
    placeCaret(8);
    type(&view(), QStringLiteral("!"));
    editor->showTemporaryText(entry(QStringLiteral("PREVIEW")));
    bool saved = false;
    editor->saveNote([&saved](const scrivloom::SaveResult&) { saved = true; });
    ASSERT_TRUE(editor_test::settle());
    EXPECT_TRUE(saved);
    EXPECT_EQ(noteOnDisk(), QStringLiteral("the note!"));
    EXPECT_FALSE(editor->isDirty());
    fs::remove(machine.noteFile());
    advance(10);
    EXPECT_FALSE(fs::exists(machine.noteFile())) << "the save that was waiting ran as well";
}

TEST_F(EditorTest, TypingWhileASaveWaitsForTheWriterGoesInTheNextSaveNotThatOne) {
    makeEditor(QStringLiteral("note"));
    placeCaret(4);
    type(&view(), QStringLiteral("a"));
    bool saved = false;
    editor->saveNote([&saved](const scrivloom::SaveResult&) { saved = true; });
    // The writer (the main queue here) has not run yet: these keys come
    // after the text the save took.
    type(&view(), QStringLiteral("bc"));
    ASSERT_TRUE(editor_test::settle());
    EXPECT_TRUE(saved);
    EXPECT_EQ(noteOnDisk(), QStringLiteral("notea"));
    EXPECT_TRUE(editor->isDirty()) << "the keys after the save are not saved yet";
    advance(5.1);
    EXPECT_EQ(noteOnDisk(), QStringLiteral("noteabc"));
    EXPECT_FALSE(editor->isDirty());
}

TEST_F(EditorTest, SavingAtOnceNeverWritesTextFromStandardInput) {
    makeEditor(QStringLiteral("the note"), QStringLiteral("piped"));
    bool saved = false;
    editor->saveNote([&saved](const scrivloom::SaveResult&) { saved = true; });
    EXPECT_TRUE(saved);
    EXPECT_EQ(noteOnDisk(), QStringLiteral("the note"));
}

TEST_F(EditorTest, APreviewLeavesTheNoteDocumentItsHistoryCaretAndScrollAsTheyWere) {
    QString note;
    for (int line = 1; line <= 300; ++line) {
        note += QStringLiteral("line %1\n").arg(line);
    }
    makeEditor(note);
    // Something to undo and something to redo.
    editor->note().insert(QStringLiteral("first "), {0, 0});
    editor->note().insert(QStringLiteral("second "), {0, 0});
    view().undo();
    QTextCursor selection = view().textCursor();
    selection.setPosition(1200);
    selection.setPosition(1215, QTextCursor::KeepAnchor);
    view().setTextCursor(selection);
    view().verticalScrollBar()->setValue(140);

    QTextDocument* const noteDocument = view().document();
    const QString text = noteDocument->toPlainText();
    const int undoSteps = noteDocument->availableUndoSteps();
    const int redoSteps = noteDocument->availableRedoSteps();
    const bool modified = noteDocument->isModified();
    const bool dirty = editor->isDirty();
    const int scrolled = view().verticalScrollBar()->value();
    const int lines = editor->lineNumberRulerView()->lineCount();
    ASSERT_EQ(redoSteps, 1);
    ASSERT_GT(scrolled, 0);
    const auto noteIsAsItWas = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(noteDocument->toPlainText(), text);
        EXPECT_EQ(noteDocument->availableUndoSteps(), undoSteps);
        EXPECT_EQ(noteDocument->availableRedoSteps(), redoSteps);
        EXPECT_EQ(noteDocument->isModified(), modified);
        EXPECT_EQ(editor->isDirty(), dirty);
    };

    editor->showTemporaryText(entry(QStringLiteral("one\ntwo")));
    editor->showTemporaryText(entry(QStringLiteral("earlier\ntext\nof three lines")));
    EXPECT_EQ(shownText(view()), QStringLiteral("earlier\ntext\nof three lines"));
    EXPECT_TRUE(view().isReadOnly());
    EXPECT_EQ(editor->lineNumberRulerView()->lineCount(), 3) << "the gutter numbers the preview";
    EXPECT_EQ(editor->noteText(), QStringLiteral("first ") + note);
    noteIsAsItWas("during the preview");

    editor->revertTemporaryText();
    EXPECT_EQ(view().document(), noteDocument);
    noteIsAsItWas("after the preview");
    EXPECT_EQ(view().textCursor().anchor(), 1200);
    EXPECT_EQ(view().textCursor().position(), 1215);
    EXPECT_EQ(view().verticalScrollBar()->value(), scrolled);
    EXPECT_EQ(editor->lineNumberRulerView()->lineCount(), lines);
    EXPECT_FALSE(view().isReadOnly());
}

TEST_F(EditorTest, APreviewIsReadOnlyAndEndsInTheStateTheRunnerLeft) {
    const struct {
        bool editableBefore;
        bool editableDuring;
    } rows[] = {{true, true}, {true, false}, {false, true}, {false, false}};
    makeEditor(QStringLiteral("the note"));
    scrivloom::FrontEditor& front = *editor;
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.editableBefore << " then " << row.editableDuring);
        front.setEditable(row.editableBefore);
        editor->showTemporaryText(entry(QStringLiteral("PREVIEW")));
        EXPECT_TRUE(view().isReadOnly());
        front.setEditable(row.editableDuring);
        EXPECT_TRUE(view().isReadOnly());
        editor->revertTemporaryText();
        EXPECT_EQ(view().isReadOnly(), !row.editableDuring);
    }
}

// While a command runs the note is read-only: keys that would change it do
// nothing, and a notice beside the caret says so instead of the typing
// vanishing without a sign. Keys that only move the caret still act and say
// nothing; once the run ends the notice goes and typing goes in again.
TEST_F(EditorTest, TypingWhileACommandRunsIsRefusedWithANotice) {
    makeEditor(QStringLiteral("the note"));
    editor->show();
    placeCaret(0);
    scrivloom::FrontEditor& front = *editor;
    const auto noticeShown = [&] {
        return editor->runUnderWayNotice() != nullptr && !editor->runUnderWayNotice()->isHidden();
    };
    const auto press = [&](int key, Qt::KeyboardModifiers modifiers, const QString& text = {}) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(&view(), &event);
    };

    front.setEditable(false);
    press(Qt::Key_Right, Qt::NoModifier);
    press(Qt::Key_Right, Qt::NoModifier);
    EXPECT_EQ(editor->selectedRange().location, 2);
    EXPECT_FALSE(noticeShown());

    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    struct Edit {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
    };
    for (const Edit& edit : {
             Edit{"a letter", Qt::Key_X, Qt::NoModifier, QStringLiteral("x")},
             Edit{"a tab", Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t")},
             Edit{"Return", Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")},
             Edit{"Backspace", Qt::Key_Backspace, Qt::NoModifier, {}},
             Edit{"Delete", Qt::Key_Delete, Qt::NoModifier, {}},
             Edit{"paste", Qt::Key_V, Qt::ControlModifier, {}},
             Edit{"cut", Qt::Key_X, Qt::ControlModifier, {}},
             Edit{"undo", Qt::Key_Z, Qt::ControlModifier, {}},
         }) {
        front.setEditable(false);
        press(edit.key, edit.modifiers, edit.text);
        EXPECT_EQ(shownText(view()), QStringLiteral("the note")) << edit.name;
        ASSERT_TRUE(noticeShown()) << edit.name;
        EXPECT_EQ(editor->runUnderWayNotice()->text(),
                  scrivloom::TextEditorViewController::kRunUnderWayNotice);
        EXPECT_TRUE(view().viewport()->rect().contains(editor->runUnderWayNotice()->geometry())) << edit.name;
        front.setEditable(true);
        EXPECT_FALSE(noticeShown()) << edit.name;
    }

    // The caret stayed where the arrows left it, so the letter goes in there.
    type(&view(), QStringLiteral("x"));
    EXPECT_EQ(shownText(view()), QStringLiteral("thxe note"));
    EXPECT_FALSE(noticeShown());
}

// Bold, italic, indent and outdent (by their keys, the menus or a swipe) are
// edits as much as typing is: while a command runs or an earlier text is
// previewed they change nothing, and a run says so as it does for a key.
TEST_F(EditorTest, EditingActionsChangeNothingWhileTheNoteIsReadOnly) {
    const QString note = QStringLiteral(" the note");
    makeEditor(note);
    editor->show();
    scrivloom::FrontEditor& front = *editor;
    const auto selectWord = [&] {
        QTextCursor cursor(view().document());
        cursor.setPosition(1);
        cursor.setPosition(4, QTextCursor::KeepAnchor);
        view().setTextCursor(cursor);
    };
    const auto noticeShown = [&] {
        return editor->runUnderWayNotice() != nullptr && !editor->runUnderWayNotice()->isHidden();
    };
    using scrivloom::IndentStyle;
    using scrivloom::LineActions;
    const struct {
        const char* name;
        std::function<void(LineActions& lines)> act;
    } actions[] = {
        {"bold", [](LineActions& lines) { lines.wrapSelection(scrivloom::kBoldMarker); }},
        {"italic", [](LineActions& lines) { lines.wrapSelection(scrivloom::kItalicMarker); }},
        {"indent", [](LineActions& lines) { lines.indentLine(std::nullopt, IndentStyle::Spaces); }},
        {"bulleted item",
         [](LineActions& lines) { lines.indentLine(std::nullopt, IndentStyle::BulletItem); }},
        {"dashed item", [](LineActions& lines) { lines.indentLine(std::nullopt, IndentStyle::DashItem); }},
        {"outdent", [](LineActions& lines) { lines.outdentLine(std::nullopt); }},
    };
    for (const auto& action : actions) {
        const std::string name = action.name;
        selectWord();
        front.setEditable(false);
        action.act(view().lineActions());
        EXPECT_EQ(shownText(view()), note) << name;
        EXPECT_TRUE(noticeShown()) << name;
        front.setEditable(true);

        editor->showTemporaryText(entry(QStringLiteral("PREVIEW")));
        action.act(view().lineActions());
        EXPECT_EQ(shownText(view()), QStringLiteral("PREVIEW")) << name;
        editor->revertTemporaryText();
        EXPECT_EQ(shownText(view()), note) << name;

        // Editable, the same action does change the note.
        selectWord();
        action.act(view().lineActions());
        EXPECT_NE(shownText(view()), note) << name;
        view().undo();
        EXPECT_EQ(shownText(view()), note) << name;
    }
}

// A run that nothing can stop refuses typing too, but the notice would tell
// the person to press Escape for nothing: the refused key only beeps.
TEST_F(EditorTest, TypingWhileARunThatCannotBeCancelledShowsNoNotice) {
    makeEditor(QStringLiteral("the note"));
    editor->show();
    placeCaret(0);
    host.cancellable = false;
    scrivloom::FrontEditor& front = *editor;
    front.setEditable(false);
    type(&view(), QStringLiteral("x"));
    EXPECT_EQ(shownText(view()), QStringLiteral("the note"));
    EXPECT_TRUE(editor->runUnderWayNotice() == nullptr || editor->runUnderWayNotice()->isHidden());
    front.setEditable(true);
    type(&view(), QStringLiteral("x"));
    EXPECT_EQ(shownText(view()), QStringLiteral("xthe note"));
}

// Past the undo budget the note gives back its oldest steps. An undo that
// then finds nothing left says why beside the caret, where the key was
// pressed, instead of doing nothing without a word; it takes no key, and
// goes with whatever the person does next to the text. An undo that finds
// nothing left because the history starts there says nothing.
TEST_F(EditorTest, AnUndoThatFindsTheEarlierStepsGivenBackSaysWhyBesideTheCaret) {
    const QString texts[] = {QStringLiteral("aaaaaaaaaaaaaaaaaaaa"), QStringLiteral("bbbbbbbbbbbbbbbbbbbb"),
                             QStringLiteral("cccccccccccccccccccc"), QStringLiteral("dddddddddddddddddddd")};
    const auto noticeShown = [&] {
        return editor->undoGivenBackNotice() != nullptr && !editor->undoGivenBackNotice()->isHidden();
    };
    // As the display sends them: Control with a letter types no character.
    const auto press = [&](Qt::KeyboardModifiers modifiers) {
        QKeyEvent event(QEvent::KeyPress, Qt::Key_Z, modifiers, QString(QChar(0x1a)));
        QApplication::sendEvent(&view(), &event);
    };
    const auto pressUndo = [&] { press(Qt::ControlModifier); };
    // The note after four whole-note changes, undone as far as undo goes.
    const auto undoAll = [&](qsizetype budget) {
        makeEditor(QStringLiteral("start"));
        editor->show();
        // Each step holds the note before it whole, with its final paragraph
        // mark: 6 units for "start", 21 for the others.
        editor->note().wholeTextUndoBudget = budget;
        for (const QString& text : texts) {
            editor->note().replaceWhole(text);
        }
        for (const QString& text : texts) {
            (void)text;
            pressUndo();
        }
    };

    const struct {
        const char* name;
        qsizetype budget;
        QString stopsAt;
        bool says;
    } rows[] = {
        {"the oldest steps given back", 50, texts[1], true},
        {"every step kept", scrivloom::Note::kWholeTextUndoBudget, QStringLiteral("start"), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        undoAll(row.budget);
        EXPECT_EQ(editor->string(), row.stopsAt);
        pressUndo();
        EXPECT_EQ(editor->string(), row.stopsAt);
        ASSERT_EQ(noticeShown(), row.says);
        if (row.says) {
            EXPECT_EQ(
                editor->undoGivenBackNotice()->text(),
                QStringLiteral("Nothing more can be undone: the earlier steps were let go, because undo "
                               "keeps at most 50 characters of the texts that whole-note changes "
                               "replaced."));
            EXPECT_TRUE(view().viewport()->rect().contains(editor->undoGivenBackNotice()->geometry()));
        }
    }

    // Whatever the person does next to the text leaves the notice behind.
    const struct {
        const char* name;
        std::function<void()> act;
        QString text;
    } nexts[] = {
        {"a key that moves the caret", [&] { QTest::keyClick(&view(), Qt::Key_Left); }, texts[1]},
        {"a redo", [&] { press(Qt::ControlModifier | Qt::ShiftModifier); }, texts[2]},
        // The key goes into the note: the notice took no keyboard.
        {"typing", [&] { type(&view(), QStringLiteral("x")); }, texts[1] + u'x'},
    };
    for (const auto& next : nexts) {
        SCOPED_TRACE(next.name);
        undoAll(50);
        QTextCursor end = view().textCursor();
        end.movePosition(QTextCursor::End);
        view().setTextCursor(end);
        pressUndo();
        ASSERT_TRUE(noticeShown());
        next.act();
        EXPECT_EQ(editor->string(), next.text);
        EXPECT_FALSE(noticeShown());
    }
}

// A preview of an earlier text is read-only too, but it is no run: the
// preview's own look says why typing does nothing there.
TEST_F(EditorTest, TypingIntoAPreviewShowsNoRunNotice) {
    makeEditor(QStringLiteral("the note"));
    editor->show();
    editor->showTemporaryText(entry(QStringLiteral("PREVIEW")));
    type(&view(), QStringLiteral("x"));
    EXPECT_EQ(shownText(view()), QStringLiteral("PREVIEW"));
    EXPECT_TRUE(editor->runUnderWayNotice() == nullptr || editor->runUnderWayNotice()->isHidden());
    editor->revertTemporaryText();
    EXPECT_EQ(shownText(view()), QStringLiteral("the note"));
}

TEST_F(EditorTest, TextFetchedDuringAPreviewIsWhatTheRevertPutsBack) {
    makeEditor(QStringLiteral("the note"));
    editor->showTemporaryText(entry(QStringLiteral("PREVIEW")));
    machine.helper().didFetchNewData()(QStringLiteral("from the other machine"));
    EXPECT_EQ(shownText(view()), QStringLiteral("PREVIEW"));
    editor->revertTemporaryText();
    EXPECT_EQ(shownText(view()), QStringLiteral("from the other machine"));
}

TEST_F(EditorTest, TextFetchedWithoutAPreviewReplacesTheNoteAsAnEdit) {
    makeEditor(QStringLiteral("the note"));
    machine.helper().didFetchNewData()(QStringLiteral("from the other machine"));
    EXPECT_EQ(shownText(view()), QStringLiteral("from the other machine"));
    view().undo();
    EXPECT_EQ(shownText(view()), QStringLiteral("the note"));
}

// The other machine's text reaches this one's editor while its paragraphs
// are being rearranged (the shell holds the note's changes meanwhile).
// An editor on "a\nb" whose note rearranging covers while another machine's
// text, pulled from the sync folder they share, waits for the cover to go.
class CoveredNoteTest : public EditorTest {
protected:
    // `typed` goes at the note's end just before the cover comes, and is not
    // saved yet when the pull comes.
    void holdWhileAPullComes(const QString& typed = {}) {
        typeWhileAPullComes(typed, [this] { pane->holdChanges(); });
        ASSERT_EQ(shownText(view()), QStringLiteral("a\nb") + typed);
        ASSERT_EQ(editor->isDirty(), !typed.isEmpty());
    }
    // The same, with the note covered by `cover` (nothing: not covered)
    // when the pull comes.
    void typeWhileAPullComes(const QString& typed, const std::function<void()>& cover) {
        machine.defaults().setString(sync.path().string(), "syncFolderPath");
        makeEditor(QStringLiteral("a\nb"));
        ASSERT_TRUE(settle());
        ASSERT_TRUE(other.start());
        ASSERT_TRUE(other.save(QStringLiteral("from the other machine")));
        placeCaret(3);
        type(&view(), typed);
        pane = editor.get();
        if (cover) {
            cover();
        }
        // The application's activation pulls, without waiting for the tick
        // that would also bring the typing's save.
        machine.helper().pullIfEnabled();
        ASSERT_TRUE(settle());
        ASSERT_EQ(noteOnDisk(), QStringLiteral("from the other machine"));
    }
    void tick() {
        advance(30);
        ASSERT_TRUE(settle());
    }
    std::vector<std::string> keptBesideTheNote() const {
        std::vector<std::string> kept;
        for (const fs::path& copy : editor_test::keptCopies(machine.noteFile(), ".unsent-")) {
            kept.push_back(support::readFile(copy));
        }
        return kept;
    }

    support::TempDir sync;
    NoteMachine other{sync.path()};
    scrivloom::NotePane* pane = nullptr;
};

// The parameter is how the rearranging ends: with the text of the new order,
// or nothing when it is cancelled.
class HeldPullTest : public CoveredNoteTest, public ::testing::WithParamInterface<std::optional<QString>> {
protected:
    void SetUp() override { holdWhileAPullComes(); }
};

TEST_F(HeldPullTest, ANewOrderSavedAfterThePullStaysTheNoteAndThePulledTextIsKeptBesideIt) {
    pane->releaseHeldChanges(QStringLiteral("b\na"));
    EXPECT_EQ(shownText(view()), QStringLiteral("b\na"));
    advance(5);
    ASSERT_TRUE(settle());
    EXPECT_EQ(noteOnDisk(), QStringLiteral("b\na"));
    EXPECT_EQ(keptBesideTheNote(), std::vector<std::string>{"from the other machine"});
    ASSERT_TRUE(other.start());
    tick();
    EXPECT_EQ(support::readFile(other.noteFile()), "b\na") << "the new order reached the other machine";
    view().undo();
    EXPECT_EQ(shownText(view()), QStringLiteral("a\nb"));
}

TEST_P(HeldPullTest, ThePulledTextIsAppliedWhenRearrangingEndsWithoutANewOrder) {
    pane->releaseHeldChanges(GetParam());
    EXPECT_EQ(shownText(view()), QStringLiteral("from the other machine"));
    advance(5);
    ASSERT_TRUE(settle());
    EXPECT_EQ(noteOnDisk(), QStringLiteral("from the other machine"));
    EXPECT_TRUE(keptBesideTheNote().empty());
    view().undo();
    EXPECT_EQ(shownText(view()), QStringLiteral("a\nb"));
}

// Quitting or leaving the application saves the note while the table may
// still cover it: the text from before the pull must not go over the pulled
// one, here or on the other machine.
TEST_F(HeldPullTest, SavingWhileThePullWaitsKeepsThePulledTextOnDiskAndOnTheOtherMachine) {
    bool saved = false;
    pane->saveNote([&](const scrivloom::SaveResult& result) { saved = result.written(); });
    ASSERT_TRUE(platform::MainLoop::runUntil([&] { return saved; })) << "the save reports success";
    ASSERT_TRUE(settle());
    EXPECT_EQ(noteOnDisk(), QStringLiteral("from the other machine"));
    EXPECT_TRUE(keptBesideTheNote().empty()) << "the covered text was saved before the pull";
    ASSERT_TRUE(other.start());
    tick();
    EXPECT_EQ(support::readFile(other.noteFile()), "from the other machine");

    pane->releaseHeldChanges(std::nullopt);
    EXPECT_EQ(shownText(view()), QStringLiteral("from the other machine"));
    advance(5);
    ASSERT_TRUE(settle());
    EXPECT_EQ(noteOnDisk(), QStringLiteral("from the other machine"));
}

INSTANTIATE_TEST_SUITE_P(CancelledOrSavedUnchanged, HeldPullTest,
                         ::testing::Values(std::nullopt, std::optional(QStringLiteral("a\nb"))));

// Rearranging ends with the paragraphs in the order the table left them: an
// order left as it was is no edit (nothing to save, no undo step), and a
// moved paragraph is a step of its own however long the note, not a whole
// note counted against the undo history's budget, which two of them would
// exceed, leaving the move with no undo at all.
TEST_F(EditorTest, AnOrderLeftAsItWasChangesNothingAndEachMoveIsUndoneInTurn) {
    const QString note = QStringLiteral("one\ntwo\nthree\nfour\n");
    makeEditor(note);
    view().note().wholeTextUndoBudget = 3 * note.size();
    scrivloom::NotePane& pane = *editor;
    pane.holdChanges();
    pane.releaseHeldChanges(note);
    EXPECT_FALSE(editor->isDirty());
    EXPECT_FALSE(view().document()->isUndoAvailable());
    const QString firstMove = QStringLiteral("two\none\nthree\nfour\n");
    const QString secondMove = QStringLiteral("two\none\nfour\nthree\n");
    for (const QString& order : {firstMove, secondMove}) {
        pane.holdChanges();
        pane.releaseHeldChanges(order);
        ASSERT_EQ(shownText(view()), order);
    }
    advance(5.1);
    EXPECT_EQ(noteOnDisk(), secondMove);
    view().undo();
    EXPECT_EQ(shownText(view()), firstMove);
    view().undo();
    EXPECT_EQ(shownText(view()), note);
}

TEST_F(EditorTest, CursorStatusFollowsTheCaretAndTheSelection) {
    makeEditor(QStringLiteral("ab\ncd"));
    const auto statusBecomes = [&](const QString& status) {
        return platform::MainLoop::runUntil([&] { return panel->statusTextField->text() == status; });
    };
    placeCaret(5);
    EXPECT_TRUE(statusBecomes(QStringLiteral("Line: 2:3"))) << panel->statusTextField->text().toStdString();
    placeCaret(0);
    EXPECT_TRUE(statusBecomes(QStringLiteral("Line: 1:1"))) << panel->statusTextField->text().toStdString();

    QTextCursor selection = view().textCursor();
    selection.setPosition(1);
    selection.setPosition(4, QTextCursor::KeepAnchor);
    view().setTextCursor(selection);
    EXPECT_TRUE(statusBecomes(QStringLiteral("Line: 1:2 → 2:2")))
        << panel->statusTextField->text().toStdString();
    EXPECT_TRUE(platform::MainLoop::runUntil([&] { return panel->charactersTextField->text() == "3"; }))
        << "the panel measures the selection";

    placeCaret(2);
    EXPECT_TRUE(platform::MainLoop::runUntil([&] { return panel->charactersTextField->text() == "5"; }))
        << "clearing the selection brings back the whole text";
}

// As a person has the window, the panel beside the note: the status follows
// every key, click, selection and undo, and a key or a click that only moves
// the caret lays out nothing of the panel before the note shows it.
TEST_F(EditorTest, CursorStatusFollowsKeysClicksAndUndoWithoutLayingOutThePanel) {
    makeEditor(QString());
    QSplitter window;
    window.addWidget(editor.get());
    window.addWidget(panel.get());
    window.resize(900, 420);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    view().setFocus();
    ASSERT_TRUE(platform::MainLoop::runUntil([&] { return panel->hasFigures(); }));
    QCoreApplication::processEvents();
    editor_test::LayoutRequests requests;
    panel->installEventFilter(&requests);
    // Whether the status comes to be `status`, once what the step posted
    // (the window's painting among it) has been handled.
    const auto shows = [&](const QString& status) {
        const bool shown =
            platform::MainLoop::runUntil([&] { return panel->statusTextField->text() == status; });
        QCoreApplication::processEvents();
        return shown;
    };
    const auto clickAt = [&](int position) {
        QTextCursor place(view().document());
        place.setPosition(position);
        QTest::mouseClick(view().viewport(), Qt::LeftButton, {}, view().cursorRect(place).center());
    };

    QTest::keyClicks(&view(), QStringLiteral("ab"));
    EXPECT_TRUE(shows(QStringLiteral("Line: 1:3"))) << panel->statusTextField->text().toStdString();
    QTest::keyClick(&view(), Qt::Key_Return);
    QTest::keyClicks(&view(), QStringLiteral("cde"));
    EXPECT_TRUE(shows(QStringLiteral("Line: 2:4"))) << panel->statusTextField->text().toStdString();
    QTest::keyClick(&view(), Qt::Key_Left);
    EXPECT_TRUE(shows(QStringLiteral("Line: 2:3"))) << panel->statusTextField->text().toStdString();
    clickAt(1);
    EXPECT_TRUE(shows(QStringLiteral("Line: 1:2"))) << panel->statusTextField->text().toStdString();
    EXPECT_EQ(requests.count, 0) << "keys and clicks that move the caret";

    QTest::keyClick(&view(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_TRUE(shows(QString::fromUtf16(u"Line: 1:2 \u2192 2:2")))
        << panel->statusTextField->text().toStdString();
    clickAt(6);
    EXPECT_TRUE(shows(QStringLiteral("Line: 2:4"))) << panel->statusTextField->text().toStdString();
    view().undo();
    ASSERT_EQ(editor->string(), QStringLiteral("ab\n"));
    EXPECT_TRUE(shows(QStringLiteral("Line: 2:1"))) << panel->statusTextField->text().toStdString();
    view().undo();
    ASSERT_EQ(editor->string(), QStringLiteral("ab"));
    EXPECT_TRUE(shows(QStringLiteral("Line: 1:3"))) << panel->statusTextField->text().toStdString();
    window.hide();
    editor->setParent(nullptr);
    panel->setParent(nullptr);
}

TEST_F(EditorTest, SelectionInsertionAndStatusCountInTheNoteAcrossALineCutBetweenCharacters) {
    QString line(20000, Qt::Uninitialized);
    for (qsizetype i = 0; i < line.size(); ++i) {
        line[i] = QChar(u"0123456789abcdef"[(i * 7 + i / 5) % 16]);
    }
    makeEditor(line);
    // The view holds the line in pieces of 4,096 units, each after a
    // separator that stands for nothing.
    const QTextDocument* document = view().document();
    QTextCursor selection = view().textCursor();
    selection.setPosition(document->findBlockByNumber(1).position() + 10);
    selection.setPosition(document->findBlockByNumber(3).position() + 20, QTextCursor::KeepAnchor);
    view().setTextCursor(selection);
    const platform::TextRange range = editor->selectedRange();
    EXPECT_EQ(range.location, 4096 + 10);
    EXPECT_EQ(range.length, 3 * 4096 + 20 - range.location);
    EXPECT_EQ(view().textIn(range.location, range.length), line.mid(range.location, range.length));
    EXPECT_TRUE(platform::MainLoop::runUntil([&] {
        return panel->statusTextField->text() == "Line: 1:4107 → 1:12309";
    })) << panel->statusTextField->text().toStdString();

    editor->note().insert(QStringLiteral("XYZ"), range);
    QString expected = line;
    expected.replace(range.location, range.length, QStringLiteral("XYZ"));
    EXPECT_EQ(editor->string(), expected);
    EXPECT_EQ(editor->selectedRange(), (platform::TextRange{range.location + 3, 0}));
}

TEST_F(EditorTest, CursorStatusCountsEveryKindOfLineBreakAsTheStatisticsDo) {
    makeEditor(QString());
    const auto statusBecomes = [&](const QString& status) {
        return platform::MainLoop::runUntil([&] { return panel->statusTextField->text() == status; });
    };
    for (const char16_t* lineBreak : {u"\n", u"\r", u"\r\n", u"\v", u"\f", u"\u0085", u"\u2028", u"\u2029"}) {
        const QString breakText = QString::fromUtf16(lineBreak);
        SCOPED_TRACE("U+" + QString::number(breakText[0].unicode(), 16).toStdString());
        const QString note =
            QStringList{QStringLiteral("ab"), QStringLiteral("cd"), QStringLiteral("ef")}.join(breakText);
        editor->replaceAllText(note);
        ASSERT_EQ(shownText(view()), note);
        const QTextDocument* document = view().document();
        struct Place {
            int position;
            const char* status;
        };
        const Place places[] = {
            {0, "Line: 1:1"},
            {2, "Line: 1:3"},
            {document->findBlockByNumber(1).position() + 1, "Line: 2:2"},
            {document->findBlockByNumber(2).position(), "Line: 3:1"},
            {document->characterCount() - 1, "Line: 3:3"},
        };
        for (const Place& place : places) {
            placeCaret(place.position);
            EXPECT_TRUE(statusBecomes(QString::fromUtf8(place.status)))
                << place.status << " at " << place.position
                << ", shown: " << panel->statusTextField->text().toStdString();
        }
        // "\r\n" is one line break to the caret but two newline characters
        // to the statistics.
        if (breakText.size() == 1) {
            EXPECT_EQ(scrivloom::textStatistics(note).lines, 3);
        }
    }
}

TEST_F(EditorTest, GoToLineMovesTheCaretAsTheAnswerSays) {
    struct Case {
        const char* answer;
        int expectedPosition;  // -1: the caret stays where it was
    };
    const Case cases[] = {
        {"2", 4}, {"0", 0}, {"-5", 0}, {"99", 8}, {"x", -1}, {"", -1}, {" 2", -1}, {"2.5", -1},
    };
    makeEditor(QStringLiteral("one\ntwo\nend\n"));
    for (const Case& c : cases) {
        placeCaret(2);
        editor->goToLineNumber();
        ASSERT_NE(shell.lastSheet(), nullptr);
        EXPECT_EQ(shell.lastSheet()->title, QStringLiteral("Line Number:"));
        shell.answerOK(c.answer);
        EXPECT_FALSE(shell.isShowing(shell.lastSheet())) << c.answer;
        EXPECT_EQ(view().textCursor().position(), c.expectedPosition < 0 ? 2 : c.expectedPosition)
            << "answer \"" << c.answer << "\"";
    }
    editor->goToLineNumber();
    shell.answerCancel();
    EXPECT_FALSE(shell.isShowing(shell.lastSheet()));
}

TEST_F(EditorTest, BoldWithNothingSelectedInsertsFourAsterisksUndoablyAndIsSaved) {
    makeEditor(QStringLiteral("word"));
    placeCaret(1);
    view().lineActions().wrapSelection(scrivloom::kBoldMarker);
    EXPECT_EQ(shownText(view()), QStringLiteral("w****ord"));
    EXPECT_EQ(view().textCursor().position(), 3);
    EXPECT_TRUE(editor->isDirty());
    advance(5.1);
    EXPECT_EQ(noteOnDisk(), QStringLiteral("w****ord"));
    view().undo();
    EXPECT_EQ(shownText(view()), QStringLiteral("word"));
}

TEST_F(EditorTest, ADroppedTextFileReplacesTheNoteAsOneUndoStep) {
    makeEditor(QStringLiteral("the note"));
    support::TempDir folder;
    support::writeFile(folder / "dropped.txt", "line one\nline two\n");
    EXPECT_TRUE(dropFile(view(), folder / "dropped.txt"));
    EXPECT_EQ(shownText(view()), QStringLiteral("line one\nline two\n"));
    view().undo();
    EXPECT_EQ(shownText(view()), QStringLiteral("the note"));
}

TEST_F(EditorTest, AnUnreadableDroppedFileIsIgnored) {
    makeEditor(QStringLiteral("the note"));
    support::TempDir folder;
    support::writeFile(folder / "binary.dat", std::string("\xff\xfe\xfd\x80", 4) + "x");
    editor->handleDrop(QUrl::fromLocalFile(QString::fromStdString((folder / "binary.dat").string())));
    editor->handleDrop(QUrl::fromLocalFile(QString::fromStdString((folder / "missing.txt").string())));
    EXPECT_EQ(shownText(view()), QStringLiteral("the note"));
}

TEST_F(EditorTest, DroppedImagesAndAudioShowTheReviewSheetsErrorWhileNoEngineIsThere) {
    makeEditor(QStringLiteral("the note"));
    support::TempDir folder;
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QString imagePath = QString::fromStdString((folder / "scan.png").string());
    ASSERT_TRUE(image.save(imagePath));
    editor->handleDrop(QUrl::fromLocalFile(imagePath));
    ASSERT_EQ(host.sheets.size(), 1u);
    const auto imageSheet = host.sheets[0];
    EXPECT_EQ(imageSheet->state, FakeReviewSheet::State::Waiting);
    EXPECT_EQ(scrivloom::confirmOCRWindowController(), imageSheet);
    EXPECT_EQ(scrivloom::GlobalSpinner::busyCount(), 1) << "busy while the engine works";
    ASSERT_EQ(host.shown.size(), 1u);
    advance(0);
    EXPECT_EQ(imageSheet->state, FakeReviewSheet::State::Error);
    EXPECT_EQ(scrivloom::GlobalSpinner::busyCount(), 0);
    EXPECT_EQ(imageSheet->errorMessage,
              QStringLiteral("An error occurred while recognizing text from this image "
                             "file.\n\nText recognition is not available."));
    imageSheet->discardAndClose();
    EXPECT_TRUE(host.shown.empty());

    support::writeFile(folder / "memo.wav", "RIFF");
    editor->handleDrop(QUrl::fromLocalFile(QString::fromStdString((folder / "memo.wav").string())));
    ASSERT_EQ(host.sheets.size(), 2u);
    EXPECT_EQ(scrivloom::GlobalSpinner::busyCount(), 1);
    advance(0);
    EXPECT_EQ(host.sheets[1]->state, FakeReviewSheet::State::Error);
    EXPECT_EQ(scrivloom::GlobalSpinner::busyCount(), 0);
    EXPECT_EQ(host.sheets[1]->errorMessage,
              QStringLiteral("An error occurred while recognizing speech from this "
                             "audio file.\n\nSpeech recognition is not available."));
    EXPECT_NE(editor->transcriber(), nullptr);
    EXPECT_EQ(shownText(view()), QStringLiteral("the note"));
}

TEST_F(EditorTest, AnImageThatCannotBeReadShowsTheErrorAtOnce) {
    makeEditor(QStringLiteral("the note"));
    support::TempDir folder;
    support::writeFile(folder / "broken.png", "not an image");
    editor->handleDrop(QUrl::fromLocalFile(QString::fromStdString((folder / "broken.png").string())));
    ASSERT_EQ(host.sheets.size(), 1u);
    EXPECT_EQ(host.sheets[0]->state, FakeReviewSheet::State::Error);
    EXPECT_TRUE(host.sheets[0]->errorMessage.startsWith(
        QStringLiteral("An error occurred while recognizing text from this image file.\n\n"
                       "The file cannot be read as an image")))
        << host.sheets[0]->errorMessage.toStdString();
    EXPECT_EQ(scrivloom::GlobalSpinner::busyCount(), 0) << "no engine was asked";
}

TEST_F(EditorTest, AcceptedReviewTextGoesToTheResultRoutineLoudly) {
    makeEditor(QStringLiteral("the note"));
    support::TempDir folder;
    support::writeFile(folder / "memo.mp3", "ID3");
    editor->handleDrop(QUrl::fromLocalFile(QString::fromStdString((folder / "memo.mp3").string())));
    ASSERT_EQ(host.sheets.size(), 1u);
    EXPECT_EQ(scrivloom::GlobalSpinner::busyCount(), 1);
    host.sheets[0]->stopProccessing();
    EXPECT_EQ(host.sheets[0]->state, FakeReviewSheet::State::Result);
    EXPECT_EQ(scrivloom::GlobalSpinner::busyCount(), 0) << "stopping ends the busy state";
    advance(0);
    EXPECT_EQ(scrivloom::GlobalSpinner::busyCount(), 0) << "and a late report does not lower it again";
    EXPECT_EQ(host.sheets[0]->state, FakeReviewSheet::State::Result)
        << "a stopped transcription reports nothing";
    // A note that refuses the text (its paragraphs are being rearranged)
    // leaves the sheet open, with the text still in it.
    host.takesText = false;
    host.sheets[0]->saveAndInsert(QStringLiteral("accepted words"));
    ASSERT_EQ(host.finished.size(), 1u);
    EXPECT_EQ(host.shown.size(), 1u);
    host.takesText = true;
    host.sheets[0]->saveAndInsert(QStringLiteral("accepted words"));
    ASSERT_EQ(host.finished.size(), 2u);
    EXPECT_EQ(host.finished[1].first, QStringLiteral("accepted words"));
    EXPECT_FALSE(host.finished[1].second);
    EXPECT_TRUE(host.shown.empty());
}

TEST_F(EditorTest, ALaunchWithStandardInputShowsItAndNeverTouchesTheNoteFile) {
    makeEditor(QStringLiteral("the note on disk"), QStringLiteral("piped text"));
    const auto before = fs::last_write_time(machine.noteFile());
    EXPECT_EQ(shownText(view()), QStringLiteral("piped text"));
    EXPECT_FALSE(editor->isDirty());
    type(&view(), QStringLiteral("more"));
    EXPECT_FALSE(editor->isDirty());
    advance(30);
    EXPECT_EQ(noteOnDisk(), QStringLiteral("the note on disk"));
    EXPECT_EQ(fs::last_write_time(machine.noteFile()), before);
    EXPECT_FALSE(machine.helper().syncEnabled.load()) << "no sync for standard input";
    EXPECT_EQ(machine.helper().syncTimer(), nullptr);
}

TEST_F(EditorTest, FontSizeStepsStopAtSixAndTheDefaultRemovesTheSetting) {
    makeEditor(QStringLiteral("text"));
    auto& defaults = platform::UserDefaults::standard();
    editor->increaseFontSize();
    EXPECT_EQ(defaults.doubleForKey("baseFontSize"), 17);
    EXPECT_EQ(view().font().pointSizeF(), 17);
    defaults.setDouble(6, "baseFontSize");
    editor->decreaseFontSize();
    EXPECT_EQ(defaults.doubleForKey("baseFontSize"), 6);
    editor->defaultFontSize();
    EXPECT_FALSE(defaults.objectForKey("baseFontSize").has_value());
    EXPECT_EQ(view().font().pointSizeF(), 16);
}

TEST_F(EditorTest, StreamingCopiesTheChangedNoteToTheNamedPasteboardAtTheNextTick) {
    support::TempDir runtime;
    setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    makeEditor(QStringLiteral("note"));
    platform::NamedPasteboard pasteboard("mkStreamingPreview");
    pasteboard.clearContents();
    type(&view(), QStringLiteral("a"));
    advance(1.0);
    EXPECT_FALSE(pasteboard.string().has_value()) << "streaming is off";
    host.streaming = true;
    type(&view(), QStringLiteral("b"));
    advance(1.0);
    EXPECT_EQ(pasteboard.string(), QStringLiteral("noteab"));
    EXPECT_EQ(fs::status(pasteboard.path()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    unsetenv("XDG_RUNTIME_DIR");
}

TEST_F(EditorTest, StatisticsShowTheWholeNoteASecondAfterOpeningAndAfterChanges) {
    makeEditor(QStringLiteral("a\nb\n"));
    advance(1.0);
    EXPECT_TRUE(platform::MainLoop::runUntil([&] { return panel->charactersTextField->text() == "4"; }));
    EXPECT_EQ(panel->linesTextField->text(), QStringLiteral("3"));
    placeCaret(4);
    type(&view(), QStringLiteral("c d"));
    advance(1.0);
    EXPECT_TRUE(platform::MainLoop::runUntil([&] { return panel->wordsTextField->text() == "4"; }));
}

// The figures of the note as it opened are shown at once, with no clock
// passing: waiting a tick for them kept the window from resting on every
// opening, an empty note's too.
TEST_F(EditorTest, StatisticsOfTheOpenedNoteShowAtOnce) {
    for (const QString& text : {QString(), QStringLiteral("a\nb\n")}) {
        makeEditor(text);
        EXPECT_TRUE(platform::MainLoop::runUntil([&] {
            return panel->charactersTextField->text() == QString::number(text.size());
        })) << "for "
            << text.size() << " characters";
        EXPECT_EQ(panel->linesTextField->text(), QString::number(scrivloom::textStatistics(text).lines));
    }
}

// A long note's figures are measured from the text read from the file
// while its document is still being built, and not measured again once it
// is whole: the text is the same.
TEST_F(EditorTest, TheFiguresOfALongNoteAreMeasuredOnceWhileItComesIn) {
    const QString note = QStringLiteral("One word. Two words here.\n").repeated(40000);
    openEditor(note);
    ASSERT_TRUE(view().isLoading());
    ASSERT_TRUE(panel->text.has_value()) << "the figures waited for the whole document";
    EXPECT_EQ(firstDifference(panel->text->text(), note), -1);
    const QChar* const handed = panel->text->text().constData();
    ASSERT_TRUE(platform::MainLoop::runUntil([&] { return !view().isLoading(); }));
    platform::Dispatch::drainMain();
    EXPECT_EQ(panel->text->text().constData(), handed) << "measured again once whole";
    EXPECT_TRUE(platform::MainLoop::runUntil(
        [&] { return panel->wordsTextField->text() == QString::number(5 * 40000); }, 60));
}

// On a long note the figures wait while someone types (taking the note out
// of the view and measuring it costs more than a key), and count every edit
// once the typing pauses.
TEST_F(EditorTest, StatisticsOfALongNoteWaitForAPauseInTheTypingAndCountEveryEdit) {
    const QString line = QStringLiteral("One word. Two words here.\n");
    const qsizetype lines = scrivloom::EditorModel::kDeferredStatisticsLength / line.size() + 1;
    makeEditor(line.repeated(lines));
    advance(1.0);
    ASSERT_TRUE(platform::MainLoop::runUntil(
        [&] { return panel->wordsTextField->text() == QString::number(5 * lines); }, 60));
    EXPECT_EQ(panel->sentencesTextField->text(), QString::number(2 * lines));

    // What the panel was last handed to measure: the note as it opened, as
    // long as the edits go on.
    const auto handedTheNoteAsOpened = [&] { return panel->text && panel->text->text().startsWith(line); };
    ASSERT_TRUE(handedTheNoteAsOpened());
    placeCaret(0);
    for (int key = 0; key < 8; ++key) {
        type(&view(), QStringLiteral("a "));
        advance(0.5);
        EXPECT_TRUE(handedTheNoteAsOpened()) << "measured while typing";
    }
    QTextCursor lastLine(view().document());
    lastLine.setPosition(view().document()->lastBlock().previous().position());
    lastLine.setPosition(view().document()->lastBlock().position(), QTextCursor::KeepAnchor);
    view().lines().insert(lastLine, QString());
    advance(0.5);
    EXPECT_TRUE(handedTheNoteAsOpened()) << "measured while editing";

    advance(1.5);
    ASSERT_TRUE(platform::MainLoop::runUntil(
        [&] { return panel->wordsTextField->text() == QString::number(5 * lines + 8 - 5); }, 60))
        << panel->wordsTextField->text().toStdString();
    const scrivloom::TextStatistics expected = scrivloom::textStatistics(editor->string());
    EXPECT_EQ(panel->charactersTextField->text(), QString::number(expected.characters));
    EXPECT_EQ(panel->nonWhiteSpaceharactersTextField->text(),
              QString::number(expected.nonWhitespaceCharacters));
    EXPECT_EQ(panel->sentencesTextField->text(), QString::number(expected.sentences));
    EXPECT_EQ(panel->linesTextField->text(), QString::number(lines));
    EXPECT_EQ(expected.characters, line.size() * (lines - 1) + 16);
}

// The figures of a long note are measured on a snapshot that shares the
// pieces the note is kept in: the tick after a pause hands it to the panel
// at once, without a copy of the note (no part of it longer than a piece),
// and the figures are those of the note. A key typed before they are shown
// drops them, so the panel never shows figures older than the text; the
// next pause measures the note again.
TEST_F(EditorTest, ALongNoteIsHandedToTheFiguresUncopiedAndAKeyDropsTheirStaleFigures) {
    const QString line = QStringLiteral("One word. Two words here.\n");
    const qsizetype lines = 3 * scrivloom::EditorModel::kDeferredStatisticsLength / line.size();
    makeEditor(line.repeated(lines));
    advance(1.0);
    ASSERT_TRUE(platform::MainLoop::runUntil(
        [&] { return panel->wordsTextField->text() == QString::number(5 * lines); }, 60));

    placeCaret(0);
    type(&view(), QStringLiteral("a "));
    advance(1.5);
    ASSERT_TRUE(panel->text.has_value());
    QString handed;
    qsizetype longestPart = 0;
    panel->text->forEachPart([&](QStringView part) {
        handed += part;
        longestPart = std::max(longestPart, part.size());
        return true;
    });
    EXPECT_LE(longestPart, scrivloom::NoteMirror::kPieceLength)
        << "the note was copied whole for the figures";
    EXPECT_EQ(handed, editor->string());
    ASSERT_TRUE(platform::MainLoop::runUntil(
        [&] { return panel->wordsTextField->text() == QString::number(5 * lines + 1); }, 60));

    std::atomic<bool> behind{false};
    {
        editor_test::HeldWorkers held;
        type(&view(), QStringLiteral("b "));
        // The tick hands the note over; its figures wait for a worker.
        advance(1.5);
        type(&view(), QStringLiteral("c "));
        platform::Dispatch::global().async([&behind] { behind = true; });
        held.letOneGo();
        ASSERT_TRUE(platform::MainLoop::runUntil([&] { return behind.load(); }, 60));
    }
    platform::Dispatch::drainMain();
    EXPECT_EQ(panel->wordsTextField->text(), QString::number(5 * lines + 1))
        << "showed the figures of a note that had changed since";
    advance(1.5);
    ASSERT_TRUE(platform::MainLoop::runUntil(
        [&] { return panel->wordsTextField->text() == QString::number(5 * lines + 3); }, 60));
}

// A note of many lines with "\r\n" breaks, accents, Japanese, emoji and
// lines longer than a block holds, about `units` UTF-16 units long.
QString mixedNote(qsizetype units) {
    QString note;
    for (int line = 0; note.size() < units; ++line) {
        note += line % 40 == 39
                    ? QStringLiteral("long line ").repeated(1200)
                    : QStringLiteral("caf\u00e9 \u65e5\u672c\u8a9e \U0001F600 PRJ-%1 naïve words").arg(line);
        note += QStringLiteral("\r\n");
    }
    return note;
}

// The file's identity on its disk: a save, which writes a new file and
// renames it over the note, makes another.
ino_t inodeOf(const fs::path& file) {
    struct stat status {};
    return ::stat(file.c_str(), &status) == 0 ? status.st_ino : 0;
}

// A long note is drawn from its first lines on and comes in whole while the
// window goes on: read-only meanwhile, with the line numbers as wide as the
// whole note needs, and never saved in part. Once whole it is the file byte
// for byte, and the load is no step of the undo history: typing in it is
// undone back to the note as it opened, and no further.
TEST_F(EditorTest, ALongNoteComesInOverTurnsWithoutAnUndoStepAndIsNeverSavedInPart) {
    const QString note = mixedNote(12 * scrivloom::Note::kFirstLoadLength);
    openEditor(note);
    const std::string bytes = support::readFile(machine.noteFile());
    const ino_t opened = inodeOf(machine.noteFile());
    EXPECT_LT(view().document()->characterCount() - 1, note.size() / 2)
        << "the whole note was built before its first screen could be drawn";
    EXPECT_FALSE(view().isReadOnly()) << "its first lines take keys at once";
    const int gutter = editor->lineNumberRulerView()->ruleThickness();

    bool saved = false;
    editor->saveNote([&saved](const scrivloom::SaveResult& result) { saved = result.written(); });
    EXPECT_TRUE(saved);
    EXPECT_FALSE(editor->isDirty());
    ASSERT_TRUE(platform::MainLoop::runUntil([&] {
        EXPECT_EQ(inodeOf(machine.noteFile()), opened) << "saved before the note was whole";
        return !view().isLoading();
    }));
    EXPECT_FALSE(view().isReadOnly());
    EXPECT_EQ(editor->lineNumberRulerView()->ruleThickness(), gutter);
    EXPECT_EQ(editor->string(), note);
    EXPECT_FALSE(view().document()->isUndoAvailable());

    QTextCursor end = view().textCursor();
    end.movePosition(QTextCursor::End);
    view().setTextCursor(end);
    type(&view(), QStringLiteral("typed"));
    EXPECT_EQ(editor->string(), note + QStringLiteral("typed"));
    view().undo();
    EXPECT_EQ(editor->string(), note);
    EXPECT_FALSE(view().document()->isUndoAvailable());
    advance(5.1);
    EXPECT_EQ(support::readFile(machine.noteFile()), bytes);
}

// Keys typed as soon as the window shows, before a long note is whole, go
// into the note where the caret is at once, without waiting for the rest of
// it; once it is whole they are in the whole note, and it is saved with them.
TEST_F(EditorTest, KeysTypedWhileTheNoteComesInGoIntoTheWholeNote) {
    const QString note = mixedNote(12 * scrivloom::Note::kFirstLoadLength);
    openEditor(note);
    ASSERT_TRUE(view().isLoading());
    QTextCursor start = view().textCursor();
    start.movePosition(QTextCursor::Start);
    view().setTextCursor(start);

    type(&view(), QStringLiteral("xy"));
    EXPECT_TRUE(view().isLoading()) << "the keys waited for the whole note";
    EXPECT_FALSE(view().isReadOnly());
    EXPECT_TRUE(shownText(view()).startsWith(QStringLiteral("xy") + note.left(100)));
    ASSERT_TRUE(platform::MainLoop::runUntil([&] { return !view().isLoading(); }));
    EXPECT_EQ(editor->string(), QStringLiteral("xy") + note);
    advance(5.1);
    EXPECT_EQ(noteOnDisk(), QStringLiteral("xy") + note);
    view().undo();
    EXPECT_EQ(editor->string(), note) << "the typing is one undo step and the note as opened none";
}

// A selection made while a long result still goes in by slices (its
// figures read the note) leaves the slices going in: the note is the
// result, with nothing twice, and that is what is saved.
TEST_F(EditorTest, ASelectionMadeWhileAResultGoesInBySlicesLeavesTheResultWholeOnce) {
    const QString note = mixedNote(4 * scrivloom::Note::kFirstLoadLength);
    const QString result = note.toUpper();
    makeEditor(note);
    view().note().slicedFrom = 1;
    view().note().sliceUnits = note.size() / 20;
    editor->note().replaceChanged(note, result);
    ASSERT_TRUE(view().isReplacing());
    platform::Dispatch::drainMain();
    QTextCursor selection(view().document());
    selection.setPosition(2);
    selection.setPosition(9, QTextCursor::KeepAnchor);
    view().setTextCursor(selection);
    for (int turn = 0; turn < 1000 && view().isReplacing(); ++turn) {
        QCoreApplication::processEvents();
    }
    ASSERT_FALSE(view().isReplacing()) << "the slices never ended";
    EXPECT_EQ(firstDifference(editor->string(), result), -1);
    advance(5.1);
    EXPECT_EQ(firstDifference(noteOnDisk(), result), -1);
}

// While a long result goes in by slices the caret is pushed along through
// a note half made: the caret's place in the status stays as it was until
// the result is whole, and then tells the caret's place in it, rather than
// counting through lines that are neither the note's nor the result's.
TEST_F(EditorTest, TheCaretsPlaceInTheStatusMovesOnceToTheResult) {
    QString note;
    QString result;
    for (int line = 0; line < 3000; ++line) {
        note += QStringLiteral("a\n");
        result += QStringLiteral("bb\nbb\n");
    }
    makeEditor(note);
    placeCaret(note.size());
    ASSERT_TRUE(platform::MainLoop::runUntil([&] {
        return panel->statusTextField->text() == "Line: 3001:1";
    })) << panel->statusTextField->text().toStdString();
    view().note().slicedFrom = 1;
    view().note().sliceUnits = result.size() / 20;
    editor->note().replaceChanged(note, result);
    ASSERT_TRUE(view().isReplacing());
    QStringList shown;
    for (int turn = 0; turn < 1000 && view().isReplacing(); ++turn) {
        QCoreApplication::processEvents();
        if (shown.isEmpty() || shown.last() != panel->statusTextField->text()) {
            shown.append(panel->statusTextField->text());
        }
    }
    ASSERT_FALSE(view().isReplacing()) << "the slices never ended";
    EXPECT_TRUE(platform::MainLoop::runUntil([&] {
        return panel->statusTextField->text() == "Line: 6001:1";
    })) << panel->statusTextField->text().toStdString();
    shown.removeAll(QStringLiteral("Line: 3001:1"));
    shown.removeAll(QStringLiteral("Line: 6001:1"));
    EXPECT_TRUE(shown.isEmpty()) << "the status told places in a note half made: "
                                 << shown.join(u", ").toStdString();
}

// A long entry goes in by slices, or as a document a worker builds, so that
// the window is drawn and answers meanwhile, and ends as a restore made at
// once would: the entry is the note, saved, and one undo brings back the
// note from before it.
TEST_F(EditorTest, RestoringALongEntryGoesInBySlicesAsOneUndoableSavedEdit) {
    const QString note = mixedNote(8 * scrivloom::Note::kFirstLoadLength);
    const QString restored = note.toUpper();
    for (const bool builtAside : {false, true}) {
        SCOPED_TRACE(builtAside ? "built aside" : "by slices");
        makeEditor(note);
        view().note().slicedFrom = 1;
        view().note().sliceUnits = note.size() / 10;
        view().note().builtFrom = builtAside ? 1 : std::numeric_limits<qsizetype>::max();
        editor->showTemporaryText(entry(QStringLiteral("one")));
        editor->restoreText(entry(restored));
        EXPECT_TRUE(view().isReplacing());
        EXPECT_FALSE(editor->temporaryText().has_value());
        // A slice per turn of the event loop, or the worker's build.
        for (int turn = 0; turn < 1000 && view().isReplacing(); ++turn) {
            QCoreApplication::processEvents();
        }
        platform::MainLoop::runUntil([&] { return !view().isReplacing(); });
        ASSERT_FALSE(view().isReplacing()) << "the slices never ended";
        EXPECT_EQ(firstDifference(editor->string(), restored), -1);
        advance(5.1);
        EXPECT_EQ(firstDifference(noteOnDisk(), restored), -1);
        view().undo();
        EXPECT_EQ(firstDifference(editor->string(), note), -1);
        advance(5.1);
        EXPECT_EQ(firstDifference(noteOnDisk(), note), -1) << "the undo was not saved";
    }
}

// A long earlier text is shown from its first screen on and comes in over
// turns, as a long note opens. Another preview takes its place midway, and
// ending the preview midway leaves the note as it was: no piece of an
// earlier text reaches it, then or later. One let in whole is the entry's
// text, with no undo history of its own.
TEST_F(EditorTest, ALongPreviewComesInOverTurnsAndEndingItMidwayLeavesTheNoteAsItWas) {
    const QString note = QStringLiteral("the note\n");
    makeEditor(note);
    const QString earlier = mixedNote(12 * scrivloom::Note::kFirstLoadLength);
    editor->showTemporaryText(entry(earlier));
    EXPECT_TRUE(view().isLoading()) << "the whole preview went in at once";
    EXPECT_LT(view().document()->characterCount() - 1, earlier.size());
    EXPECT_TRUE(view().isReadOnly());
    platform::Dispatch::drainMain();
    editor->showTemporaryText(entry(earlier.toUpper()));
    platform::Dispatch::drainMain();
    editor->revertTemporaryText();
    EXPECT_FALSE(view().isLoading());
    EXPECT_FALSE(view().isReadOnly());
    // What was asked for before the preview ended runs now.
    platform::Dispatch::drainMain();
    QCoreApplication::processEvents();
    EXPECT_EQ(shownText(view()), note);
    EXPECT_EQ(view().document()->characterCount() - 1, note.size());

    editor->showTemporaryText(entry(earlier));
    ASSERT_TRUE(platform::MainLoop::runUntil([&] { return !view().isLoading(); }));
    EXPECT_EQ(firstDifference(shownText(view()), earlier), -1);
    EXPECT_FALSE(view().document()->isUndoAvailable());
    editor->revertTemporaryText();
    EXPECT_EQ(shownText(view()), note);
}

// A click while a long note still comes in puts the caret where the person
// clicked in the note as it is once whole, and typing goes in there: also
// at the end of the text in so far, which is the note's own end (its last
// lines show after the first ones while the lines between come in), where
// the lines coming in after the click must not leave it.
TEST_F(EditorTest, AClickWhileTheNoteComesInPutsTheCaretWhereTypingGoesInTheWholeNote) {
    const QString note = mixedNote(12 * scrivloom::Note::kFirstLoadLength);
    const struct {
        const char* name;
        bool belowTheText;
    } rows[] = {{"a click in the first line", false}, {"a click at the end of the text in so far", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        openEditor(note);
        editor->show();
        ASSERT_TRUE(view().isLoading());
        const QString inSoFar = shownText(view());
        ASSERT_TRUE(inSoFar.endsWith(QStringLiteral("\r\n"))) << "the pieces end at line breaks";
        QTextCursor target(view().document());
        if (row.belowTheText) {
            target.movePosition(QTextCursor::End);
            view().verticalScrollBar()->setValue(view().verticalScrollBar()->maximum());
        } else {
            target.setPosition(5);
        }
        const qsizetype offset = row.belowTheText ? note.size() : 5;
        const QPoint point = view().cursorRect(target).center();
        QMouseEvent press(QEvent::MouseButtonPress, point, view().viewport()->mapToGlobal(point),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view().viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, point, view().viewport()->mapToGlobal(point),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view().viewport(), &release);
        while (view().isLoading()) {
            platform::Dispatch::drainMain();
        }

        type(&view(), QStringLiteral("x"));
        const QString expected = QString(note).insert(offset, u'x');
        EXPECT_EQ(firstDifference(editor->string(), expected), -1);
        advance(5.1);
        EXPECT_EQ(firstDifference(noteOnDisk(), expected), -1);
    }
}

// A selection made while a long note still comes in (its figures read the
// selected text from the first lines) leaves the rest coming in once, after
// the text in so far: the note is whole, with nothing twice, and typing over
// the selection is saved as the whole note with the word replaced.
TEST_F(EditorTest, ASelectionMadeWhileTheNoteComesInLeavesTheNoteWholeOnce) {
    const QString note = mixedNote(12 * scrivloom::Note::kFirstLoadLength);
    const struct {
        const char* name;
        std::function<void()> select;
    } rows[] = {
        {"the first word selected in the view", [this] { selectFromStart(4); }},
        {"Select Word at the start",
         [this] {
             placeCaret(0);
             editor->selectCurrentWord();
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        openEditor(note);
        ASSERT_TRUE(view().isLoading());
        row.select();
        ASSERT_TRUE(platform::MainLoop::runUntil([&] { return !view().isLoading(); }));
        EXPECT_EQ(firstDifference(editor->string(), note), -1);
        EXPECT_EQ(editor->selectedRange(), (platform::TextRange{0, 4}));

        type(&view(), QStringLiteral("x"));
        const QString expected = QStringLiteral("x") + note.mid(4);
        EXPECT_EQ(firstDifference(editor->string(), expected), -1);
        advance(5.1);
        EXPECT_EQ(firstDifference(noteOnDisk(), expected), -1);
    }
}

// The view's own menu, opened while a long note still comes in, offers the
// edits it offers for the whole note, and they act on the whole note: one
// undo step each, saved like typing.
TEST_F(EditorTest, TheViewsMenuEditsTheWholeNoteWhileItComesIn) {
    const QString note = mixedNote(12 * scrivloom::Note::kFirstLoadLength);
    const QString word = note.left(4);
    ASSERT_EQ(word, QStringLiteral("caf\u00e9"));
    const struct {
        const char* item;
        // The first word selected, else the caret at the start.
        bool selectsWord;
        QString expected;
        QString clipboard;
    } rows[] = {
        {"edit-paste", false, QStringLiteral("pasted") + note, QStringLiteral("pasted")},
        {"edit-cut", true, note.mid(4), word},
        {"edit-delete", true, note.mid(4), QStringLiteral("pasted")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.item);
        openEditor(note);
        editor->show();
        ASSERT_TRUE(view().isLoading());
        QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
        selectFromStart(row.selectsWord ? 4 : 0);

        const QPoint point = view().cursorRect().center();
        QContextMenuEvent request(QContextMenuEvent::Keyboard, point, view().viewport()->mapToGlobal(point));
        QApplication::sendEvent(view().viewport(), &request);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        QAction* action = menu->findChild<QAction*>(QString::fromLatin1(row.item));
        const bool offered = action != nullptr && action->isEnabled();
        if (offered) {
            action->trigger();
        }
        menu->close();
        ASSERT_TRUE(offered) << "the item is not offered";
        EXPECT_EQ(firstDifference(editor->string(), row.expected), -1);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), row.clipboard);
        advance(5.1);
        EXPECT_EQ(firstDifference(noteOnDisk(), row.expected), -1);
        view().undo();
        EXPECT_EQ(firstDifference(editor->string(), note), -1);
    }
}

// A text file dropped while a long note still comes in replaces the whole
// note, not the part in so far, and is saved.
TEST_F(EditorTest, AFileDroppedWhileTheNoteComesInReplacesTheWholeNote) {
    const QString note = mixedNote(12 * scrivloom::Note::kFirstLoadLength);
    openEditor(note);
    ASSERT_TRUE(view().isLoading());
    support::TempDir folder;
    support::writeFile(folder / "dropped.txt", "line one\nline two\n");
    EXPECT_TRUE(dropFile(view(), folder / "dropped.txt"));
    for (int turn = 0; turn < 100; ++turn) {
        platform::Dispatch::drainMain();
    }
    EXPECT_EQ(editor->string(), QStringLiteral("line one\nline two\n"));
    advance(5.1);
    EXPECT_EQ(noteOnDisk(), QStringLiteral("line one\nline two\n"));
    view().undo();
    EXPECT_EQ(firstDifference(editor->string(), note), -1);
}

// Whatever takes the note as a whole while it still comes in (a command, a
// save at quitting) gets all of it, and so does an edit made in code.
TEST_F(EditorTest, TakingTheNoteWhileItComesInPutsTheRestInFirst) {
    const QString note = mixedNote(8 * scrivloom::Note::kFirstLoadLength);
    openEditor(note);
    EXPECT_EQ(editor->noteText(), note);
    EXPECT_FALSE(view().isLoading());
    EXPECT_FALSE(view().isReadOnly());

    openEditor(note);
    editor->note().insert(QStringLiteral("end"), {note.size(), 0});
    EXPECT_EQ(editor->string(), note + QStringLiteral("end"));
    advance(5.1);
    EXPECT_EQ(noteOnDisk(), note + QStringLiteral("end"));
}

TEST_F(EditorTest, ACommandsOutputGoesInOverARangeAsOneUndoableSavedEdit) {
    makeEditor(QStringLiteral("one two three"));
    QTextCursor selection = view().textCursor();
    selection.setPosition(4);
    selection.setPosition(7, QTextCursor::KeepAnchor);
    view().setTextCursor(selection);
    EXPECT_EQ(editor->selectedRange(), (platform::TextRange{4, 3}));
    editor->note().insert(QStringLiteral("TWO"), editor->selectedRange());
    EXPECT_EQ(editor->string(), QStringLiteral("one TWO three"));
    EXPECT_EQ(editor->selectedRange(), (platform::TextRange{7, 0}));
    editor->note().insert(QStringLiteral("!"), {99, 5});
    EXPECT_EQ(editor->string(), QStringLiteral("one TWO three!"))
        << "a range past the end is held to the text";
    advance(5.1);
    EXPECT_EQ(noteOnDisk(), QStringLiteral("one TWO three!"));
    view().undo();
    view().undo();
    EXPECT_EQ(editor->string(), QStringLiteral("one two three"));
}

TEST_F(EditorTest, APreviewIsShownInTheOtherAppearanceUntilItEnds) {
    makeEditor(QStringLiteral("the note"));
    const scrivloom::LineNumbersRulerView& ruler = *editor->lineNumberRulerView();
    const QColor page = view().palette().color(QPalette::Base);
    const QColor ink = view().palette().color(QPalette::Text);
    const QColor rulerPage = ruler.backgroundColor;
    const QColor rulerInk = ruler.textColor;
    const bool dark = scrivloom::isDarkAppearance();
    // The gutter is dark where the page is, and its numbers are lighter than
    // its background where the text is lighter than the page.
    const auto rulerMatchesThePage = [&] {
        const QColor shownPage = view().palette().color(QPalette::Base);
        const QColor shownInk = view().palette().color(QPalette::Text);
        EXPECT_EQ(ruler.backgroundColor.lightness() < 128, shownPage.lightness() < 128);
        EXPECT_EQ(ruler.textColor.lightness() > ruler.backgroundColor.lightness(),
                  shownInk.lightness() > shownPage.lightness());
    };
    rulerMatchesThePage();

    editor->showTemporaryText(entry(QStringLiteral("earlier")));
    EXPECT_EQ(view().palette().color(QPalette::Base), ink);
    EXPECT_EQ(view().palette().color(QPalette::Text), page);
    EXPECT_EQ(ruler.backgroundColor, *scrivloom::namedColor(QStringLiteral("RulerBackground"), !dark));
    EXPECT_EQ(ruler.textColor, *scrivloom::namedColor(QStringLiteral("RulerText"), !dark));
    EXPECT_EQ(editor->lineNumberRulerView()->grab().toImage().pixelColor(1, 1), ruler.backgroundColor)
        << "the gutter is drawn so";
    rulerMatchesThePage();
    editor->refreshHighlighting();
    EXPECT_EQ(view().palette().color(QPalette::Base), ink) << "a refresh keeps the preview's look";
    EXPECT_NE(ruler.backgroundColor, rulerPage) << "a refresh keeps the preview's look";

    editor->revertTemporaryText();
    EXPECT_EQ(view().palette().color(QPalette::Base), page);
    EXPECT_EQ(view().palette().color(QPalette::Text), ink);
    EXPECT_EQ(ruler.backgroundColor, rulerPage);
    EXPECT_EQ(ruler.textColor, rulerInk);
}

TEST_F(EditorTest, LinksInAPreviewTakeTheOtherAppearancesLinkColourUntilItEnds) {
    scrivloom::customLinkRules = {{QStringLiteral("#(\\d+)"), QStringLiteral("https://t/{{1}}")}};
    platform::UserDefaults::standard().setBool(true, "linkMode");
    makeEditor(QStringLiteral("see #12 at https://example.org"));
    // The colour each link of the first line is drawn in, by its start.
    const auto linkColours = [&] {
        const QTextBlock line = view().document()->firstBlock();
        std::vector<std::pair<qsizetype, QString>> colours;
        const std::vector<scrivloom::LinkSpan> links = view().highlighter().links(line);
        for (const scrivloom::LinkSpan& link : links) {
            for (const QTextLayout::FormatRange& range : line.layout()->formats()) {
                if (range.start == link.start) {
                    colours.emplace_back(link.start, range.format.foreground().color().name());
                }
            }
        }
        return colours;
    };
    const auto drawnIn = [](bool dark) {
        const QString link = scrivloom::namedColor(QStringLiteral("WikiLink"), dark)->name();
        return std::vector<std::pair<qsizetype, QString>>{{4, link}, {11, link}};
    };
    struct Appearance {
        const char* name;
        QColor window;
        bool dark;
    };
    const Appearance appearances[] = {
        {"light", Qt::white, false},
        {"dark", QColor(0x1E, 0x1E, 0x1E), true},
    };
    for (const Appearance& appearance : appearances) {
        QPalette palette;
        palette.setColor(QPalette::Window, appearance.window);
        QGuiApplication::setPalette(palette);
        // What the window does when the appearance changes.
        editor->refreshHighlighting();
        EXPECT_EQ(linkColours(), drawnIn(appearance.dark)) << appearance.name;

        editor->showTemporaryText(entry(QStringLiteral("was #12 at https://example.org")));
        EXPECT_EQ(linkColours(), drawnIn(!appearance.dark))
            << appearance.name << ": the preview's page is the other appearance's";
        editor->refreshHighlighting();
        EXPECT_EQ(linkColours(), drawnIn(!appearance.dark))
            << appearance.name << ": a refresh keeps the preview's look";

        editor->revertTemporaryText();
        EXPECT_EQ(linkColours(), drawnIn(appearance.dark)) << appearance.name;
    }
    QGuiApplication::setPalette(QPalette());
}

TEST_F(EditorTest, SelectActionsTakeTheWordTheParagraphAndTheLine) {
    makeEditor(QStringLiteral("first words here\nsecond paragraph\nlast"));
    placeCaret(8);
    editor->selectCurrentWord();
    EXPECT_EQ(view().textCursor().selectedText(), QStringLiteral("words"));
    placeCaret(20);
    editor->selectCurrentParagraph();
    EXPECT_EQ(view().textCursor().selectedText(),
              QStringLiteral("second paragraph") + QChar::ParagraphSeparator);
    placeCaret(36);
    editor->selectCurrentParagraph();
    EXPECT_EQ(view().textCursor().selectedText(), QStringLiteral("last"));
    editor->grab();  // lays the lines out at the editor's width
    placeCaret(2);
    editor->selectCurrentLine();
    EXPECT_EQ(view().textCursor().selectedText(), QStringLiteral("first words here"));
}

TEST_F(EditorTest, ALaunchWithoutStandardInputStartsSync) {
    makeEditor(QStringLiteral("the note"));
    EXPECT_TRUE(platform::MainLoop::runUntil([&] { return machine.helper().syncEnabled.load(); }));
    EXPECT_TRUE(editor_test::settle());
    EXPECT_NE(machine.helper().syncTimer(), nullptr);
}

TEST_F(EditorTest, EditableFollowsTheRunnerAndTheWindowIsTheTopLevelOne) {
    makeEditor(QStringLiteral("text"));
    scrivloom::FrontEditor& front = *editor;
    front.setEditable(false);
    EXPECT_TRUE(view().isReadOnly());
    type(&view(), QStringLiteral("x"));
    EXPECT_EQ(shownText(view()), QStringLiteral("text"));
    front.setEditable(true);
    EXPECT_FALSE(view().isReadOnly());
    EXPECT_FALSE(front.hasWindow());
    QWidget window;
    editor->setParent(&window);
    EXPECT_TRUE(front.hasWindow());
    editor->setParent(nullptr);
}

TEST_F(EditorTest, NotesWithNulCharactersComeBackUnchanged) {
    const QString text = QStringLiteral("before") + QChar(u'\0') + QStringLiteral("after\n") + QChar(u'\0');
    makeEditor(text);
    EXPECT_EQ(shownText(view()), text);
    placeCaret(0);
    type(&view(), QStringLiteral("x"));
    advance(5.1);
    EXPECT_EQ(noteOnDisk(), QStringLiteral("x") + text);
}

TEST_F(EditorTest, ALongSingleLineComesBackWhole) {
    QString line;
    for (int i = 0; line.size() < 300000; ++i) {
        line += QStringLiteral("word%1 PRJ-%1 ").arg(i);
    }
    scrivloom::customLinkRules = {{QStringLiteral("PRJ-(\\d+)"), QStringLiteral("t:{{1}}")},
                                  {QStringLiteral("(w+)+$"), QStringLiteral("never")}};
    makeEditor(line);
    editor->grab();
    placeCaret(static_cast<int>(line.size()));
    type(&view(), QStringLiteral("end"));
    advance(5.1);
    EXPECT_EQ(noteOnDisk(), line + QStringLiteral("end"));
}

// Each time the editor's bar shows, folds or dismisses a notice: the lines it
// shows then, the note file's bytes at that moment, and whether the window
// was on the screen.
class BarNotices : public QObject {
public:
    BarNotices(const scrivloom::TextEditorViewController& editor, fs::path note) : note_(std::move(note)) {
        const scrivloom::SaveFailureBar* bar = editor.saveFailureBar();
        connect(bar, &scrivloom::SaveFailureBar::noticesChanged, this, [this, bar] {
            shown.push_back({bar->notices(), support::readFile(note_), bar->window()->isVisible()});
        });
    }

    struct Shown {
        QStringList lines;
        std::string noteBytes;
        bool onScreen = false;
    };
    std::vector<Shown> shown;

private:
    fs::path note_;
};

using editor_test::dismissNotice;

// A note that is neither UTF-8 nor UTF-16 opens empty; the window says where
// its bytes are kept before anything typed can be written over the file.
TEST_F(EditorTest, ANoteThatIsNotTextIsKeptAsideAndTheWindowSaysWhereBeforeAnythingIsSaved) {
    const std::string bytes("\xc3\x28 broken \xff", 11);
    fs::create_directories(machine.noteFile().parent_path());
    support::writeFile(machine.noteFile(), bytes);
    host.standardInput.reset();
    editor = std::make_unique<scrivloom::TextEditorViewController>(host, machine.helper());
    const BarNotices said(*editor, machine.noteFile());
    EXPECT_EQ(shownText(view()), QString());
    advance(0);

    const auto copies = editor_test::keptCopies(machine.noteFile(), ".unreadable-");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(support::readFile(copies[0]), bytes);
    ASSERT_EQ(said.shown.size(), 1u) << "nothing in the window says where the note's bytes are";
    const auto& told = said.shown[0];
    ASSERT_EQ(told.lines.size(), 1);
    EXPECT_TRUE(told.lines[0].startsWith(QStringLiteral("The note file could not be read as text. ")))
        << told.lines[0].toStdString();
    EXPECT_TRUE(told.lines[0].contains(QString::fromStdString(copies[0].string())))
        << told.lines[0].toStdString();
    EXPECT_TRUE(told.lines[0].contains(QString::fromStdString(machine.noteFile().string())));
    EXPECT_EQ(told.noteBytes, bytes) << "the note file was written over before the person was told";

    type(&view(), QStringLiteral("new"));
    advance(5.1);
    EXPECT_EQ(noteOnDisk(), QStringLiteral("new"));
    EXPECT_EQ(support::readFile(copies[0]), bytes);
    EXPECT_EQ(said.shown.size(), 1u) << "told once";
}

// Another program puts bytes that are not text in the note's place while it
// is open: the next save keeps them, says where, and writes only at the
// retry after that.
TEST_F(EditorTest, ANoteFileThatStopsBeingTextIsWrittenOverOnlyAfterTheWindowSaysWhereItsBytesAre) {
    makeEditor(QStringLiteral("note"));
    const BarNotices said(*editor, machine.noteFile());
    const std::string bytes("caf\xe9 and \xff", 10);
    support::writeFile(machine.noteFile(), bytes);
    placeCaret(4);
    type(&view(), QStringLiteral("!"));

    advance(5.1);
    const auto copies = editor_test::keptCopies(machine.noteFile(), ".unreadable-");
    ASSERT_EQ(copies.size(), 1u);
    ASSERT_EQ(said.shown.size(), 1u) << "nothing in the window says where the note's bytes are";
    EXPECT_TRUE(said.shown[0].lines.join(u'\n').contains(QString::fromStdString(copies[0].string())));
    EXPECT_EQ(said.shown[0].noteBytes, bytes);
    EXPECT_EQ(support::readFile(machine.noteFile()), bytes) << "written over before the person was told";
    EXPECT_TRUE(editor->isDirty());

    advance(5.1);
    EXPECT_EQ(noteOnDisk(), QStringLiteral("note!"));
    EXPECT_FALSE(editor->isDirty());
    EXPECT_EQ(support::readFile(copies[0]), bytes);
}

// A machine whose note never reached a sync folder joins one that holds
// another machine's note: it adopts that note and keeps its own beside it,
// and the window says where, once.
TEST_F(EditorTest, JoiningASyncFolderSaysInTheWindowWhereTheOwnNoteIsKept) {
    support::TempDir sync;
    NoteMachine other{sync.path()};
    ASSERT_TRUE(other.save(QStringLiteral("the other machine's note")));
    ASSERT_TRUE(other.start());
    machine.defaults().setString(sync.path().string(), "syncFolderPath");
    makeEditor(QStringLiteral("this machine's own note"));
    ASSERT_TRUE(settle());
    for (int tick = 0; tick < 3; ++tick) {
        advance(30);
        ASSERT_TRUE(settle());
    }

    EXPECT_EQ(shownText(view()), QStringLiteral("the other machine's note"));
    const auto copies = editor_test::keptCopies(machine.noteFile(), ".unsent-");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(support::readFile(copies[0]), "this machine's own note");
    EXPECT_EQ(
        editor->saveFailureBar()->notices(),
        QStringList{QStringLiteral("The note from the sync folder replaced this computer's text. The text "
                                   "this computer had, which never reached the sync folder, is kept in %1.")
                        .arg(QString::fromStdString(copies[0].string()))})
        << "the window does not say where the own note is kept, once";
}

// Ways the note's record in the sync folder may bring no text: a symbolic
// link in its place, or bytes that are no record.
enum class RecordDamage { Link, NoRecord, OtherNoRecord };

struct DamagedRecords {
    const char* name;
    // One after the other, each pulled before the next comes.
    std::vector<RecordDamage> damages;
};

void PrintTo(const DamagedRecords& row, std::ostream* out) {
    *out << row.name;
}

class DamagedRecordTest : public EditorTest, public ::testing::WithParamInterface<DamagedRecords> {};

// However the record was damaged each time, the record is one cause: the
// window says it on one line of its bar, which names every copy kept, so
// that the person reads of the record once and dismisses it once.
TEST_P(DamagedRecordTest, TheRecordIsOneLineOfTheBarHoweverItWasDamaged) {
    support::TempDir sync;
    support::TempDir elsewhere;
    support::writeFile(elsewhere / "target.txt", "a file the link leads to");
    const fs::path record = sync / "ckNoteRecordName.record";
    machine.defaults().setString(sync.path().string(), "syncFolderPath");
    testing::internal::CaptureStderr();
    makeEditor(QStringLiteral("note"));
    ASSERT_TRUE(settle());
    ASSERT_TRUE(fs::is_regular_file(record));
    for (const RecordDamage damage : GetParam().damages) {
        // The damaged record takes the record's place at once, as a sync
        // tool's rename does.
        const fs::path placed = elsewhere / "placed";
        switch (damage) {
            case RecordDamage::Link:
                fs::create_symlink(elsewhere / "target.txt", placed);
                break;
            case RecordDamage::NoRecord:
                support::writeFile(placed, "no record at all");
                break;
            case RecordDamage::OtherNoRecord:
                support::writeFile(placed, "<plist><dict>");
                break;
        }
        fs::rename(placed, record);
        for (int tick = 0; tick < 3; ++tick) {
            advance(30);
            ASSERT_TRUE(settle());
        }
    }
    const std::string said = testing::internal::GetCapturedStderr();

    const auto copies = editor_test::keptCopies(machine.noteFile(), ".unreadable-");
    ASSERT_EQ(copies.size(), GetParam().damages.size()) << said;
    QStringList aboutTheRecord;
    for (const QString& line : editor->saveFailureBar()->notices()) {
        if (line.contains(QString::fromStdString(record.string()))) {
            aboutTheRecord.push_back(line);
        }
    }
    ASSERT_EQ(aboutTheRecord.size(), 1) << aboutTheRecord.join(u'|').toStdString();
    for (const fs::path& copy : copies) {
        EXPECT_TRUE(aboutTheRecord[0].contains(QString::fromStdString(copy.string())))
            << copy << " is not named: " << aboutTheRecord[0].toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    OneAfterAnother, DamagedRecordTest,
    ::testing::Values(DamagedRecords{"LinkThenNoRecord", {RecordDamage::Link, RecordDamage::NoRecord}},
                      DamagedRecords{"NoRecordThenLink", {RecordDamage::NoRecord, RecordDamage::Link}},
                      DamagedRecords{"NoRecordTwoWays",
                                     {RecordDamage::NoRecord, RecordDamage::OtherNoRecord}}),
    [](const ::testing::TestParamInfo<DamagedRecords>& info) { return std::string(info.param.name); });

// The ways a save comes while the note is covered.
enum class SaveDoor { Quit, Timer, EditorClosed };

std::string doorName(const ::testing::TestParamInfo<SaveDoor>& door) {
    switch (door.param) {
        case SaveDoor::Quit:
            return "Quit";
        case SaveDoor::Timer:
            return "Timer";
        case SaveDoor::EditorClosed:
            return "EditorClosed";
    }
    return {};
}

class UnsavedHeldPullTest : public CoveredNoteTest, public ::testing::WithParamInterface<SaveDoor> {};

// Typing not yet saved when rearranging began is in no file once a pulled
// text took the note file's place: a save during the hold (the quit's, the
// typing's own, the closing editor's) counts as done only once that text is
// kept beside the note, and the window says where. However the hold ends,
// nothing is kept twice.
TEST_P(UnsavedHeldPullTest, TypingCoveredBeforeItsSaveIsKeptBesideThePulledNote) {
    holdWhileAPullComes(QStringLiteral(" typed"));
    const std::string typed = "a\nb typed";

    std::optional<scrivloom::SaveResult> result;
    std::vector<std::string> keptWhenDone;
    switch (GetParam()) {
        case SaveDoor::Quit:
            pane->saveNote([&](const scrivloom::SaveResult& ended) {
                keptWhenDone = keptBesideTheNote();
                result = ended;
            });
            // Leaving the application saves as well, before the quit's save ended.
            pane->saveNote({});
            ASSERT_TRUE(platform::MainLoop::runUntil([&] { return result.has_value(); }));
            EXPECT_TRUE(result->written()) << result->failure.value_or("");
            EXPECT_EQ(keptWhenDone, std::vector<std::string>{typed})
                << "the save ended with the typing nowhere";
            break;
        case SaveDoor::Timer:
            advance(5);
            break;
        case SaveDoor::EditorClosed:
            editor.reset();
            break;
    }
    ASSERT_TRUE(settle());
    EXPECT_EQ(noteOnDisk(), QStringLiteral("from the other machine"));
    EXPECT_EQ(keptBesideTheNote(), std::vector<std::string>{typed})
        << "the typing is in no file, or in more than one";

    if (GetParam() != SaveDoor::EditorClosed) {
        EXPECT_FALSE(editor->isDirty());
        const auto copies = editor_test::keptCopies(machine.noteFile(), ".unsent-");
        const QStringList said = editor->saveFailureBar()->notices();
        ASSERT_EQ(said.size(), 1) << "nothing in the window says where the typing is kept";
        EXPECT_TRUE(
            said[0].contains(QStringLiteral("This computer's text, which never reached the sync folder, "
                                            "is kept in %1.")
                                 .arg(QString::fromStdString(copies.at(0).string()))))
            << said[0].toStdString();
        // Leaving the application saves again, and the hold ends as a cancel.
        pane->saveNote({});
        ASSERT_TRUE(settle());
        pane->releaseHeldChanges(std::nullopt);
        EXPECT_EQ(shownText(view()), QStringLiteral("from the other machine"));
        advance(5);
        ASSERT_TRUE(settle());
        EXPECT_EQ(noteOnDisk(), QStringLiteral("from the other machine"));
        EXPECT_EQ(keptBesideTheNote(), std::vector<std::string>{typed});
        EXPECT_EQ(editor->saveFailureBar()->notices(), said);
        view().undo();
        EXPECT_EQ(shownText(view()), QString::fromStdString(typed));
    }
}

INSTANTIATE_TEST_SUITE_P(EachSaveDoor, UnsavedHeldPullTest,
                         ::testing::Values(SaveDoor::Quit, SaveDoor::Timer, SaveDoor::EditorClosed),
                         doorName);

// While the paragraphs are rearranged the table still shows this computer's
// text, which a pulled text has not replaced yet: the window says that a
// newer text waits and what saving the order does, and what saving the
// order then says agrees with it.
TEST_F(CoveredNoteTest, APullDuringRearrangingSaysANewerTextWaitsAndSavingTheOrderAgrees) {
    holdWhileAPullComes(QStringLiteral(" typed"));
    // The typing's save, which keeps it beside the pulled note.
    advance(5);
    ASSERT_TRUE(settle());
    const QStringList whileHeld = editor->saveFailureBar()->notices();
    ASSERT_EQ(whileHeld.size(), 1);
    EXPECT_FALSE(whileHeld[0].contains(QStringLiteral("replaced this computer's text")))
        << whileHeld[0].toStdString();
    EXPECT_TRUE(whileHeld[0].contains(QStringLiteral("A newer text came from the sync folder")))
        << whileHeld[0].toStdString();
    EXPECT_TRUE(whileHeld[0].contains(QStringLiteral("Saving the new order"))) << whileHeld[0].toStdString();

    pane->releaseHeldChanges(QStringLiteral("b typed\na"));
    ASSERT_TRUE(settle());
    EXPECT_EQ(shownText(view()), QStringLiteral("b typed\na"));
    const QStringList afterSaving = editor->saveFailureBar()->notices();
    ASSERT_EQ(afterSaving.size(), 2);
    EXPECT_TRUE(afterSaving[1].startsWith(QStringLiteral("This note replaced another computer's text.")))
        << afterSaving[1].toStdString();
    EXPECT_TRUE(afterSaving[1].contains(QStringLiteral("a new order of paragraphs")))
        << afterSaving[1].toStdString();
    EXPECT_FALSE(afterSaving[1].contains(QStringLiteral("sync folder replaced")))
        << afterSaving[1].toStdString();
}

// Where typing not saved yet meets a pulled text: at once, or when the
// rearranging that covered the note ends (its cancel, the display going
// away, the quit), or at a save while it is covered, or while an earlier
// text is shown in the note's place (whose save writes the pulled text).
enum class PullMeetsTyping { NoCover, Cancel, DisplayEnd, Quit, SaveTimer, Preview };

std::string meetingName(const ::testing::TestParamInfo<PullMeetsTyping>& meeting) {
    switch (meeting.param) {
        case PullMeetsTyping::NoCover:
            return "NoCover";
        case PullMeetsTyping::Cancel:
            return "Cancel";
        case PullMeetsTyping::DisplayEnd:
            return "DisplayEnd";
        case PullMeetsTyping::Quit:
            return "Quit";
        case PullMeetsTyping::SaveTimer:
            return "SaveTimer";
        case PullMeetsTyping::Preview:
            return "Preview";
    }
    return {};
}

class PullOverTypingTest : public CoveredNoteTest, public ::testing::WithParamInterface<PullMeetsTyping> {
protected:
    // The application's end as it reaches the editor: the window's cancel
    // of the rearranging, then the last save.
    void endApplication() {
        pane->releaseHeldChanges(std::nullopt);
        editor->saveBeforeEnd();
    }
};

// A pulled text never replaces typing that no save wrote without keeping
// it beside the note, and the person is told where on a window they can
// see: at once, or at the next start when the application ended before it
// could say so.
TEST_P(PullOverTypingTest, TheTypingIsKeptBesideTheNoteAndAWindowOnTheScreenSaysWhere) {
    const PullMeetsTyping meeting = GetParam();
    std::function<void()> cover = [this] { pane->holdChanges(); };
    if (meeting == PullMeetsTyping::NoCover) {
        cover = {};
    } else if (meeting == PullMeetsTyping::Preview) {
        cover = [this] { editor->showTemporaryText(entry(QStringLiteral("earlier"))); };
    }
    typeWhileAPullComes(QStringLiteral(" typed"), cover);
    editor->show();
    const std::string typed = "a\nb typed";

    switch (meeting) {
        case PullMeetsTyping::NoCover:
            break;
        case PullMeetsTyping::Cancel:
            pane->releaseHeldChanges(std::nullopt);
            break;
        case PullMeetsTyping::SaveTimer:
            advance(5);
            ASSERT_TRUE(settle());
            pane->releaseHeldChanges(std::nullopt);
            break;
        case PullMeetsTyping::Preview:
            advance(5);
            ASSERT_TRUE(settle());
            editor->revertTemporaryText();
            break;
        case PullMeetsTyping::DisplayEnd:
            // Nothing is on the screen any more, and the process ends before
            // the main queue turns again.
            editor->hide();
            endApplication();
            editor.reset();
            break;
        case PullMeetsTyping::Quit: {
            // The quit saves, and closes the windows while that save is
            // written; the application ends once it is.
            std::optional<scrivloom::SaveResult> result;
            pane->saveNote([&](const scrivloom::SaveResult& ended) { result = ended; });
            editor->hide();
            ASSERT_TRUE(platform::MainLoop::runUntil([&] { return result.has_value(); }));
            ASSERT_TRUE(settle());
            endApplication();
            editor.reset();
            break;
        }
    }
    ASSERT_TRUE(settle());
    EXPECT_EQ(keptBesideTheNote(), std::vector<std::string>{typed})
        << "the typing is in no file beside the note, or in more than one";
    const auto copies = editor_test::keptCopies(machine.noteFile(), ".unsent-");
    ASSERT_EQ(copies.size(), 1u);
    const QString keptIn = QString::fromStdString(copies[0].string());
    // A window on the screen says it, until the person dismisses it.
    const bool saidOnTheScreen = editor != nullptr;
    if (saidOnTheScreen) {
        const QStringList said = editor->saveFailureBar()->notices();
        ASSERT_EQ(said.size(), 1) << "the window on the screen does not say where the typing is kept";
        EXPECT_TRUE(said[0].contains(keptIn)) << said[0].toStdString();
        dismissNotice(*editor->saveFailureBar(), 0);
        EXPECT_TRUE(editor->saveFailureBar()->notices().isEmpty());
    }

    // The next start.
    editor.reset();
    machine.relaunch();
    editor = std::make_unique<scrivloom::TextEditorViewController>(host, machine.helper());
    editor->show();
    ASSERT_TRUE(platform::MainLoop::runUntil([&] { return !view().isLoading(); }));
    ASSERT_TRUE(settle());

    EXPECT_EQ(noteOnDisk(), QStringLiteral("from the other machine"));
    // Said again only when no window on the screen said it before.
    const QStringList saidAtTheStart = editor->saveFailureBar()->notices();
    if (saidOnTheScreen) {
        EXPECT_TRUE(saidAtTheStart.isEmpty()) << "dismissed, yet said again";
    } else {
        EXPECT_EQ(
            saidAtTheStart,
            QStringList{QStringLiteral("The note from the sync folder replaced this computer's text. The "
                                       "text this computer had, which never reached the sync folder, is "
                                       "kept in %1.")
                            .arg(keptIn)})
            << "no window on the screen says where the typing is kept, or more than once";
    }
}

INSTANTIATE_TEST_SUITE_P(EachMeeting, PullOverTypingTest,
                         ::testing::Values(PullMeetsTyping::NoCover, PullMeetsTyping::Cancel,
                                           PullMeetsTyping::DisplayEnd, PullMeetsTyping::Quit,
                                           PullMeetsTyping::SaveTimer, PullMeetsTyping::Preview),
                         meetingName);

// Two pulls before a save: the note holds nothing typed, only what the
// first pull put in, which the sync folder had; nothing is kept, and
// nothing is said.
TEST_F(CoveredNoteTest, ASecondPullOverTheFirstOneUnsavedKeepsNothing) {
    typeWhileAPullComes({}, {});
    ASSERT_EQ(shownText(view()), QStringLiteral("from the other machine"));
    ASSERT_TRUE(editor->isDirty()) << "the first pull is saved already";

    ASSERT_TRUE(other.save(QStringLiteral("and again")));
    machine.helper().pullIfEnabled();
    ASSERT_TRUE(settle());

    EXPECT_EQ(shownText(view()), QStringLiteral("and again"));
    EXPECT_TRUE(keptBesideTheNote().empty());
    EXPECT_TRUE(editor->saveFailureBar()->notices().isEmpty());
}

// The display goes away while a file too large for a note stands in its
// place: the text is kept beside the note, and since no window was left to
// say so, the next start says where, and why it was not saved.
TEST_F(EditorTest, ANoteNotSavedAsTheDisplayWentIsKeptAndTheNextStartSaysWhereAndWhy) {
    makeEditor(QStringLiteral("note"));
    // Sparse: over the limit in size, not in the room it takes.
    fs::resize_file(machine.noteFile(), scrivloom::kLargestNote + 1);
    placeCaret(4);
    type(&view(), QStringLiteral("!"));

    editor->saveBeforeEnd();
    editor->keepNoteNotSaved();
    editor.reset();
    EXPECT_EQ(fs::file_size(machine.noteFile()), scrivloom::kLargestNote + 1) << "the file was written over";
    const auto copies = editor_test::keptCopies(machine.noteFile(), ".unsent-");
    ASSERT_EQ(copies.size(), 1u) << "the text is in no file";
    EXPECT_EQ(support::readFile(copies[0]), "note!");

    machine.relaunch();
    editor = std::make_unique<scrivloom::TextEditorViewController>(host, machine.helper());
    editor->show();
    ASSERT_TRUE(platform::MainLoop::runUntil([&] { return !view().isLoading(); }));
    ASSERT_TRUE(settle());
    const auto saysWhereAndWhy = [&] {
        const QStringList said = editor->saveFailureBar()->notices();
        ASSERT_EQ(said.size(), 1) << "the start says nothing of where the text is, or says it twice";
        EXPECT_TRUE(
            said[0].startsWith(QStringLiteral("The note could not be saved before Scrivloom ended. ")))
            << said[0].toStdString();
        EXPECT_TRUE(said[0].contains(QStringLiteral("more than the 100 MB a note may hold")))
            << said[0].toStdString();
        EXPECT_TRUE(said[0].endsWith(
            QStringLiteral("is kept in %1.").arg(QString::fromStdString(copies[0].string()))))
            << said[0].toStdString();
    };
    saysWhereAndWhy();

    // Said at each start until the person dismisses it, and then no more.
    const auto nextStart = [&] {
        editor.reset();
        machine.relaunch();
        editor = std::make_unique<scrivloom::TextEditorViewController>(host, machine.helper());
        editor->show();
        ASSERT_TRUE(settle());
    };
    nextStart();
    saysWhereAndWhy();
    dismissNotice(*editor->saveFailureBar(), 0);
    EXPECT_TRUE(editor->saveFailureBar()->notices().isEmpty());
    nextStart();
    EXPECT_TRUE(editor->saveFailureBar()->notices().isEmpty()) << "dismissed, yet said again";
}

// Two machines, each with an editor on a note of its own, that share one sync
// folder. The parameter says whether they also watch the folder, or learn of
// a change only at their 30 s ticks.
class TwoEditorsTest : public ::testing::TestWithParam<bool> {
protected:
    TwoEditorsTest() {
        fs::create_directories(a.noteFile().parent_path());
        support::writeFile(a.noteFile(), "one");
        editorA = std::make_unique<scrivloom::TextEditorViewController>(hostA, a.helper());
        settle();
        editorB = std::make_unique<scrivloom::TextEditorViewController>(hostB, b.helper());
        settle();
        // Counts what reaches A's editor, and still hands it on.
        a.helper().setDidFetchNewData([this, handOn = a.helper().didFetchNewData()](const QString& text) {
            ++fetchedByA;
            handOn(text);
        });
    }

    void TearDown() override {
        editorA.reset();
        editorB.reset();
        ASSERT_TRUE(settle());
    }

    std::string changeTag() const {
        const auto record = platform::cloudkit::FolderRecordStore(sync.path(), scratch / "assets")
                                .fetch(scrivloom::DataHelper::noteRecordID())
                                .record;
        return record ? record->recordChangeTag() : std::string();
    }

    // Moves the clock a second at a time, lets the sync work of each second
    // finish, and counts the writes of the record. With the watch on, a write
    // is given (real) time to reach both machines before the clock moves on.
    void run(int seconds) {
        for (int second = 0; second < seconds; ++second) {
            platform::MainLoop::advance(1.0);
            settle();
            const std::string tag = changeTag();
            if (tag == lastTag) {
                continue;
            }
            ++recordWrites;
            lastTag = tag;
            if (GetParam()) {
                platform::MainLoop::runUntil([&] {
                    return a.defaults().stringForKey("lastKnownTextRecordChangeTag") == tag &&
                           b.defaults().stringForKey("lastKnownTextRecordChangeTag") == tag;
                });
                settle();
            }
        }
    }

    editor_test::EditorSettings settings;
    support::ManualTime time;
    support::FakeShell shell;
    support::TempDir sync;
    support::TempDir scratch;
    // Saves are written on the main queue, in step with the manual clock.
    NoteMachine a{sync.path(), GetParam(), &platform::Dispatch::main()};
    NoteMachine b{sync.path(), GetParam(), &platform::Dispatch::main()};
    editor_test::FakeEditorHost hostA;
    editor_test::FakeEditorHost hostB;
    std::unique_ptr<scrivloom::TextEditorViewController> editorA;
    std::unique_ptr<scrivloom::TextEditorViewController> editorB;
    int fetchedByA = 0;
    int recordWrites = 0;
    std::string lastTag;
};

// B's editor takes A's text as an edit and saves it five seconds later; that
// save must not send the text back as a newer record.
TEST_P(TwoEditorsTest, AnEditIsWrittenToTheRecordOnceAndNeverComesBack) {
    run(40);  // B takes A's first text, and saves it
    ASSERT_EQ(editorB->textView()->note().text(), QStringLiteral("one"));
    lastTag = changeTag();
    recordWrites = 0;

    editorA->textView()->moveCursor(QTextCursor::End);
    type(editorA->textView(), QStringLiteral(" two"));
    run(300);
    EXPECT_EQ(recordWrites, 1);
    EXPECT_EQ(fetchedByA, 0);
    EXPECT_EQ(editorB->textView()->note().text(), QStringLiteral("one two"));

    // Typing on A just after its save is not replaced by an echo of that save.
    type(editorA->textView(), QStringLiteral(" three"));
    run(6);
    type(editorA->textView(), QStringLiteral(" four"));
    run(10);
    EXPECT_EQ(editorA->textView()->note().text(), QStringLiteral("one two three four"));
    EXPECT_EQ(fetchedByA, 0);
    EXPECT_EQ(recordWrites, 3) << "each of A's saves is written once";
}

INSTANTIATE_TEST_SUITE_P(FolderWatch, TwoEditorsTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Watched" : "TicksOnly";
                         });

}  // namespace
