/*
 * Tests the sheet that lists a URL's query items as rows with a tick, a name and a value, and
 * builds the cleaned URL from the ticked rows in table order. A name the user unticks is stored
 * through QueryItemChoices under kGroupKey, so it starts unticked for later URLs and for every row
 * of that name. The key is cleared around each test. A box above the table sums up the ticks and
 * sets them all at once. The run tests give the fake editor a window, so ZCleanURL can show the
 * sheet as a window-modal child and complete only when the user saves or calls it off.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QTableWidget>

#include "Application/Integrations/CleanURLWindowController.h"
#include "Application/Integrations/HTMLExtractor.h"
#include "Platform/Foundation/UserDefaults.h"
#include "tests/support/CommandRunner.h"
#include "tests/support/FakeShell.h"

namespace scrivloom {
namespace {

// The stored name, which users' settings files already hold.
constexpr const char* kGroupKey = "queryItemChoices";

// Five items: a remembered-style tracking name, two names that differ only in case, and "flag"
// with no value.
const QString kURL = QStringLiteral("https://shop.example/item?utm_source=mail&id=42&Ref=a&ref=b&flag");

class CleanURLTest : public ::testing::Test {
protected:
    void SetUp() override {
        support::resetCommandState();
        platform::UserDefaults::standard().removeObject(kGroupKey);
    }
    void TearDown() override { platform::UserDefaults::standard().removeObject(kGroupKey); }

    // Column 0 holds the tick, column 1 the name and column 2 the value.
    static Qt::CheckState tick(const CleanURLWindowController& sheet, int row) {
        return sheet.tableView()->item(row, 0)->checkState();
    }
    static QString cell(const CleanURLWindowController& sheet, int row, int column) {
        return sheet.tableView()->item(row, column)->text();
    }
};

TEST_F(CleanURLTest, TheTableListsTheItemsSortedWithTheirTicksNamesAndValues) {
    QueryItemChoices::setRemoved(QStringLiteral("utm_source"), true);
    CleanURLWindowController sheet;
    sheet.setUrlStr(kURL);

    // The expected rows are sorted by name without regard to case, with "Ref" before "ref". Only
    // utm_source starts unticked, because it was stored as removed.
    ASSERT_EQ(sheet.tableView()->rowCount(), 5);
    const char* const names[] = {"flag", "id", "Ref", "ref", "utm_source"};
    const char* const values[] = {"", "42", "a", "b", "mail"};
    for (int row = 0; row < 5; ++row) {
        EXPECT_EQ(cell(sheet, row, 1), QString::fromUtf8(names[row]));
        EXPECT_EQ(cell(sheet, row, 2), QString::fromUtf8(values[row]));
        EXPECT_EQ(tick(sheet, row), row == 4 ? Qt::Unchecked : Qt::Checked) << row;
    }
    EXPECT_EQ(sheet.allCheckbox()->checkState(), Qt::PartiallyChecked);
    // The cleaned query keeps the table's sorted order, not the URL's:
    // "utm_source=mail&id=42&Ref=a&ref=b&flag" becomes "flag&id=42&Ref=a&ref=b".
    EXPECT_EQ(sheet.cleanedURL(), QStringLiteral("https://shop.example/item?flag&id=42&Ref=a&ref=b"));
}

TEST_F(CleanURLTest, UntickingARowIsRememberedForLaterURLsAndSharedByRowsOfTheSameName) {
    {
        CleanURLWindowController sheet;
        sheet.setUrlStr(QStringLiteral("https://a.example/?id=1&id=2&x=3"));
        // The user unticks the first "id" row in the table.
        sheet.tableView()->item(0, 0)->setCheckState(Qt::Unchecked);
        // Unticking one "id" row also unticks the other "id" row, so both values drop and only x=3
        // is left.
        EXPECT_EQ(tick(sheet, 1), Qt::Unchecked);
        EXPECT_EQ(sheet.allCheckbox()->checkState(), Qt::PartiallyChecked);
        EXPECT_EQ(sheet.cleanedURL(), QStringLiteral("https://a.example/?x=3"));
    }
    CleanURLWindowController later;
    later.setUrlStr(QStringLiteral("https://b.example/?ID=9&id=8"));
    // The stored choice matches the exact name, so "ID" stays ticked and only "id" starts unticked
    // in the later sheet.
    EXPECT_EQ(tick(later, 0), Qt::Checked);
    EXPECT_EQ(tick(later, 1), Qt::Unchecked);
    EXPECT_EQ(later.cleanedURL(), QStringLiteral("https://b.example/?ID=9"));
}

TEST_F(CleanURLTest, TheBoxAboveTheTableTicksAMixedTableAndThenUnticksEveryRow) {
    QueryItemChoices::setRemoved(QStringLiteral("id"), true);
    CleanURLWindowController sheet;
    sheet.setUrlStr(kURL);
    ASSERT_EQ(sheet.allCheckbox()->checkState(), Qt::PartiallyChecked);

    // A mixed table becomes fully ticked on the first click. The second click unticks every row.
    sheet.allCheckbox()->click();
    EXPECT_EQ(sheet.allCheckbox()->checkState(), Qt::Checked);
    EXPECT_EQ(sheet.cleanedURL(),
              QStringLiteral("https://shop.example/item?flag&id=42&Ref=a&ref=b&utm_source=mail"));

    sheet.allCheckbox()->click();
    EXPECT_EQ(sheet.allCheckbox()->checkState(), Qt::Unchecked);
    for (int row = 0; row < 5; ++row) {
        EXPECT_EQ(tick(sheet, row), Qt::Unchecked) << row;
    }
    // With no ticked rows the "?" goes too, and only the path is left.
    EXPECT_EQ(sheet.cleanedURL(), QStringLiteral("https://shop.example/item"));
}

TEST_F(CleanURLTest, TextThatIsNotAURLShowsNoRowsAndSavesUnchanged) {
    CleanURLWindowController sheet;
    // Text that does not parse as a URL gives an empty table and an unticked box, and it is saved
    // unchanged.
    sheet.setUrlStr(QStringLiteral("just words ?a=1"));
    EXPECT_EQ(sheet.tableView()->rowCount(), 0);
    EXPECT_EQ(sheet.allCheckbox()->checkState(), Qt::Unchecked);
    EXPECT_EQ(sheet.cleanedURL(), QStringLiteral("just words ?a=1"));
}

class CleanURLRunTest : public CleanURLTest {
protected:
    void SetUp() override {
        CleanURLTest::SetUp();
        shell.editor().setSheetWindow(&window);
    }

    // Reads the sheet the running command put up, which the tests below reach through the shared
    // controller accessor.
    CleanURLWindowController& shownSheet() {
        EXPECT_TRUE(cleanURLWindowController());
        return *cleanURLWindowController();
    }

    support::FakeShell shell;
    QWidget window;
};

TEST_F(CleanURLRunTest, SaveCompletesOnceWithTheCleanedURLAndEndsTheSheet) {
    ZCleanURL command;
    command.text = kURL;
    support::PendingRun run(command);
    CleanURLWindowController& sheet = shownSheet();
    EXPECT_EQ(sheet.parentWidget(), &window);
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(sheet.windowModality(), Qt::WindowModal);
    // Nothing has completed while the sheet is open, so the run waits for the user.
    EXPECT_EQ(run.result().calls, 0);

    sheet.tableView()->item(4, 0)->setCheckState(Qt::Unchecked);
    sheet.saveButton()->click();
    // A second click on Save must not complete the run again: calls stays 1.
    sheet.saveButton()->click();

    const auto result = run.wait();
    EXPECT_EQ(result.calls, 1);
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.text, QStringLiteral("https://shop.example/item?flag&id=42&Ref=a&ref=b"));
    // The sheet is gone only once the deferred deletions have been processed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(cleanURLWindowController());
}

TEST_F(CleanURLRunTest, RemoveAllRemembersEveryNameAndDropsTheQuery) {
    ZCleanURL command;
    command.text = QStringLiteral("https://a.example/p?s=1&t=2");
    support::PendingRun run(command);
    // Remove All both drops the whole query and stores each of its names as removed.
    shownSheet().removeAllButton()->click();

    const auto result = run.wait();
    EXPECT_EQ(result.calls, 1);
    EXPECT_EQ(result.text, QStringLiteral("https://a.example/p"));
    EXPECT_TRUE(QueryItemChoices::isRemoved(QStringLiteral("s")));
    EXPECT_TRUE(QueryItemChoices::isRemoved(QStringLiteral("t")));
}

// Closed without Save, the window calls the run off before it began: no
// history entry, no count, nothing for the note.
TEST_F(CleanURLRunTest, CancelAndClosingTheSheetCallTheRunOff) {
    for (const bool byEscape : {false, true}) {
        ZCleanURL command;
        command.text = kURL;
        support::PendingRun run(command);
        CleanURLWindowController& sheet = shownSheet();
        sheet.tableView()->item(1, 0)->setCheckState(Qt::Unchecked);
        if (byEscape) {
            // reject() is the QDialog path taken by Escape and by closing the window; the other
            // pass uses the Cancel button.
            sheet.reject();
        } else {
            sheet.cancelButton()->click();
        }
        const auto result = run.wait();
        EXPECT_EQ(result.calls, 1);
        EXPECT_FALSE(result.success);
        EXPECT_EQ(result.text, std::nullopt);
        EXPECT_EQ(run.entryID(), std::nullopt) << "the run began";
    }
}

TEST_F(CleanURLRunTest, WithoutAnEditorWindowTheRunIsCalledOffAtOnce) {
    // With no editor window there is nothing to attach the sheet to, so the run completes at once
    // with a failure.
    shell.editor().setHasWindow(false);
    ZCleanURL command;
    command.text = kURL;
    const auto result = support::runCommand(command);
    EXPECT_EQ(result.calls, 1);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.text, std::nullopt);
}

TEST(CleanURLTitle, IsTheHTMLCommandsTitleSoBothShareOneCounter) {
    EXPECT_EQ(ZCleanURL().name(), QStringLiteral("Extract Text From HTML"));
    EXPECT_EQ(ZCleanURL().name(), ZExtractTextFromHTML().name());
}

}  // namespace
}  // namespace scrivloom
