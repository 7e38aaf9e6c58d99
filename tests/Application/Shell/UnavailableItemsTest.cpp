/*
 * Tests that commands needing an outside program or folder are greyed with a tooltip giving the
 * reason, and that running them anyway shows that reason as an alert instead of acting. The
 * fixture loads a WindowController and builds the main menu into its own QMenuBar. opened() fires
 * aboutToShow on an item's menu so the item's state is computed as if the menu were opened. Tests
 * then run a selector through delegate->perform or pick it in the palette, and inspect the
 * recorded alerts, the workspace's opened addresses and the streaming state. A SchemeHandler makes
 * its scheme openable only for the life of its block.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTableView>
#include <algorithm>
#include <filesystem>
#include <memory>

#include "Application/Commands/CommandHistory.h"
#include "Application/Shell/ArrowTableView.h"
#include "Application/Shell/CommandPickerWindowController.h"
#include "Application/Shell/CommandRunner.h"
#include "Application/Shell/MainMenu.h"
#include "Application/Shell/WindowController.h"
#include "tests/Application/Shell/ShellFixture.h"
#include "tests/support/SchemeHandler.h"

namespace {

using scrivloom::CommandPickerWindowController;

// The main menu bar of a loaded window, the workspace recording what it is
// asked to open. Nothing on this machine opens "drafts:" or "x-marked:"
// addresses until a test installs a handler.
class UnavailableItems : public shelltest::RecordingWorkspaceFixture {
protected:
    // The base SetUp runs first because it provides `delegate`. The palette's sources are assigned
    // through a reference, so they are saved here and emptied for the test.
    void SetUp() override {
        RecordingWorkspaceFixture::SetUp();
        savedSources = CommandPickerWindowController::sources();
        CommandPickerWindowController::sources() = {};
        window = std::make_unique<scrivloom::WindowController>(&delegate->runner(), &delegate->actions());
        delegate->frontWindow().setEditorLookup({});
        // The editor is the fixture's own member, which the tests later fill with text.
        window->windowDidLoad(new QPlainTextEdit, &editor, new QLabel(QStringLiteral("info")));
        window->show();
        scrivloom::buildMainMenu(menuBar, *delegate);
    }
    // The palette sources are restored first so later tests see the original list. The base
    // TearDown runs last because it owns `delegate`.
    void TearDown() override {
        CommandPickerWindowController::sources() = savedSources;
        window.reset();
        RecordingWorkspaceFixture::TearDown();
    }

    // The item of `selector` as its menu shows it once opened.
    QAction& opened(const std::string& selector) {
        QAction* item = scrivloom::menuItem(menuBar, selector);
        EXPECT_NE(item, nullptr) << selector;
        QMenu* menu = menuOf(*item);
        EXPECT_NE(menu, nullptr) << selector;
        // In the menu, a greyed item can only explain itself through its tooltip, so tooltips must
        // be visible.
        EXPECT_TRUE(menu->toolTipsVisible()) << selector << ": a greyed item's tooltip says why";
        // Emitting aboutToShow makes the menu refresh its items without actually showing it.
        emit menu->aboutToShow();
        return *item;
    }

    // Returns the first QMenu among the objects the action has been added to, or null if there is
    // none.
    static QMenu* menuOf(const QAction& item) {
        for (QObject* shown : item.associatedObjects()) {
            if (auto* menu = qobject_cast<QMenu*>(shown)) {
                return menu;
            }
        }
        return nullptr;
    }

    // Picks the row of `selector` in the command palette.
    void pickInPalette(const std::string& selector) {
        // "quickCommand:" opens the palette. The row is then looked up by selector among the
        // filtered items, and its position there is the table row to select.
        ASSERT_TRUE(delegate->perform("quickCommand:"));
        CommandPickerWindowController& palette = delegate->palette().commandPickerWindowController();
        const std::vector<scrivloom::CommandItem> rows = palette.filteredItems();
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const scrivloom::CommandItem& item) {
            return item.selector == selector;
        });
        ASSERT_NE(row, rows.end()) << selector;
        palette.tableView()->selectRow(int(row - rows.begin()));
        palette.chooseSelectedItem();
    }

    QMenuBar menuBar;
    std::unique_ptr<scrivloom::WindowController> window;
    scrivloom::PaletteSources savedSources;
};

// Each item hands the note to another program through an address of its
// scheme; the menu is asked afresh on every opening, so installing or
// removing the program shows at the next one.
TEST_F(UnavailableItems, ItemsThatHandOverThroughAnAddressNeedAProgramForItsScheme) {
    const struct {
        const char* selector;
        const char* scheme;
    } rows[] = {
        {"ExportToDrafts:", "drafts"},
        {"StreamToMarked:", "x-marked"},
    };
    editor.setText(QStringLiteral("note"));
    for (const auto& row : rows) {
        // The tooltip must name the address with its colon and double quotes, for example the
        // scheme "drafts" gives "drafts:" in quotes.
        const QString address = QStringLiteral("\"%1:\"").arg(QString::fromLatin1(row.scheme));
        QAction& greyed = opened(row.selector);
        EXPECT_FALSE(greyed.isEnabled()) << row.selector;
        EXPECT_TRUE(greyed.toolTip().contains(address)) << greyed.toolTip().toStdString();

        platform.alerts->shown.clear();
        // perform still returns true for a greyed item. It shows exactly one alert with the
        // tooltip's text, opens nothing and starts no stream.
        ASSERT_TRUE(delegate->perform(row.selector));
        ASSERT_EQ(platform.alerts->shown.size(), 1u) << row.selector << ": a pick says why it did nothing";
        EXPECT_EQ(platform.alerts->shown[0].alert.messageText, greyed.toolTip());
        EXPECT_TRUE(workspace.opened.empty()) << row.selector;
        EXPECT_FALSE(delegate->previewerStream().isStreamingToMarked()) << row.selector;

        {
            support::SchemeHandler handler(row.scheme);
            QAction& offered = opened(row.selector);
            EXPECT_TRUE(offered.isEnabled()) << row.selector;
            // QAction's tooltip defaults to its text, so an item with no reason may show either an
            // empty tooltip or its text.
            EXPECT_TRUE(offered.toolTip().isEmpty() || offered.toolTip() == offered.text())
                << offered.toolTip().toStdString();

            platform.alerts->shown.clear();
            ASSERT_TRUE(delegate->perform(row.selector));
            EXPECT_TRUE(platform.alerts->shown.empty()) << row.selector;
            ASSERT_EQ(workspace.opened.size(), 1u) << row.selector;
            EXPECT_EQ(workspace.opened[0].scheme(), QString::fromLatin1(row.scheme));
            workspace.opened.clear();
            // "StreamToMarked:" toggles streaming. Running it once more turns streaming off before
            // the handler goes away.
            if (delegate->previewerStream().isStreamingToMarked()) {
                delegate->perform(row.selector);
            }
        }
        // The handler's block has ended, so the next opening greys the item again.
        EXPECT_FALSE(opened(row.selector).isEnabled()) << row.selector << ": the program went away";
    }
}

// Streaming that is on can always be turned off, even once the previewer's
// program has gone.
TEST_F(UnavailableItems, StreamingThatIsOnStaysOfferedToTurnItOff) {
    {
        support::SchemeHandler handler("x-marked");
        ASSERT_TRUE(delegate->perform("StreamToMarked:"));
        ASSERT_TRUE(delegate->previewerStream().isStreamingToMarked());
    }
    // Streaming is still on, so the item stays enabled and checked even though its program has
    // gone. Turning it off shows no alert, after which the item is greyed.
    QAction& item = opened("StreamToMarked:");
    EXPECT_TRUE(item.isEnabled());
    EXPECT_TRUE(item.isChecked());
    ASSERT_TRUE(delegate->perform("StreamToMarked:"));
    EXPECT_FALSE(delegate->previewerStream().isStreamingToMarked());
    EXPECT_TRUE(platform.alerts->shown.empty());
    EXPECT_FALSE(opened("StreamToMarked:").isEnabled());
}

// A browser whose tabs nothing on this desktop can read: its items stay in
// the menu, greyed with the reason, and a palette pick says the same instead
// of running a command; the browsers whose tabs can be read stay offered.
TEST_F(UnavailableItems, TheBrowserWithoutAWayToItsTabsIsGreyedAndAPickSaysWhy) {
    // All five Safari selectors share the same fixed reason, both in the menu and in the palette
    // alert.
    const QString reason = QStringLiteral("Safari is not available on this system.");
    for (const char* selector : {"GetSafariCurrentPageSource:", "SafariGetCurrentURL:", "SafariGetAllURLs:",
                                 "SafariGetCurrentMarkdownURL:", "SafariGetAllMarkdownURLs:"}) {
        QAction& item = opened(selector);
        EXPECT_FALSE(item.isEnabled()) << selector;
        EXPECT_EQ(item.toolTip(), reason) << selector;

        platform.alerts->shown.clear();
        pickInPalette(selector);
        ASSERT_EQ(platform.alerts->shown.size(), 1u) << selector;
        EXPECT_EQ(platform.alerts->shown[0].alert.messageText, reason) << selector;
        // No last command and an empty history show that the pick ran nothing.
        EXPECT_EQ(delegate->runner().lastCommand(), nullptr) << selector << ": no command ran";
        EXPECT_TRUE(scrivloom::commandHistory().empty()) << selector;
    }
    for (const char* selector : {"ChromeGetCurrentURL:", "BraveGetAllMarkdownURLs:"}) {
        QAction& item = opened(selector);
        EXPECT_TRUE(item.isEnabled()) << selector;
        EXPECT_TRUE(item.toolTip().isEmpty() || item.toolTip() == item.text()) << selector;
    }
}

TEST_F(UnavailableItems, APalettePickOfStreamingWithoutThePreviewerSaysWhy) {
    // The reason is read from the tooltip, and it must be non-empty for the comparison with the
    // alert to mean anything.
    const QString reason = opened("StreamToMarked:").toolTip();
    ASSERT_FALSE(reason.isEmpty());
    pickInPalette("StreamToMarked:");
    ASSERT_EQ(platform.alerts->shown.size(), 1u);
    EXPECT_EQ(platform.alerts->shown[0].alert.messageText, reason);
    EXPECT_FALSE(delegate->previewerStream().isStreamingToMarked());
    EXPECT_TRUE(workspace.opened.empty());
}

// The recordings folder lies beside the application's own data folder; the
// item is there, after "Open Audio File…", and shows the folder once it
// exists.
TEST_F(UnavailableItems, TheVoiceMemosItemNeedsItsRecordingsFolder) {
    QAction* audio = scrivloom::menuItem(menuBar, "openAudioFile:");
    ASSERT_NE(audio, nullptr);
    // The memos item must come right after "Open Audio File…" in the same menu. Its objectName is
    // its selector.
    const QList<QAction*> fileItems = menuOf(*audio)->actions();
    const qsizetype audioAt = fileItems.indexOf(audio);
    ASSERT_LT(audioAt + 1, fileItems.size());
    QAction* memos = fileItems[audioAt + 1];
    EXPECT_EQ(memos->objectName(), QStringLiteral("revealAppleVoiceMemos:"));
    EXPECT_EQ(memos->text(), QStringLiteral("Reveal Voice Memos Recordings"));
    ASSERT_NE(scrivloom::menuItem(menuBar, "revealAppleVoiceMemos:"), nullptr);

    QAction& greyed = opened("revealAppleVoiceMemos:");
    EXPECT_FALSE(greyed.isEnabled());
    EXPECT_FALSE(greyed.toolTip().isEmpty());
    ASSERT_TRUE(delegate->perform("revealAppleVoiceMemos:"));
    ASSERT_EQ(platform.alerts->shown.size(), 1u);
    EXPECT_EQ(platform.alerts->shown[0].alert.messageText, greyed.toolTip());
    EXPECT_TRUE(workspace.opened.empty());

    // The folder is built under XDG_DATA_HOME, and the item is enabled only once it exists.
    const std::filesystem::path recordings =
        std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "com.apple.voicememos" / "Recordings";
    std::filesystem::create_directories(recordings);
    EXPECT_TRUE(opened("revealAppleVoiceMemos:").isEnabled());
    ASSERT_TRUE(delegate->perform("revealAppleVoiceMemos:"));
    EXPECT_EQ(workspace.opened,
              std::vector<QUrl>{QUrl::fromLocalFile(QString::fromStdString(recordings.string()))});
    // The count stays at 1, from the greyed pick, because the successful reveal adds no alert.
    EXPECT_EQ(platform.alerts->shown.size(), 1u);
    // Removing the whole folder lets later tests find the item greyed again.
    std::filesystem::remove_all(recordings.parent_path());
}

}  // namespace
