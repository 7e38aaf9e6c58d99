#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QTextCursor>
#include <set>

#include "Application/Commands/CommandHistory.h"
#include "Application/Editor/HistoryViewController.h"
#include "Application/Editor/Note.h"
#include "Application/Editor/NotePane.h"
#include "Application/Shell/ActionTable.h"
#include "Application/Shell/AppDelegate.h"
#include "Application/Shell/ArrowTableView.h"
#include "Application/Shell/CommandPalette.h"
#include "Application/Shell/CommandPickerWindowController.h"
#include "Application/Shell/CommandRunner.h"
#include "Application/Shell/OutsideRequests.h"
#include "Application/Shell/Selectors.h"
#include "Platform/Foundation/Dispatch.h"
#include "tests/Application/Shell/EditorShellTest.h"

namespace {

using scrivloom::commandHistory;

const QString kNote = QStringLiteral("aaa\nbbb");
// "bbb" dragged above "aaa": the table joins the paragraphs as they stand.
const QString kNewOrder = QStringLiteral("bbb\naaa\n");

// The real editor as the shell reaches it, with the delegate's runner,
// palette and outside requests working on it.
class HeldNoteTest : public shelltest::EditorShellTest {
protected:
    void openNote(const QString& text = kNote) {
        makeEditor(text);
        pane = editor.get();
        delegate.frontWindow().setEditorLookup([this]() -> scrivloom::NotePane* { return pane; });
    }
    void selectLastLine() {
        QTextCursor cursor = view().textCursor();
        cursor.setPosition(4);
        cursor.setPosition(7, QTextCursor::KeepAnchor);
        view().setTextCursor(cursor);
    }
    // The texts of the alerts shown so far, title and message.
    std::vector<QString> alertTexts() const {
        std::vector<QString> texts;
        for (const auto& shown : platform.alerts->shown) {
            texts.push_back(shown.alert.messageText + u'|' + shown.alert.informativeText);
        }
        return texts;
    }
    bool anAlertSays(const QString& words) const {
        const std::vector<QString> texts = alertTexts();
        return std::any_of(texts.begin(), texts.end(),
                           [&words](const QString& text) { return text.contains(words); });
    }
    void save() {
        advance(5.1);
        ASSERT_TRUE(platform::MainLoop::runUntil([&] { return !editor->isDirty(); }));
    }

    scrivloom::NotePane* pane = nullptr;
    scrivloom::AppDelegate delegate;
};

// A review sheet's "Save and Insert" reaches the note while its paragraphs
// are rearranged: put in under the table and written again at the old
// places after the new order, it cut a paragraph out of the saved note.
TEST_F(HeldNoteTest, TextInsertedFromASheetWhileRearrangingIsRefusedAndNoParagraphIsLost) {
    openNote();
    selectLastLine();
    pane->holdChanges();

    EXPECT_FALSE(delegate.runner().finishCommand(QStringLiteral("QUOKKA "), false))
        << "the sheet is told, and stays open with its text";

    EXPECT_EQ(pane->noteText(), kNote) << "nothing goes in under the table";
    EXPECT_TRUE(anAlertSays(QStringLiteral("rearranged")));
    pane->releaseHeldChanges(kNewOrder);
    save();
    EXPECT_EQ(noteOnDisk(), kNewOrder);
}

// Restoring an entry of the history while the table covers the note was
// saved, then silently replaced by the new order.
TEST_F(HeldNoteTest, ARestoreWhileRearrangingIsRefusedWithItsReason) {
    openNote();
    const scrivloom::Command::RevertInfo earlier{
        QStringLiteral("The Beginning"), QDateTime::currentDateTimeUtc(), QStringLiteral("earlier"), true, 7};
    scrivloom::HistoryViewController list([this] { return editor.get(); });
    pane->holdChanges();

    list.restore(earlier);

    EXPECT_EQ(pane->noteText(), kNote);
    EXPECT_TRUE(anAlertSays(QStringLiteral("rearranged")));
    pane->releaseHeldChanges(kNewOrder);
    save();
    EXPECT_EQ(noteOnDisk(), kNewOrder);
}

// Actions that change the note itself, not through a run: greyed while the
// table covers it, and a key or a pick that reaches one anyway is told why.
TEST_F(HeldNoteTest, NewTextAndOpeningFilesAreGreyedAndRefusedWhileRearranging) {
    openNote();
    for (const char* selector : {scrivloom::selectors::kNewText, scrivloom::selectors::kOpenAudioFile,
                                 scrivloom::selectors::kOpenImageFile}) {
        SCOPED_TRACE(selector);
        EXPECT_TRUE(delegate.validateMenuItem(selector).enabled);
        pane->holdChanges();
        platform.alerts->shown.clear();
        EXPECT_FALSE(delegate.validateMenuItem(selector).enabled);
        EXPECT_TRUE(delegate.perform(selector));
        EXPECT_TRUE(anAlertSays(QStringLiteral("rearranged")));
        pane->releaseHeldChanges(std::nullopt);
        EXPECT_EQ(pane->noteText(), kNote);
    }
}

// The palette follows the menus: a row whose item is greyed is greyed with
// its reason, and picking it says why instead of doing nothing.
TEST_F(HeldNoteTest, APaletteRowThatCannotRunNowIsGreyedAndItsPickSaysWhy) {
    openNote();
    scrivloom::CommandPickerWindowController& palette = delegate.palette().commandPickerWindowController();
    const auto rowOf = [&palette](std::string_view selector) {
        const std::vector<scrivloom::CommandItem>& items = palette.filteredItems();
        for (std::size_t row = 0; row < items.size(); ++row) {
            if (items[row].selector == selector) {
                return int(row);
            }
        }
        return -1;
    };
    const auto reasonOf = [&palette](int row) {
        QAbstractItemModel* model = palette.tableView()->model();
        return model->data(model->index(row, 0), Qt::ToolTipRole).toString();
    };
    delegate.palette().quickCommand(false);
    const int uppercase = rowOf("Uppercase:");
    ASSERT_GE(uppercase, 0);
    EXPECT_EQ(reasonOf(uppercase), QString());
    palette.close();

    pane->holdChanges();
    delegate.palette().quickCommand(false);
    EXPECT_TRUE(reasonOf(rowOf("Uppercase:")).contains(QStringLiteral("rearranged")));
    EXPECT_EQ(reasonOf(rowOf(scrivloom::selectors::kToggleLineNumbers)), QString());
    palette.tableView()->selectRow(rowOf("Uppercase:"));
    palette.chooseSelectedItem();

    EXPECT_TRUE(anAlertSays(QStringLiteral("rearranged")));
    EXPECT_TRUE(commandHistory().empty());
    pane->releaseHeldChanges(std::nullopt);
    EXPECT_EQ(pane->noteText(), kNote);
}

// Text from outside that replaces the whole note (another program's text,
// a review sheet's text under the default way of applying results) is
// recorded as a run's result is, so that the history brings the note back.
TEST_F(HeldNoteTest, TextFromOutsideLeavesAHistoryEntryThatRestoresTheNote) {
    const struct {
        const char* name;
        std::function<void()> send;
    } rows[] = {
        {"the text service",
         [this] {
             platform::MemoryPasteboard request;
             request.setString(QStringLiteral("from outside"));
             delegate.outsideRequests().sendTextToNote(request);
         }},
        {"a review sheet's Save and Insert",
         [this] { delegate.runner().finishCommand(QStringLiteral("from outside"), false); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        commandHistory().clear();
        openNote(QStringLiteral("the note"));

        row.send();

        ASSERT_EQ(pane->noteText(), QStringLiteral("from outside"));
        ASSERT_EQ(commandHistory().size(), 2u);
        EXPECT_EQ(commandHistory().back().text, QStringLiteral("from outside"));
        editor->restoreText(commandHistory().front());
        EXPECT_EQ(pane->noteText(), QStringLiteral("the note"));
        save();
        EXPECT_EQ(noteOnDisk(), QStringLiteral("the note"));
    }
}

// Every action of the registry, while the rearranging covers the note and
// while an earlier text is shown in its place: each that would change the
// note (every command, a script, a repeat, New Text, a file whose text goes
// into the note) is greyed with its reason and refused with it, and the note
// comes out of both whole, as it went in.
TEST_F(HeldNoteTest, EveryActionThatCouldChangeTheNoteIsGreyedAndRefusedWhileHeldOrPreviewed) {
    namespace selectors = scrivloom::selectors;
    std::set<std::string> changesTheNote = {
        selectors::kNewText,
        selectors::kOpenAudioFile,
        selectors::kOpenImageFile,
        selectors::kRepeatLastCommand,
        selectors::kPasteAfterEachLine,
        selectors::kPasteBeforeEachLine,
        selectors::kRunScriptTuple,
        selectors::kRunScript,
        selectors::kRepeatLastScript,
        selectors::kRunThirdPartyService,
    };
    for (const scrivloom::Action& row : scrivloom::actionTable()) {
        changesTheNote.insert(row.selector);
    }
    const struct {
        const char* name;
        QString reason;
        std::function<void()> begin;
        std::function<void()> end;
    } holds[] = {
        {"rearranging", scrivloom::Note::kRearrangingRefusal, [this] { pane->holdChanges(); },
         [this] { pane->releaseHeldChanges(std::nullopt); }},
        {"a preview", scrivloom::Note::kPreviewRefusal,
         [this] {
             editor->showTemporaryText({QStringLiteral("Earlier"), QDateTime::currentDateTimeUtc(),
                                        QStringLiteral("earlier"), true, 7});
         },
         [this] { editor->revertTemporaryText(); }},
    };
    openNote();
    for (const auto& hold : holds) {
        SCOPED_TRACE(hold.name);
        commandHistory().clear();
        hold.begin();
        for (const std::string& selector : delegate.actions().selectors()) {
            if (!changesTheNote.contains(selector)) {
                continue;
            }
            SCOPED_TRACE(selector);
            const scrivloom::MenuItemState state = delegate.validateMenuItem(selector);
            EXPECT_FALSE(state.enabled);
            ASSERT_TRUE(state.toolTip.has_value());
            // An item that cannot work on this machine at all says that instead.
            if (*state.toolTip != hold.reason) {
                const std::optional<QString> refusal = delegate.actions().refusal(selector);
                ASSERT_TRUE(refusal.has_value());
                EXPECT_FALSE(refusal->isEmpty());
                continue;
            }
            platform.alerts->shown.clear();
            EXPECT_TRUE(delegate.perform(selector));
            ASSERT_EQ(platform.alerts->shown.size(), 1u);
            EXPECT_EQ(platform.alerts->shown.front().alert.messageText, hold.reason);
        }
        EXPECT_TRUE(commandHistory().empty()) << "no run started";
        hold.end();
        EXPECT_EQ(pane->noteText(), kNote);
        EXPECT_TRUE(delegate.validateMenuItem(selectors::kNewText).enabled);
    }
    EXPECT_FALSE(editor->isDirty());
    EXPECT_EQ(noteOnDisk(), kNote);
}

// A key reaches an action through its QAction, and a greyed QAction takes
// no key: so the QActions themselves must be greyed the moment a run or a
// hold begins, with no menu opened to bring them up to date, and take their
// keys again the moment it ends.
TEST_F(HeldNoteTest, TheItemsOfNoteChangingActionsAreGreyedTheMomentARunOrAHoldBeginsAndNotOnlyInAMenu) {
    namespace selectors = scrivloom::selectors;
    auto command = std::make_shared<shelltest::ScriptedCommand>();
    command->completesAtOnce = false;
    command->output = kNote;
    const struct {
        const char* name;
        std::function<void()> begin;
        std::function<void()> end;
    } spans[] = {
        {"a run under way",
         [&] { delegate.runner().runCommand(command, scrivloom::CompletionKind::AlwaysQuiet); },
         [&] {
             command->finish(kNote, true);
             platform::Dispatch::drainMain();
         }},
        {"rearranging", [this] { pane->holdChanges(); }, [this] { pane->releaseHeldChanges(std::nullopt); }},
        {"a preview",
         [this] {
             editor->showTemporaryText({QStringLiteral("Earlier"), QDateTime::currentDateTimeUtc(),
                                        QStringLiteral("earlier"), true, 7});
         },
         [this] { editor->revertTemporaryText(); }},
    };
    openNote();
    const char* const changing[] = {selectors::kNewText, selectors::kOpenImageFile,
                                    "Uppercase:", selectors::kPasteAfterEachLine};
    for (const auto& span : spans) {
        SCOPED_TRACE(span.name);
        for (const char* selector : changing) {
            ASSERT_TRUE(delegate.actions().action(selector)->isEnabled()) << selector << " before";
        }
        span.begin();
        for (const char* selector : changing) {
            EXPECT_FALSE(delegate.actions().action(selector)->isEnabled()) << selector;
        }
        EXPECT_TRUE(delegate.actions().action(selectors::kToggleLineNumbers)->isEnabled())
            << "what leaves the note alone keeps its key";
        span.end();
        for (const char* selector : changing) {
            EXPECT_TRUE(delegate.actions().action(selector)->isEnabled()) << selector << " after";
        }
    }
}

}  // namespace
