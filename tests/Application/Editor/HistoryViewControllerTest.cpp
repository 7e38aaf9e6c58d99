/*
 * Drives the history popup. A HistoryViewController lists command runs newest first, each in a
 * HistoryCell with a restore button, and acts on the fixture's editor, which it fetches through a
 * callback. Selecting a row previews that run's text in the editor as temporary text. Hiding the
 * popup without restoring puts the note back untouched, not dirty and with no undo step. Restoring
 * a row, by button or by Return/Enter, closes the popup, puts the text in as one undoable step,
 * marks the note dirty, and the note reaches disk once the fixture's clock advances. The list
 * takes in the history when it opens, not while it is open.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "Application/Commands/CommandHistory.h"
#include "Application/Editor/HistoryCell.h"
#include "Application/Editor/HistoryViewController.h"
#include "Application/Shell/ActionTable.h"
#include "tests/Application/Editor/EditorFixture.h"
#include "tests/support/CommandRunner.h"

namespace {

using scrivloom::Command;
using scrivloom::HistoryCell;
using scrivloom::HistoryViewController;

// The history as three runs would leave it: "The Beginning", a finished
// run, and a run that failed (no text).
class HistoryListTest : public editor_test::EditorTest {
protected:
    // Command state is reset before and after each test so that history and runs from other tests
    // do not leak in.
    void SetUp() override {
        support::resetCommandState();
        const QDateTime start = QDateTime::currentDateTimeUtc();
        // Shown in reverse: row 0 is the failed run without text, row 1 is "THE NOTE", and row 2
        // is "The Beginning".
        scrivloom::commandHistory() = {
            {QStringLiteral("The Beginning"), start, QStringLiteral("the note"), true, 1},
            {QStringLiteral("Uppercase"), start.addSecs(1), QStringLiteral("THE NOTE"), true, 2},
            {QStringLiteral("Encrypt with Password..."), start.addSecs(2), std::nullopt, false, 3},
        };
        makeEditor(QStringLiteral("the note"));
        // The callback is asked again each time, so the fresh editors that makeEditor gives in the
        // keyboard test are the ones the list acts on.
        list = std::make_unique<HistoryViewController>([this] { return editor.get(); });
        popup = std::make_unique<QWidget>(nullptr, Qt::Popup);
        // Parented to a popup, so showing and hiding the popup opens and closes the list.
        list->setParent(popup.get());
    }
    void TearDown() override {
        // The list is a child of the popup and is destroyed first, so that the popup's destruction
        // does not delete it a second time.
        list.reset();
        popup.reset();
        support::resetCommandState();
    }

    // Setting the current row is what previews that row.
    void select(int row) { list->tableView()->setCurrentRow(row); }
    HistoryCell* cell(int row) {
        return qobject_cast<HistoryCell*>(list->tableView()->itemWidget(list->tableView()->item(row)));
    }
    QString text() { return editor_test::shownText(view()); }

    std::unique_ptr<QWidget> popup;
    std::unique_ptr<HistoryViewController> list;
};

TEST_F(HistoryListTest, ShowsTheRunsNewestFirstEachWithItsRestoreButton) {
    popup->show();
    ASSERT_EQ(list->tableView()->count(), 3);
    const QString names[] = {"Encrypt with Password...", "Uppercase", "The Beginning"};
    for (int row = 0; row < 3; ++row) {
        ASSERT_NE(cell(row), nullptr);
        EXPECT_EQ(cell(row)->nameTextField->text(), names[row]);
        EXPECT_FALSE(cell(row)->dateTextField->text().isEmpty());
        // The success field stays empty for every row, including the failed run.
        EXPECT_TRUE(cell(row)->succesTextField->text().isEmpty());
    }
    for (int row = 0; row < 3; ++row) {
        // Restoring is offered for every row, including the run that left no text.
        EXPECT_TRUE(cell(row)->restoreButton->isEnabled()) << names[row].toStdString();
    }
}

TEST(HistoryCell, ShowsATitleAsWrittenEvenWhenItLooksLikeMarkup) {
    for (const QString& title : {QStringLiteral("Newlines to <br>"), QStringLiteral("<br> to Newlines"),
                                 QStringLiteral("<b>bold</b>")}) {
        SCOPED_TRACE(title.toStdString());
        HistoryCell cell;
        cell.configure({title, QDateTime::currentDateTimeUtc(), QStringLiteral("text"), true, 1});
        QLabel plain;
        plain.setTextFormat(Qt::PlainText);
        plain.setFont(cell.nameTextField->font());
        plain.setText(title);
        // Equal size hints with a plain-text label show that the title was not laid out as markup.
        EXPECT_EQ(cell.nameTextField->sizeHint(), plain.sizeHint());
    }
}

// A command that hands its text back unchanged.
class Identity : public Command {
public:
    // Named like the seeded run so the list shows that name. runIdentity hands the text back
    // unchanged.
    QString name() const override { return QStringLiteral("Uppercase"); }
    void run(Completion completion) override { runIdentity(std::move(completion)); }
};

TEST_F(HistoryListTest, AfterTheFirstRunTheRunIsListedAboveTheBeginning) {
    // With the history empty, the first run also records "The Beginning", which gives two rows.
    scrivloom::commandHistory().clear();
    Identity command;
    command.text = QStringLiteral("the note");
    // Recorded within the same millisecond more often than not.
    ASSERT_EQ(support::runCommand(command).calls, 1);
    popup->show();
    ASSERT_EQ(list->tableView()->count(), 2);
    // The run must sort above "The Beginning" even when both carry the same time.
    EXPECT_EQ(cell(0)->nameTextField->text(), QStringLiteral("Uppercase"));
    EXPECT_EQ(cell(1)->nameTextField->text(), QStringLiteral("The Beginning"));
}

TEST_F(HistoryListTest, PreviewsAndClosingWithoutRestoreBringBackTheNote) {
    popup->show();
    select(1);
    EXPECT_EQ(text(), QStringLiteral("THE NOTE"));
    select(2);
    EXPECT_EQ(text(), QStringLiteral("the note"));
    select(1);
    // Hiding after a preview must give back the note as it was, not the last previewed text, and
    // leave neither a dirty flag nor an undo step.
    popup->hide();
    EXPECT_EQ(text(), QStringLiteral("the note"));
    EXPECT_FALSE(editor->isDirty());
    EXPECT_FALSE(view().document()->isUndoAvailable()) << "a preview left a step in the undo history";
}

// The keys go where the keyboard would send them in the open list.
TEST_F(HistoryListTest, TheKeyboardChoosesRowsFromTheNewestAndReturnOrEnterRestoresTheChosenOne) {
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    };
    const Key down{Qt::Key_Down};
    struct Case {
        const char* name;
        std::vector<Key> keys;
        int chosenRow;
        QString text;
        bool listOpen;
    };
    // The first Down selects row 0, the run without text, so the preview is empty. A second Down
    // moves to row 1. Return and keypad Enter restore the selected row and close the list.
    const Case cases[] = {
        {"Down", {down}, 0, QString(), true},
        {"Down twice", {down, down}, 1, QStringLiteral("THE NOTE"), true},
        {"Return on a run without text", {down, {Qt::Key_Return}}, 0, QString(), false},
        {"Return", {down, down, {Qt::Key_Return}}, 1, QStringLiteral("THE NOTE"), false},
        {"Enter", {down, down, {Qt::Key_Enter, Qt::KeypadModifier}}, 1, QStringLiteral("THE NOTE"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh editor for each case, so an earlier case's restore does not carry over.
        makeEditor(QStringLiteral("the note"));
        popup->show();
        for (const Key& key : c.keys) {
            // Null: to the widget that has the keyboard, as the window system does.
            QTest::keyClick(static_cast<QWidget*>(nullptr), key.key, key.modifiers);
        }
        const QList<QListWidgetItem*> chosen = list->tableView()->selectedItems();
        ASSERT_EQ(chosen.size(), 1);
        EXPECT_EQ(list->tableView()->row(chosen.front()), c.chosenRow);
        EXPECT_EQ(text(), c.text);
        EXPECT_EQ(popup->isVisible(), c.listOpen);
        // didRestore is true exactly when the key closed the list by restoring.
        EXPECT_EQ(list->didRestore(), !c.listOpen);
        popup->hide();
    }
}

// Undo, a look at the history and closing it must leave the undone run to
// redo, as they do without the look.
TEST_F(HistoryListTest, APreviewLeavesAnUndoneRunToRedo) {
    scrivloom::commandHistory().clear();
    // Runs the action named ZUppercase on an emptied history, which leaves rows for the run and
    // for "The Beginning".
    const auto command = scrivloom::actionNamed("ZUppercase")->makeCommand();
    command->text = text();
    const support::CommandResult result = support::runCommand(*command);
    ASSERT_EQ(result.text, QStringLiteral("THE NOTE"));
    // As the result routine puts the output of a run of the whole note in.
    editor->replaceAllText(*result.text);
    // After the undo, the run sits on the redo stack. The preview and the close below must not
    // push a step that would clear it.
    view().undo();
    ASSERT_EQ(text(), QStringLiteral("the note"));

    popup->show();
    ASSERT_EQ(cell(1)->nameTextField->text(), QStringLiteral("The Beginning"));
    select(1);
    // A preview only sets temporary text; the document itself is put back when the list hides.
    EXPECT_EQ(editor->temporaryText(), QStringLiteral("the note"));
    popup->hide();
    EXPECT_EQ(text(), QStringLiteral("the note"));
    ASSERT_TRUE(view().document()->isRedoAvailable()) << "the preview took the redo away";
    view().redo();
    EXPECT_EQ(text(), QStringLiteral("THE NOTE"));
}

TEST_F(HistoryListTest, AnEntryWithoutTextPreviewsAndRestoresAsAnEmptyText) {
    popup->show();
    select(1);
    ASSERT_EQ(text(), QStringLiteral("THE NOTE"));
    // Moving to the row without text replaces the earlier preview with an empty text instead of
    // leaving the earlier one shown.
    select(0);
    EXPECT_EQ(text(), QString()) << "the earlier preview stayed";
    EXPECT_EQ(editor->temporaryText(), QString());

    ASSERT_TRUE(cell(0)->restoreButton->isEnabled());
    cell(0)->restoreButton->click();
    EXPECT_FALSE(popup->isVisible()) << "restoring closes the list";
    EXPECT_TRUE(list->didRestore());
    EXPECT_EQ(text(), QString());
    // After a restore no temporary text remains: the optional is empty, not an empty string.
    EXPECT_FALSE(editor->temporaryText());
    // Moves the fixture's time on by 5.1 seconds, after which the restored empty note is on disk.
    advance(5.1);
    EXPECT_EQ(noteOnDisk(), QString());

    // The empty restore is still a single undo step back to the note.
    view().undo();
    EXPECT_EQ(text(), QStringLiteral("the note"));
}

TEST_F(HistoryListTest, PreviewRestoreAndUndoRoundTrip) {
    popup->show();
    // Two previews come before the restore. One undo must still take the whole restore back and
    // leave nothing more to undo.
    select(2);
    select(1);
    cell(1)->restoreButton->click();
    EXPECT_FALSE(popup->isVisible()) << "restoring closes the list";
    EXPECT_TRUE(list->didRestore());
    EXPECT_EQ(text(), QStringLiteral("THE NOTE"));
    EXPECT_TRUE(editor->isDirty());
    advance(5.1);
    EXPECT_EQ(noteOnDisk(), QStringLiteral("THE NOTE"));

    view().document()->undo();
    EXPECT_EQ(text(), QStringLiteral("the note"));
    EXPECT_FALSE(view().document()->isUndoAvailable()) << "one undo takes the restore back entirely";
    view().document()->redo();
    EXPECT_EQ(text(), QStringLiteral("THE NOTE"));
}

TEST_F(HistoryListTest, AfterARestoreALaterPreviewIsTakenBackOnClosing) {
    popup->show();
    // Restores through the cell directly. Showing again clears didRestore, so the next hide takes
    // the new preview back to the restored text, not to the original.
    cell(1)->restoreSnapshot();
    EXPECT_EQ(text(), QStringLiteral("THE NOTE"));
    popup->show();
    EXPECT_FALSE(list->didRestore());
    select(2);
    EXPECT_EQ(text(), QStringLiteral("the note"));
    popup->hide();
    EXPECT_EQ(text(), QStringLiteral("THE NOTE"));
}

TEST_F(HistoryListTest, ARunFinishingWhileTheListIsOpenAppearsAtTheNextOpening) {
    popup->show();
    // Added while the list is open: the count stays 3 until the list is shown again.
    scrivloom::commandHistory().push_back({QStringLiteral("Lowercase"),
                                           QDateTime::currentDateTimeUtc().addSecs(5), QStringLiteral("x"),
                                           true, 4});
    EXPECT_EQ(list->tableView()->count(), 3);
    popup->hide();
    popup->show();
    EXPECT_EQ(list->tableView()->count(), 4);
    EXPECT_EQ(cell(0)->nameTextField->text(), QStringLiteral("Lowercase"));
}

TEST_F(HistoryListTest, WithoutAnEditorNothingChanges) {
    // The provider yields no editor, so showing, previewing, restoring and hiding all do nothing,
    // and the fixture's editor keeps its text.
    HistoryViewController lonely([] { return nullptr; });
    lonely.show();
    lonely.tableView()->setCurrentRow(1);
    lonely.restore(scrivloom::commandHistory()[1]);
    lonely.hide();
    EXPECT_FALSE(lonely.didRestore());
    EXPECT_EQ(text(), QStringLiteral("the note"));
}

}  // namespace
