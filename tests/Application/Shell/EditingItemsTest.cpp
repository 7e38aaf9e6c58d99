#include <gtest/gtest.h>

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTextCursor>
#include <memory>

#include "Application/Editor/Note.h"
#include "Application/Editor/NotePane.h"
#include "Application/Editor/NoteTextView.h"
#include "Application/Shell/AppDelegate.h"
#include "Application/Shell/MainMenu.h"
#include "Application/Shell/WindowController.h"
#include "tests/Application/Shell/EditorShellTest.h"

namespace {

using editor_test::firstDifference;
using scrivloom::WindowController;

// A note of many short lines, about `units` UTF-16 units long.
QString noteOfLines(qsizetype units) {
    QString note;
    for (int line = 0; note.size() < units; ++line) {
        note += QStringLiteral("line %1 of the note\n").arg(line);
    }
    return note;
}

// The Edit menu's standard items on the real editor in the main window,
// with the keyboard in the note.
class EditingItemsOnTheNote : public shelltest::EditorShellTest {
protected:
    void TearDown() override {
        closeWindow();
        EditorShellTest::TearDown();
    }

    // A fresh editor on `noteText` in a window of its own, with the main
    // menu; a long note is still coming in when it returns.
    void openInWindow(const QString& noteText) {
        closeWindow();
        openEditor(noteText);
        pane = editor.get();
        delegate.frontWindow().setEditorLookup([this]() -> scrivloom::NotePane* { return pane; });
        window = std::make_unique<WindowController>(&delegate.runner(), &delegate.actions());
        window->windowDidLoad(editor.get(), pane, new QLabel(QStringLiteral("info")));
        scrivloom::buildMainMenu(*window->menuBar(), delegate);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        view().setFocus();
    }

    // The window holds the editor the fixture owns: it is taken out first.
    void closeWindow() {
        if (window != nullptr && editor != nullptr) {
            editor->setParent(nullptr);
        }
        window.reset();
    }

    QAction* item(const char* selector) { return scrivloom::menuItem(*window->menuBar(), selector); }

    // Whether the item can be chosen once its menu is open.
    bool enabledWhenShown(const char* selector) {
        QAction* shown = item(selector);
        for (QObject* holder : shown->associatedObjects()) {
            if (auto* menu = qobject_cast<QMenu*>(holder)) {
                emit menu->aboutToShow();
                const bool enabled = shown->isEnabled();
                emit menu->aboutToHide();
                return enabled;
            }
        }
        return false;
    }

    scrivloom::AppDelegate delegate;
    scrivloom::NotePane* pane = nullptr;
    std::unique_ptr<WindowController> window;
};

// While a long note still comes in the view is read-only, but only until
// it is whole: Paste, Cut and Select All are offered as for the whole note,
// by their items and their keys, and act on the whole note, each one undo
// step that is saved like typing.
TEST_F(EditingItemsOnTheNote, PasteCutAndSelectAllActOnTheWholeNoteWhileItComesIn) {
    const QString note = noteOfLines(12 * scrivloom::Note::kFirstLoadLength);
    const QString word = note.left(4);
    const struct {
        const char* name;
        const char* selector;
        // The item's key instead of the item itself.
        bool byKey;
        // The first word selected, else the caret at the start.
        bool selectsWord;
        QString expected;
        QString clipboard;
    } rows[] = {
        {"Paste by its key", "paste:", true, false, QStringLiteral("pasted") + note,
         QStringLiteral("pasted")},
        {"Paste from the menu", "paste:", false, false, QStringLiteral("pasted") + note,
         QStringLiteral("pasted")},
        {"Cut by its key", "cut:", true, true, note.mid(4), word},
        {"Cut from the menu", "cut:", false, true, note.mid(4), word},
        {"Select All and Copy", "selectAll:", false, false, note, note},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        openInWindow(note);
        ASSERT_TRUE(view().isLoading());
        QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
        selectFromStart(row.selectsWord ? 4 : 0);

        EXPECT_TRUE(enabledWhenShown(row.selector));
        if (row.byKey) {
            const QKeyCombination keys = item(row.selector)->shortcut()[0];
            QTest::keyClick(static_cast<QWidget*>(nullptr), keys.key(), keys.keyboardModifiers());
        } else {
            item(row.selector)->trigger();
        }
        if (std::string_view(row.selector) == "selectAll:") {
            EXPECT_TRUE(enabledWhenShown("copy:"));
            item("copy:")->trigger();
        }
        EXPECT_EQ(firstDifference(editor->string(), row.expected), -1);
        EXPECT_EQ(firstDifference(QGuiApplication::clipboard()->text(), row.clipboard), -1);
        advance(5.1);
        EXPECT_EQ(firstDifference(noteOnDisk(), row.expected), -1);
        if (row.expected != note) {
            EXPECT_TRUE(enabledWhenShown("undo:"));
            item("undo:")->trigger();
            EXPECT_EQ(firstDifference(editor->string(), note), -1);
        }
    }
}

// A greyed item takes no key, so the editing items must follow the field
// that has the keyboard as it changes, with no menu opened to ask: its
// text, its selection, its undo steps, the clipboard, and the focus moving
// to another field.
TEST_F(EditingItemsOnTheNote, TheItemsFollowTheFocusedFieldWithNoMenuOpened) {
    QGuiApplication::clipboard()->clear();
    openInWindow(QString());
    const auto enabled = [this](const char* selector) { return item(selector)->isEnabled(); };
    EXPECT_FALSE(enabled("selectAll:")) << "an empty note";
    EXPECT_FALSE(enabled("undo:"));
    EXPECT_FALSE(enabled("paste:")) << "an empty clipboard";

    QGuiApplication::clipboard()->setText(QStringLiteral("clip"));
    EXPECT_TRUE(enabled("paste:"));
    QTest::keyClicks(&view(), QStringLiteral("ab"));
    EXPECT_TRUE(enabled("selectAll:"));
    EXPECT_TRUE(enabled("undo:"));
    EXPECT_FALSE(enabled("copy:"));
    selectFromStart(1);
    EXPECT_TRUE(enabled("copy:"));
    EXPECT_TRUE(enabled("cut:"));

    QLineEdit field(window.get());
    field.show();
    field.setFocus();
    ASSERT_EQ(QApplication::focusWidget(), &field);
    EXPECT_FALSE(enabled("selectAll:")) << "the empty field, not the note";
    EXPECT_FALSE(enabled("undo:"));
    EXPECT_FALSE(enabled("copy:"));
    QTest::keyClicks(&field, QStringLiteral("x"));
    EXPECT_TRUE(enabled("selectAll:"));
    EXPECT_TRUE(enabled("undo:"));
}

// Each key the note takes changes its text, but seldom anything the items
// read of it: weighing them again for every key (which asks for the front
// window and its editor) would hold up each key before it is drawn. They
// follow what they read as it changes, and only then.
TEST_F(EditingItemsOnTheNote, TheItemsFollowUndoAndSelectionWithoutBeingWeighedForEachKey) {
    QGuiApplication::clipboard()->setText(QStringLiteral("clip"));
    openInWindow(QString());
    int weighed = 0;
    delegate.frontWindow().setEditorLookup([this, &weighed]() -> scrivloom::NotePane* {
        ++weighed;
        return pane;
    });
    const auto enabled = [this](const char* selector) { return item(selector)->isEnabled(); };
    QTest::keyClick(&view(), Qt::Key_A);
    EXPECT_TRUE(enabled("undo:"));
    EXPECT_TRUE(enabled("selectAll:"));

    weighed = 0;
    QTest::keyClicks(&view(), QStringLiteral("bcdefghijk"));
    QTest::keyClick(&view(), Qt::Key_Return);
    QTest::keyClick(&view(), Qt::Key_Left);
    QTest::keyClick(&view(), Qt::Key_Backspace);
    QCoreApplication::processEvents();
    EXPECT_EQ(weighed, 0) << "keys that change nothing the items read";
    EXPECT_EQ(editor->string(), QStringLiteral("abcdefghij\n"));

    QTest::keyClick(&view(), Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_TRUE(enabled("copy:"));
    EXPECT_TRUE(enabled("cut:"));
    QTest::keyClick(&view(), Qt::Key_Right);
    EXPECT_FALSE(enabled("copy:"));
    EXPECT_FALSE(enabled("cut:"));
    EXPECT_TRUE(enabled("paste:"));

    while (view().document()->isUndoAvailable()) {
        view().undo();
    }
    EXPECT_TRUE(editor->string().isEmpty());
    EXPECT_FALSE(enabled("undo:"));
    EXPECT_TRUE(enabled("redo:"));
    EXPECT_FALSE(enabled("selectAll:")) << "an empty note";
    view().redo();
    EXPECT_TRUE(enabled("undo:"));
    EXPECT_TRUE(enabled("selectAll:"));
}

// Past the undo budget the note gives back its oldest steps, and Undo goes
// grey where they were: its item says why, as a greyed item does, and only
// there. Undo greyed because the history starts there says nothing.
TEST_F(EditingItemsOnTheNote, UndoGreyedWhereTheEarlierStepsWereGivenBackSaysWhy) {
    const QString texts[] = {QStringLiteral("aaaaaaaaaaaaaaaaaaaa"), QStringLiteral("bbbbbbbbbbbbbbbbbbbb"),
                             QStringLiteral("cccccccccccccccccccc"), QStringLiteral("dddddddddddddddddddd")};
    const QString why = QStringLiteral(
        "Nothing more can be undone: the earlier steps were let go, because undo keeps at most 50 characters "
        "of the texts that whole-note changes replaced.");
    // An item without a tooltip of its own reads its title as one.
    const QString none = QStringLiteral("Undo");
    const struct {
        const char* name;
        qsizetype budget;
        // How many undos the item offers.
        int undos;
        QString tip;
    } rows[] = {
        {"the oldest steps given back", 50, 2, why},
        {"every step kept", scrivloom::Note::kWholeTextUndoBudget, 4, none},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        openInWindow(QStringLiteral("start"));
        pane->note().wholeTextUndoBudget = row.budget;
        EXPECT_EQ(item("undo:")->toolTip(), none) << "a note with no step yet";
        for (const QString& text : texts) {
            pane->note().replaceWhole(text);
        }
        for (int undo = 0; undo < row.undos; ++undo) {
            ASSERT_TRUE(enabledWhenShown("undo:")) << undo;
            EXPECT_EQ(item("undo:")->toolTip(), none);
            item("undo:")->trigger();
        }
        EXPECT_FALSE(item("undo:")->isEnabled());
        EXPECT_EQ(item("undo:")->toolTip(), row.tip);
        // Redo brings a step back to undo: the reason goes with the grey.
        item("redo:")->trigger();
        EXPECT_TRUE(item("undo:")->isEnabled());
        EXPECT_EQ(item("undo:")->toolTip(), none);
        item("undo:")->trigger();
        EXPECT_EQ(item("undo:")->toolTip(), row.tip);
    }
}

// The note's context menu shows the application's editing items, and each
// edits as its key does: a cut or a delete across lines leaves what remains
// of the first line with its own line break.
TEST_F(EditingItemsOnTheNote, TheNotesContextMenuShowsTheEditingItemsThatEditAsTheirKeys) {
    const QString note = QStringLiteral("a\nb\r\ncc\ndd");
    for (const char* selector : {"cut:", "delete:"}) {
        SCOPED_TRACE(selector);
        openInWindow(note);
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        QTextCursor cursor(view().document());
        cursor.setPosition(4);
        cursor.setPosition(8, QTextCursor::KeepAnchor);
        view().setTextCursor(cursor);

        const QPoint point = view().cursorRect().center();
        QContextMenuEvent request(QContextMenuEvent::Keyboard, point, view().viewport()->mapToGlobal(point));
        QApplication::sendEvent(view().viewport(), &request);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (const char* shown : {"undo:", "redo:", "cut:", "copy:", "paste:", "delete:", "selectAll:"}) {
            EXPECT_TRUE(menu->actions().contains(delegate.actions().action(shown))) << shown;
        }
        QAction* chosen = delegate.actions().action(selector);
        ASSERT_TRUE(chosen->isEnabled());
        chosen->trigger();
        menu->close();
        EXPECT_EQ(editor->string(), QStringLiteral("a\nb\r\nd"));
        EXPECT_EQ(QGuiApplication::clipboard()->text(),
                  std::string_view(selector) == "cut:" ? QStringLiteral("cc\nd") : QStringLiteral("before"));
        item("undo:")->trigger();
        EXPECT_EQ(editor->string(), note);
    }
}

// Bold, italic, indent and outdent are the registry's actions, whose keys
// act on the note from its window; while the rearranging holds the note,
// the note refuses them as it refuses typing.
TEST_F(EditingItemsOnTheNote, TheLineActionsKeysEditTheNoteUnlessItIsHeld) {
    openInWindow(QStringLiteral("one\ntwo"));
    placeCaret(4);
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_BracketRight, Qt::ControlModifier);
    EXPECT_EQ(editor->string(), QStringLiteral("one\n    two"));
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_BracketLeft, Qt::ControlModifier);
    EXPECT_EQ(editor->string(), QStringLiteral("one\ntwo"));

    int refused = 0;
    QObject::connect(&view(), &scrivloom::NoteTextView::editRefused, &view(), [&refused] { ++refused; });
    pane->holdChanges();
    for (const char* selector : {"bold:", "italic:", "indentLine:", "indentLineAsBulletedItem:",
                                 "indentLineAsDashedItem:", "outdentLine:"}) {
        SCOPED_TRACE(selector);
        const int before = refused;
        delegate.actions().perform(selector);
        EXPECT_EQ(editor->string(), QStringLiteral("one\ntwo"));
        EXPECT_EQ(refused, before + 1) << "the person is told";
    }
    pane->releaseHeldChanges(std::nullopt);
    delegate.actions().perform("italic:");
    EXPECT_EQ(editor->string(), QStringLiteral("one\n__two"));
}

}  // namespace
