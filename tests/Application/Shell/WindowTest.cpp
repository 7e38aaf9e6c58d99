#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <map>

#include "Application/Commands/CommandHistory.h"
#include "Application/Commands/GlobalSpinner.h"
#include "Application/Editor/NoteInfoViewController.h"
#include "Application/Editor/NoteTextView.h"
#include "Application/Editor/ReorderTextViewController.h"
#include "Application/Shell/ActionTable.h"
#include "Application/Shell/GlobalSpinnerView.h"
#include "Application/Shell/InputSheet.h"
#include "Application/Shell/MainMenu.h"
#include "Application/Shell/ScrivloomApplication.h"
#include "Application/Shell/ToolbarIdentifiers.h"
#include "Application/Shell/WindowController.h"
#include "Application/Shell/WindowViews.h"
#include "Platform/AppKit/Alert.h"
#include "Platform/AppKit/ApplicationControl.h"
#include "Platform/Foundation/Dispatch.h"
#include "tests/Application/Shell/ShellFixture.h"
#include "tests/support/TempDir.h"

namespace {

using scrivloom::GlobalSpinner;
using scrivloom::WindowController;
namespace Identifiers = scrivloom::ToolbarIdentifiers;

platform::UserDefaults& defaults() {
    return platform::UserDefaults::standard();
}

// A rearranging table that keeps the paragraphs it was given, which the test
// reorders as a drag would.
class ListRearranging : public scrivloom::ParagraphRearranging {
public:
    QWidget* view() override { return &view_; }
    void setParagraphs(const QStringList& paragraphs) override { paragraphs_ = paragraphs; }
    QStringList paragraphs() const override { return paragraphs_; }
    void reloadData() override { ++reloads; }

    QStringList paragraphs_;
    int reloads = 0;

private:
    QLabel view_;
};

class WindowTest : public shelltest::ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        for (const char* key :
             {"FloatWindow", "linkMode", "hideSideBar", "ToolbarConfiguration MainWindowToolbar"}) {
            defaults().removeObject(key);
        }
        window = std::make_unique<WindowController>(&delegate->runner(), &delegate->actions());
        delegate->frontWindow().setEditorLookup({});
    }
    void TearDown() override {
        window.reset();
        WindowController::viewFactories() = {};
        ShellFixture::TearDown();
    }

    // A window whose editor is `editor`, shown over `editorView`.
    void load() { window->windowDidLoad(new QPlainTextEdit, &editor, new QLabel(QStringLiteral("info"))); }

    // A new window, loaded, whose rearranging table is the list returned.
    ListRearranging* loadWithList() {
        list_ = std::make_unique<ListRearranging>();
        ListRearranging* table = list_.get();
        WindowController::viewFactories().makeReorderTextViewController = [this] { return std::move(list_); };
        window = std::make_unique<WindowController>(&delegate->runner(), &delegate->actions());
        load();
        return table;
    }

    // Shows the loaded window, active, with the keyboard on its note (a
    // plain text field); null when it could not be made active.
    QPlainTextEdit* showWithTheKeyboardOnTheNote() {
        window->show();
        window->activateWindow();
        auto* note = qobject_cast<QPlainTextEdit*>(window->splitViewController()->detailItem());
        if (!QTest::qWaitForWindowActive(window.get()) || note == nullptr) {
            return nullptr;
        }
        note->setFocus();
        return note;
    }

    std::unique_ptr<WindowController> window;

private:
    std::unique_ptr<ListRearranging> list_;
};

TEST_F(WindowTest, TheFrontEditorIsFoundThroughTheWindowsSplitView) {
    load();
    window->show();
    EXPECT_EQ(delegate->currentTextEditorViewController(), &editor);
    window->hide();
    window.reset();
    EXPECT_EQ(delegate->currentTextEditorViewController(), nullptr);
}

TEST_F(WindowTest, TheToolbarShowsTheDefaultItemsAndKeepsTheUsersArrangement) {
    load();
    EXPECT_EQ(window->toolbarItemIdentifiers(), Identifiers::defaults());
    for (const QString& identifier : {Identifiers::rearrange(), Identifiers::links(), Identifiers::history(),
                                      Identifiers::floatWindow(), Identifiers::infoSidebar()}) {
        ASSERT_NE(window->toolbarItem(identifier), nullptr) << identifier.toStdString();
    }
    EXPECT_EQ(window->toolbarItem(Identifiers::floatWindow())->toolTip(),
              QStringLiteral("Keep Scrivloom on top of other all windows"));

    window->setToolbarItemIdentifiers(
        {Identifiers::history(), QStringLiteral("org.example.Unknown"), Identifiers::infoSidebar()});
    WindowController second(&delegate->runner(), &delegate->actions());
    second.windowDidLoad(new QPlainTextEdit, &editor, new QLabel);
    EXPECT_EQ(second.toolbarItemIdentifiers(),
              (QStringList{Identifiers::history(), Identifiers::infoSidebar()}));
    EXPECT_EQ(second.toolbarItem(Identifiers::floatWindow()), nullptr);
}

TEST_F(WindowTest, FloatingFollowsTheSettingAndWithoutItsItemTheToggleChangesNothing) {
    load();
    delegate->perform("toggleWindowFloat:");
    EXPECT_TRUE(defaults().boolForKey("FloatWindow"));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(delegate->validateMenuItem("toggleWindowFloat:").checked, true);
    EXPECT_EQ(window->toolbarItem(Identifiers::floatWindow())->toolTip(),
              QStringLiteral("Allow Scrivloom to hide behind other windows"));

    defaults().setBool(false, "FloatWindow");
    window->validateToolbarItems();
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    window->setToolbarItemIdentifiers({Identifiers::history()});
    delegate->perform("toggleWindowFloat:");
    delegate->perform("toggleLinkMode:");
    EXPECT_FALSE(defaults().boolForKey("FloatWindow"));
    EXPECT_FALSE(defaults().boolForKey("linkMode"));
}

TEST_F(WindowTest, LinkModeFlipsTheSettingAndRefreshesTheEditor) {
    load();
    window->show();
    delegate->perform("toggleLinkMode:");
    EXPECT_TRUE(defaults().boolForKey("linkMode"));
    EXPECT_EQ(editor.highlightingRefreshes, 1);
    EXPECT_EQ(delegate->validateMenuItem("toggleLinkMode:").checked, true);
    EXPECT_EQ(window->toolbarItem(Identifiers::links())->toolTip(),
              QStringLiteral("Disables any links found in your text"));
}

TEST_F(WindowTest, TwoInfoPanelTogglesBringThePanelBack) {
    defaults().setBool(true, "hideSideBar");
    load();
    auto* split = window->splitViewController();
    EXPECT_TRUE(split->isInfoCollapsed());
    EXPECT_EQ(window->toolbarItem(Identifiers::infoSidebar())->toolTip(), QStringLiteral("Show info panel"));

    delegate->perform("toggleInfoSidebar:");
    EXPECT_FALSE(split->isInfoCollapsed());
    EXPECT_FALSE(defaults().boolForKey("hideSideBar"));
    EXPECT_EQ(window->toolbarItem(Identifiers::infoSidebar())->toolTip(), QStringLiteral("Hide info panel"));
    delegate->perform("toggleInfoSidebar:");
    delegate->perform("toggleInfoSidebar:");
    EXPECT_FALSE(split->isInfoCollapsed());
    EXPECT_FALSE(defaults().boolForKey("hideSideBar"));

    EXPECT_FALSE(split->validateToolbarItem(Identifiers::history()).enabled);
    EXPECT_EQ(split->validateToolbarItem(Identifiers::history()).toolTip, std::nullopt);
}

// The window has no sidebar to show or hide: the separator that stands where
// a sidebar's edge would be is a separator and nothing more.
TEST_F(WindowTest, TheToolbarSeparatorOffersNoSidebar) {
    load();
    window->validateToolbarItems();
    QAction* separator = window->toolbarItem(Identifiers::sidebarTrackingSeparator());
    ASSERT_NE(separator, nullptr);
    EXPECT_TRUE(separator->isSeparator());
    EXPECT_EQ(separator->toolTip(), QString());
    EXPECT_FALSE(
        window->splitViewController()->validateToolbarItem(Identifiers::sidebarTrackingSeparator()).enabled);
}

// The colour of the most opaque pixel of `icon`: its ink.
QColor inkOf(const QIcon& icon) {
    const QImage image = icon.pixmap(64).toImage().convertToFormat(QImage::Format_ARGB32);
    QColor ink;
    int alpha = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() > alpha) {
                alpha = pixel.alpha();
                ink = pixel;
            }
        }
    }
    return ink;
}

TEST_F(WindowTest, ToolbarImagesAndTheNoteAreRedrawnInTheColoursOfANewAppearance) {
    using platform::ApplicationControl::Appearance;
    const QPalette before = QApplication::palette();
    load();
    for (const Appearance appearance : {Appearance::Dark, Appearance::Light, Appearance::Dark}) {
        platform::ApplicationControl::setAppearance(appearance);
        QCoreApplication::processEvents();
        const int background = QApplication::palette().color(QPalette::Window).lightness();
        for (const QString& identifier :
             {Identifiers::links(), Identifiers::history(), Identifiers::rearrange()}) {
            const int ink = inkOf(window->toolbarItem(identifier)->icon()).lightness();
            EXPECT_GE(std::abs(ink - background), 100)
                << identifier.toStdString() << " ink " << ink << " on " << background;
        }
    }
    EXPECT_GE(editor.highlightingRefreshes, 3) << "the note takes each appearance's colours too";
    platform::ApplicationControl::followSystemAppearance();
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), before.color(QPalette::Window));
    QApplication::setPalette(before);
}

TEST_F(WindowTest, RearrangingJoinsTheParagraphsAsHeldAndASecondPressSaves) {
    auto rearranging = std::make_unique<ListRearranging>();
    ListRearranging* table = rearranging.get();
    WindowController::viewFactories().makeReorderTextViewController = [&rearranging] {
        return std::move(rearranging);
    };
    load();
    editor.setText(QStringLiteral("one\ntwo\nthree"));

    delegate->perform("rearrangeText:");
    ASSERT_TRUE(window->isReorderingText());
    EXPECT_EQ(table->paragraphs_, (QStringList{"one\n", "two\n", "three"}));
    EXPECT_EQ(table->reloads, 1);
    EXPECT_EQ(window->toolbarItem(Identifiers::rearrange())->toolTip(),
              QStringLiteral("Save your rearranged text"));

    table->paragraphs_ = {"three", "two\n", "one\n"};
    delegate->perform("rearrangeText:");

    EXPECT_FALSE(window->isReorderingText());
    EXPECT_EQ(editor.string(), QStringLiteral("threetwo\none\n"));
    editor.view().undo();
    EXPECT_EQ(editor.string(), QStringLiteral("one\ntwo\nthree"));
}

TEST(SplitParagraphs, EachParagraphKeepsItsOwnBreak) {
    const QString lineSeparator(QChar(0x2028));
    const QString paragraphSeparator(QChar(0x2029));
    EXPECT_EQ(
        scrivloom::splitParagraphs(QStringLiteral("a\r\nb\rc\n\nd") + lineSeparator + QStringLiteral("e") +
                                   paragraphSeparator + QStringLiteral("f")),
        (QStringList{"a\r\n", "b\r", "c\n", "\n",
                     QStringLiteral("d") + lineSeparator + QStringLiteral("e") + paragraphSeparator, "f"}));
    EXPECT_EQ(scrivloom::splitParagraphs(QString()), QStringList());
    EXPECT_EQ(scrivloom::splitParagraphs(QStringLiteral("x\n")), QStringList{"x\n"});
}

TEST_F(WindowTest, CancellingRearrangingLeavesTheNote) {
    auto rearranging = std::make_unique<ListRearranging>();
    ListRearranging* table = rearranging.get();
    WindowController::viewFactories().makeReorderTextViewController = [&rearranging] {
        return std::move(rearranging);
    };
    load();
    editor.setText(QStringLiteral("a\nb"));
    delegate->perform("rearrangeText:");
    table->paragraphs_ = {"b", "a\n"};

    delegate->perform("cancelReorder:");

    EXPECT_FALSE(window->isReorderingText());
    EXPECT_EQ(editor.string(), QStringLiteral("a\nb"));
}

TEST_F(WindowTest, EscapeInTheTableOrTheMenuItemCancelsRearranging) {
    using scrivloom::ReorderTextViewController;
    scrivloom::installWindowViews([this] { return delegate->currentTextEditorViewController(); });
    load();
    window->show();
    QMenuBar menuBar;
    scrivloom::buildMainMenu(menuBar, *delegate);
    const std::pair<const char*, std::function<void(ReorderTextViewController&)>> cancels[] = {
        {"Escape in the table",
         [](ReorderTextViewController& table) {
             QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(table.tableView(), &escape);
         }},
        {"the menu item",
         [&menuBar](ReorderTextViewController&) {
             QAction* cancel = scrivloom::menuItem(menuBar, "cancelReorder:");
             ASSERT_NE(cancel, nullptr);
             cancel->trigger();
         }},
    };
    for (const auto& [how, cancel] : cancels) {
        editor.setText(QStringLiteral("one\ntwo\nthree"));
        delegate->perform("rearrangeText:");
        auto* table = window->findChild<ReorderTextViewController*>();
        ASSERT_NE(table, nullptr) << how;
        table->pasteboardWriterForRow(0);
        ASSERT_TRUE(table->acceptDrop(3)) << how;
        ASSERT_EQ(table->paragraphs(), (QStringList{"two\n", "three\n", "one"})) << how;

        cancel(*table);

        EXPECT_FALSE(window->isReorderingText()) << how;
        EXPECT_FALSE(table->isVisible()) << how;
        EXPECT_EQ(editor.string(), QStringLiteral("one\ntwo\nthree")) << how;
    }
}

TEST_F(WindowTest, ASyncedTextWhileRearrangingWaitsUntilRearrangingEnds) {
    for (const bool save : {true, false}) {
        ListRearranging* table = loadWithList();
        editor.setText(QStringLiteral("a\nb"));
        delegate->perform("rearrangeText:");
        table->paragraphs_ = {"b\n", "a"};

        // As a sync pull reaches the editor.
        editor.pull(QStringLiteral("from elsewhere"));
        EXPECT_EQ(editor.string(), QStringLiteral("a\nb")) << save;

        delegate->perform(save ? "saveReorder:" : "cancelReorder:");
        EXPECT_EQ(editor.string(), QStringLiteral("from elsewhere")) << save;
        editor.view().undo();
        EXPECT_EQ(editor.string(), save ? QStringLiteral("b\na") : QStringLiteral("a\nb")) << save;

        // Once rearranging is over, changes are made at once again.
        editor.pull(QStringLiteral("later"));
        EXPECT_EQ(editor.string(), QStringLiteral("later")) << save;
    }
}

// A command's result written under the table would be replayed over the new
// order (at the old places, for a selection): while the table covers the
// note, the runs that write into it are refused and greyed like any run under
// way, so the note becomes exactly the new order and the history holds no run.
TEST_F(WindowTest, ARunOnTheNoteIsRefusedWhileRearranging) {
    struct Case {
        const char* what;
        qsizetype selectionStart;
        qsizetype selectionLength;
        int defaultAction;
    };
    const Case cases[] = {
        {"a selection run", 4, 3, 0},
        {"a whole-note run", 0, 0, 0},
        {"a run appending to the note", 0, 0, 2},
        {"a run copying its result", 4, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ListRearranging* table = loadWithList();
        window->show();
        scrivloom::commandHistory().clear();
        defaults().setInteger(c.defaultAction, "defaultAction");
        editor.setText(QStringLiteral("aaa\nbbb"));
        editor.select(c.selectionStart, c.selectionLength);
        ASSERT_TRUE(delegate->validateMenuItem("Uppercase:").enabled);

        delegate->perform("rearrangeText:");
        EXPECT_FALSE(delegate->validateMenuItem("Uppercase:").enabled);
        EXPECT_TRUE(delegate->perform("Uppercase:"));
        table->paragraphs_ = {"bbb\n", "aaa"};
        delegate->perform("saveReorder:");

        EXPECT_EQ(editor.string(), QStringLiteral("bbb\naaa"));
        EXPECT_TRUE(scrivloom::commandHistory().empty());
        EXPECT_EQ(platform.pasteboard->string(), std::nullopt);
        EXPECT_TRUE(delegate->validateMenuItem("Uppercase:").enabled);
        window->hide();
    }
    defaults().removeObject("defaultAction");
}

// A run from outside writes only to the clipboard: the table does not stop it.
TEST_F(WindowTest, AnOutsideRunGoesAheadWhileRearranging) {
    ListRearranging* table = loadWithList();
    window->show();
    editor.setText(QStringLiteral("aaa\nbbb"));
    delegate->perform("rearrangeText:");

    delegate->outsideRequests().performPickedCommand(
        {"Transform to Uppercase", "Uppercase:", 0, std::nullopt, "x.y"}, QStringLiteral("clip"));
    EXPECT_EQ(platform.pasteboard->string(), QStringLiteral("CLIP"));

    table->paragraphs_ = {"bbb\n", "aaa"};
    delegate->perform("saveReorder:");
    EXPECT_EQ(editor.string(), QStringLiteral("bbb\naaa"));
}

// The other way round: a run under way will write into the note when it
// ends, so the table does not cover the note meanwhile.
TEST_F(WindowTest, RearrangingWaitsForTheRunUnderWay) {
    loadWithList();
    window->show();
    editor.setText(QStringLiteral("aaa\nbbb"));
    QAction* item = window->toolbarItem(Identifiers::rearrange());
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isEnabled());
    EXPECT_EQ(delegate->validateMenuItem("rearrangeText:").enabled, true);

    auto command = std::make_shared<shelltest::ScriptedCommand>();
    command->completesAtOnce = false;
    delegate->runner().runCommand(command, scrivloom::CompletionKind::SuccessOnly);
    EXPECT_FALSE(item->isEnabled());
    EXPECT_EQ(delegate->validateMenuItem("rearrangeText:").enabled, false);
    delegate->perform("rearrangeText:");
    EXPECT_FALSE(window->isReorderingText());

    command->finish(QStringLiteral("AAA\nBBB"), true);
    EXPECT_EQ(editor.string(), QStringLiteral("AAA\nBBB"));
    EXPECT_TRUE(item->isEnabled());
    EXPECT_EQ(delegate->validateMenuItem("rearrangeText:").enabled, true);
    delegate->perform("rearrangeText:");
    EXPECT_TRUE(window->isReorderingText());
}

// The toolbar's buttons are greyed as the registry's actions they perform
// are, whichever rule greys them, and keep their look: the link and float
// buttons show their state by their images, not as pressed toggles.
TEST_F(WindowTest, TheToolbarButtonsAreGreyedAsTheirActionsAre) {
    loadWithList();
    window->show();
    editor.setText(QStringLiteral("aaa\nbbb"));
    const std::map<QString, const char*> performs = {
        {Identifiers::links(), "toggleLinkMode:"},
        {Identifiers::floatWindow(), "toggleWindowFloat:"},
        {Identifiers::infoSidebar(), "toggleInfoSidebar:"},
        {Identifiers::rearrange(), "rearrangeText:"},
        {Identifiers::history(), "showHistory:"},
    };
    const auto expectInStep = [&](const char* state) {
        SCOPED_TRACE(state);
        for (const auto& [identifier, selector] : performs) {
            QAction* item = window->toolbarItem(identifier);
            ASSERT_NE(item, nullptr) << identifier.toStdString();
            EXPECT_EQ(item->isEnabled(), delegate->actions().action(selector)->isEnabled())
                << identifier.toStdString();
            EXPECT_FALSE(item->isCheckable()) << identifier.toStdString();
        }
    };
    expectInStep("at rest");
    auto command = std::make_shared<shelltest::ScriptedCommand>();
    command->completesAtOnce = false;
    delegate->runner().runCommand(command, scrivloom::CompletionKind::SuccessOnly);
    expectInStep("a run under way");
    command->finish(QStringLiteral("AAA\nBBB"), true);
    expectInStep("the run over");
    delegate->perform("rearrangeText:");
    ASSERT_TRUE(window->isReorderingText());
    expectInStep("rearranging");
    delegate->perform("cancelReorder:");
    expectInStep("rearranging over");
}

TEST_F(WindowTest, HistoryShowsOnlyForAToolbarButton) {
    int made = 0;
    WindowController::viewFactories().makeHistoryViewController = [&made] {
        ++made;
        return new QLabel(QStringLiteral("history"));
    };
    load();
    window->show();
    window->showHistory(nullptr);
    EXPECT_EQ(made, 0);

    QToolButton button(window.get());
    window->showHistory(&button);
    EXPECT_EQ(made, 1);
    window->showHistory(&button);
    EXPECT_EQ(made, 1) << "the history list is made once and kept";
}

// While the table covers the note the history list would show its previews
// and restores under it: it stays closed, and as for every other refused
// action its greyed button and menu item say why, as does its key or a pick
// from the palette.
TEST_F(WindowTest, TheHistorySaysWhyItStaysClosedWhileRearranging) {
    int made = 0;
    WindowController::viewFactories().makeHistoryViewController = [&made] {
        ++made;
        return new QLabel(QStringLiteral("history"));
    };
    loadWithList();
    window->show();
    editor.setText(QStringLiteral("aaa\nbbb"));
    QAction* clock = window->toolbarItem(Identifiers::history());
    ASSERT_NE(clock, nullptr);
    const QString ownToolTip = clock->toolTip();
    delegate->perform("rearrangeText:");
    ASSERT_TRUE(window->isReorderingText());

    const scrivloom::MenuItemState state = delegate->validateMenuItem("showHistory:");
    EXPECT_FALSE(state.enabled);
    ASSERT_TRUE(state.toolTip.has_value());
    const QString why = *state.toolTip;
    EXPECT_TRUE(why.contains(QStringLiteral("being rearranged"))) << why.toStdString();
    EXPECT_FALSE(clock->isEnabled());
    EXPECT_EQ(clock->toolTip(), why) << "the greyed button does not say why";
    QToolButton button(window.get());
    EXPECT_TRUE(delegate->perform("showHistory:", &button));
    EXPECT_EQ(made, 0);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    ASSERT_EQ(platform.alerts->shown.size(), 1u) << "the history did nothing, and nothing said why";
    EXPECT_EQ(platform.alerts->shown[0].alert.messageText, why);
    EXPECT_EQ(editor.string(), QStringLiteral("aaa\nbbb"));

    delegate->perform("cancelReorder:");
    EXPECT_TRUE(delegate->validateMenuItem("showHistory:").enabled);
    EXPECT_TRUE(clock->isEnabled());
    EXPECT_EQ(clock->toolTip(), ownToolTip);
    clock->trigger();
    EXPECT_EQ(made, 1);
    EXPECT_EQ(platform.alerts->shown.size(), 1u);
    if (QWidget* popup = QApplication::activePopupWidget()) {
        popup->hide();
    }
}

// The clock button sits at the window's right end: the list must open where
// every row, its restore button included, can be seen and reached.
TEST_F(WindowTest, TheHistoryListOpensWhollyOnTheScreenAndAsWideAsItsRows) {
    scrivloom::installWindowViews([this] { return delegate->currentTextEditorViewController(); });
    scrivloom::commandHistory().clear();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    scrivloom::commandHistory().push_back(
        {QStringLiteral("The Beginning"), now, QStringLiteral("a"), true, 1});
    scrivloom::commandHistory().push_back({QStringLiteral("Remove Duplicate Lines using Literal Comparison"),
                                           now.addSecs(1), QStringLiteral("b"), true, 2});
    load();
    window->resize(600, 400);
    window->show();
    const QRect available = window->screen()->availableGeometry();
    // Against the right edge, as a maximised window or the default place
    // on a small screen puts the button.
    window->move(available.right() - window->frameGeometry().width() + 1, available.top() + 40);
    QAction* clock = window->toolbarItem(Identifiers::history());
    ASSERT_NE(clock, nullptr);
    clock->trigger();
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr);

    EXPECT_TRUE(available.contains(popup->frameGeometry()))
        << "popup at " << popup->frameGeometry().x() << "," << popup->frameGeometry().y() << " size "
        << popup->width() << "x" << popup->height();
    auto* list = popup->findChild<QListWidget*>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 2);
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
    for (int row = 0; row < list->count(); ++row) {
        auto* restore = list->itemWidget(list->item(row))->findChild<QPushButton*>();
        ASSERT_NE(restore, nullptr);
        const QRect shown(restore->mapTo(list->viewport(), QPoint(0, 0)), restore->size());
        EXPECT_TRUE(list->viewport()->rect().contains(shown)) << "row " << row;
    }
    popup->hide();
    scrivloom::commandHistory().clear();
}

// At the smallest size the window can be given, the note keeps room for a
// line of words beside a statistics panel as wide as the real one.
TEST_F(WindowTest, TheSmallestWindowLeavesTheNoteRoomForWords) {
    auto* editorView = new QPlainTextEdit;
    auto* info = new QLabel(QStringLiteral("Without spaces 000000000"));
    info->setMinimumWidth(180);
    window->windowDidLoad(editorView, &editor, info);
    window->show();
    window->resize(1, 1);
    QCoreApplication::processEvents();
    const int averageLetter = editorView->fontMetrics().averageCharWidth();
    EXPECT_GE(editorView->width(), 20 * averageLetter)
        << "the note is " << editorView->width() << " px wide in a window of " << window->width() << " px";
    EXPECT_TRUE(info->isVisible());
}

TEST_F(WindowTest, TheBusyIndicatorSpinsWhileRunsAreUnderWayAndOutlivesToolbarChanges) {
    load();
    auto* spinner = window->spinner();
    window->setToolbarItemIdentifiers({Identifiers::history()});
    window->setToolbarItemIdentifiers(Identifiers::defaults());
    ASSERT_EQ(window->spinner(), spinner);
    GlobalSpinner::start(true);
    GlobalSpinner::start(true);
    EXPECT_TRUE(spinner->isAnimating());
    GlobalSpinner::stop();
    EXPECT_TRUE(spinner->isAnimating());
    GlobalSpinner::stop();
    EXPECT_FALSE(spinner->isAnimating());
}

class MainMenuTest : public WindowTest {
protected:
    // Quitting takes the one way out, as the process entry sets it.
    void SetUp() override {
        WindowTest::SetUp();
        scrivloom::ScrivloomApplication::setQuitRoute([this] { delegate->termination().terminate(); });
    }
    void TearDown() override {
        scrivloom::ScrivloomApplication::setQuitRoute({});
        WindowTest::TearDown();
    }

    // The menu that shows `item`: the items are the registries' actions,
    // which no menu owns.
    static QMenu* menuOf(const QAction* item) {
        for (QObject* shown : item->associatedObjects()) {
            if (auto* menu = qobject_cast<QMenu*>(shown)) {
                return menu;
            }
        }
        return nullptr;
    }

    // How many items of the menus of `menuBar` send `selector`.
    static int itemCount(const QMenuBar& menuBar, const std::string& selector) {
        int count = 0;
        const std::function<void(const QMenu&)> visit = [&](const QMenu& menu) {
            for (const QAction* item : menu.actions()) {
                count += item->objectName() == QString::fromStdString(selector) ? 1 : 0;
                if (const QMenu* inner = item->menu()) {
                    visit(*inner);
                }
            }
        };
        for (const QAction* top : menuBar.actions()) {
            if (const QMenu* menu = top->menu()) {
                visit(*menu);
            }
        }
        return count;
    }

    // The Quit item of `menuBar`, on Ctrl+Q: the offscreen platform follows
    // a convention without a quit key; the desktops give it Ctrl+Q.
    static QAction* quitOnControlQ(QMenuBar& menuBar) {
        for (const QAction* top : menuBar.actions()) {
            const QMenu* menu = top->menu();
            for (QAction* item : menu != nullptr ? menu->actions() : QList<QAction*>{}) {
                if (item->menuRole() == QAction::QuitRole) {
                    item->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
                    return item;
                }
            }
        }
        return nullptr;
    }
};

TEST_F(MainMenuTest, MenuItemsRunTheirActionsAndShowTheirStateWhenOpened) {
    load();
    window->show();
    QMenuBar menuBar;
    scrivloom::buildMainMenu(menuBar, *delegate);
    editor.setText(QStringLiteral("b\na"));

    QAction* sort = scrivloom::menuItem(menuBar, "SortAscending:");
    ASSERT_NE(sort, nullptr);
    EXPECT_EQ(sort->text(), QStringLiteral("Sort Ascending"));
    sort->trigger();
    EXPECT_EQ(editor.string(), QStringLiteral("a\nb"));

    QAction* repeat = scrivloom::menuItem(menuBar, "repeatLastCommand:");
    QAction* append = scrivloom::menuItem(menuBar, "setDefaultAppend:");
    QAction* floating = scrivloom::menuItem(menuBar, "toggleWindowFloat:");
    append->trigger();
    floating->trigger();
    for (QAction* item : {repeat, append, floating}) {
        emit menuOf(item)->aboutToShow();
    }
    EXPECT_EQ(repeat->text(), QStringLiteral("Repeat Sort Ascending"));
    EXPECT_TRUE(append->isChecked());
    EXPECT_FALSE(scrivloom::menuItem(menuBar, "setDefaultReplace:")->isChecked());
    EXPECT_TRUE(floating->isChecked());
    EXPECT_TRUE(defaults().boolForKey("FloatWindow"));
    defaults().removeObject("defaultAction");
}

// Opening a menu while its repeat cannot run greys the item out, and a grey
// item's key is dead as well: once the menu has closed and something ran,
// the repeat must run it again.
// An item that asks a question before it acts ends in "…"; its sheet's
// window is titled with the command's name alone, which fits a title bar,
// and the question itself stands in the sheet.
// One style: an item that asks before it acts ends in one "…", and the
// sheet it opens is titled with the command's short title, no dots.
TEST_F(MainMenuTest, AskingItemsEndInAnEllipsisAndTheirSheetsAreTitledShort) {
    load();
    window->show();
    QMenuBar menuBar;
    scrivloom::buildMainMenu(menuBar, *delegate);
    for (const scrivloom::MenuGroup group : scrivloom::menuGroups()) {
        for (const scrivloom::Action& action : scrivloom::actionTable()) {
            if (action.menu == group) {
                EXPECT_FALSE(
                    scrivloom::menuItem(menuBar, action.selector)->text().contains(QStringLiteral("...")))
                    << action.selector;
            }
        }
    }
    // Those that ask only at times (a browser's port the first time) or
    // open a dialog of their own ask all the same.
    const char* const askingOnly[] = {"CleanURL:",
                                      "ChromeGetCurrentURL:",
                                      "ChromeGetAllURLs:",
                                      "ChromeGetCurrentMarkdownURL:",
                                      "ChromeGetAllMarkdownURLs:",
                                      "BraveGetCurrentURL:",
                                      "BraveGetAllURLs:",
                                      "BraveGetCurrentMarkdownURL:",
                                      "BraveGetAllMarkdownURLs:",
                                      "DecryptAES:",
                                      "AppendLinesWith:",
                                      "RemoveLinesContaining:"};
    for (const char* selector : askingOnly) {
        const QAction* item = scrivloom::menuItem(menuBar, selector);
        ASSERT_NE(item, nullptr) << selector;
        EXPECT_TRUE(item->text().endsWith(QChar(0x2026))) << item->text().toStdString();
    }
    const char* const actingAtOnce[] = {"SortAscending:", "MarkdownPreview:", "Lowercase:"};
    for (const char* selector : actingAtOnce) {
        const QAction* item = scrivloom::menuItem(menuBar, selector);
        ASSERT_NE(item, nullptr) << selector;
        EXPECT_FALSE(item->text().endsWith(QChar(0x2026))) << item->text().toStdString();
    }
    struct Case {
        const char* selector;
        const char* question;
        const char* sheetTitle;
    };
    const Case cases[] = {
        {"TrimCharactersPerLine:", "Enter characters to trim:", "Trim Characters Per Line"},
        {"KeepLinesContaining:", "Enter search text:", "Keep Lines Containing"},
        {"RemoveLinesContaining:", "Enter search text:", "Remove Lines Containing"},
        {"WordWrap:", "Wrap at how many characters?", "Word Wrap"},
        {"CharacterWrap:", "Wrap at how many characters?", "Character Wrap"},
        {"WordWrapRespectingCodeComments:", "Wrap at how many characters?",
         "Word Wrap and Respect Code Comments"},
        {"AddLineNumbersCustom:", "Enter a separator string:", "Add Line Numbers Custom"},
        {"EncryptAES:", "Enter encryption password:", "Encrypt"},
        {"AddLeadingZeros:", "How many zeroes?", "Add Leading Zeros"},
        {"PrependLinesWith:", "Enter text to prepend:", "Prepend Lines With"},
        {"AppendLinesWith:", "Enter text to append:", "Append Lines With"},
        {"RunShellCommand:", "Enter shell command. (Will receive text to stdin.)", "Run Shell Command"},
    };
    editor.setText(QStringLiteral("text"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selector);
        QAction* item = scrivloom::menuItem(menuBar, c.selector);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->text().endsWith(QChar(0x2026))) << item->text().toStdString();
        item->trigger();
        platform::Dispatch::drainMain();
        const auto sheets = editor.hostWindow()->findChildren<scrivloom::InputSheet*>();
        ASSERT_EQ(sheets.size(), 1);
        scrivloom::InputSheet* sheet = sheets.front();
        EXPECT_EQ(sheet->windowTitle(), QString::fromUtf8(c.sheetTitle));
        QStringList labels;
        for (const QLabel* label : sheet->findChildren<QLabel*>()) {
            labels.append(label->text());
        }
        EXPECT_EQ(labels, QStringList{QString::fromLatin1(c.question)});
        sheet->pressCancel();
        platform::MainLoop::runUntil([this] { return !delegate->runner().isRunPending(); });
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(MainMenuTest, ARepeatRunsAgainAfterItsMenuWasOpenedWhileItCouldNot) {
    support::TempDir folder;
    support::writeFile(folder / "shout.js", "function pre(t) { return t.toUpperCase(); }");
    const scrivloom::ScriptManager::JSScript shout{folder / "shout.js"};
    struct Case {
        const char* selector;
        // Opened while a run was under way, rather than before anything ran.
        bool openedDuringARun;
    };
    const Case cases[] = {
        {"repeatLastCommand:", false}, {"repeatLastCommand:", true}, {"repeatLastScript:", false}};
    load();
    window->show();
    editor.setText(QStringLiteral("text"));
    const auto waitForRuns = [this] {
        ASSERT_TRUE(
            platform::MainLoop::runUntil([this] { return !delegate->runner().isRunPending(); }, 30.0));
        platform::Dispatch::drainMain();
    };
    for (const Case& c : cases) {
        QMenuBar menuBar;
        scrivloom::buildMainMenu(menuBar, *delegate);
        auto command = std::make_shared<shelltest::ScriptedCommand>();
        command->output = QStringLiteral("done");
        command->completesAtOnce = !c.openedDuringARun;
        if (c.openedDuringARun) {
            delegate->runner().runCommand(command, scrivloom::CompletionKind::SuccessOnly);
        }
        auto* menu = menuOf(scrivloom::menuItem(menuBar, c.selector));
        ASSERT_NE(menu, nullptr);
        // The Scripts menu makes its items anew as it opens.
        const auto repeat = [&] {
            for (QAction* item : menu->actions()) {
                if (item->objectName() == QLatin1String(c.selector)) {
                    return item;
                }
            }
            return static_cast<QAction*>(nullptr);
        };
        emit menu->aboutToShow();
        ASSERT_NE(repeat(), nullptr);
        EXPECT_FALSE(repeat()->isEnabled()) << c.selector << ": greyed out while open";
        emit menu->aboutToHide();

        if (c.openedDuringARun) {
            command->completesAtOnce = true;
            command->finish(QStringLiteral("done"), true);
        } else if (std::string_view(c.selector) == "repeatLastScript:") {
            delegate->scripts().runScript(shout);
            waitForRuns();
        } else {
            delegate->runner().runCommand(command, scrivloom::CompletionKind::SuccessOnly);
        }
        const std::size_t runs = scrivloom::commandHistory().size();
        repeat()->trigger();
        waitForRuns();
        EXPECT_EQ(scrivloom::commandHistory().size(), runs + 1)
            << c.selector << (c.openedDuringARun ? " opened during a run" : " opened before any run");
    }
}

// The history list is a popup, which takes the keyboard from the main window
// and with it the keys of the window's menu items.
TEST_F(MainMenuTest, TheQuitKeyQuitsWhileTheHistoryListIsOpen) {
    scrivloom::installWindowViews([this] { return delegate->currentTextEditorViewController(); });
    load();
    scrivloom::buildMainMenu(*window->menuBar(), *delegate);
    ASSERT_NE(quitOnControlQ(*window->menuBar()), nullptr);
    window->show();
    int exits = 0;
    delegate->termination().setExitApplication([&exits] { ++exits; });
    delegate->frontWindow().setEditorLookup([]() -> scrivloom::NotePane* { return nullptr; });
    QToolButton button(window.get());
    window->showHistory(&button);
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr);

    QTest::keyClick(popup, Qt::Key_Q, Qt::ControlModifier);
    // The item hands the quit over through the event loop.
    QCoreApplication::sendPostedEvents();

    EXPECT_EQ(exits, 1);
}

// A sheet blocks its window, and with it the keys of the window's menu bar;
// the quit key still quits from it, ending the sheet as a cancel would and
// saving the note first.
TEST_F(MainMenuTest, TheQuitKeyQuitsFromASheetOnTheWindow) {
    // The sheets open on the editor's window, so the menu bar goes there.
    auto* menuBar = new QMenuBar(editor.hostWindow());
    editor.hostWindow()->layout()->setMenuBar(menuBar);
    scrivloom::buildMainMenu(*menuBar, *delegate);
    ASSERT_NE(quitOnControlQ(*menuBar), nullptr);
    delegate->frontWindow().setEditorLookup([this]() -> scrivloom::NotePane* { return &editor; });
    int exits = 0;
    delegate->termination().setExitApplication([&exits] { ++exits; });
    // The message boxes themselves, not their record.
    const auto recordedAlerts = platform::AlertPresenter::setCurrent(nullptr);
    struct Case {
        const char* name;
        const char* selector;
        QString note;
        // The sheet the command leaves open, and the widget in it that has
        // the keyboard.
        std::function<std::pair<QWidget*, QWidget*>()> sheet;
    };
    const Case cases[] = {
        {"the prompt of a command", "PrependLinesWith:", QStringLiteral("a\nb"),
         [this]() -> std::pair<QWidget*, QWidget*> {
             auto* sheet = editor.hostWindow()->findChild<scrivloom::InputSheet*>();
             return {sheet, sheet != nullptr ? sheet->findChild<QLineEdit*>() : nullptr};
         }},
        {"the alert of a failed run", "JSONFormat:", QStringLiteral("not JSON"),
         [this]() -> std::pair<QWidget*, QWidget*> {
             auto* box = editor.hostWindow()->findChild<QMessageBox*>();
             return {box, box};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exits = 0;
        editor.saves.clear();
        editor.setText(c.note);
        editor.dirty = true;
        editor.hostWindow()->show();
        ASSERT_TRUE(delegate->perform(c.selector));
        platform::MainLoop::runUntil([this, &c] { return c.sheet().first != nullptr; });
        const auto [shown, keyboard] = c.sheet();
        ASSERT_NE(keyboard, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(shown));
        // An ended sheet may be gone already.
        const QPointer<QWidget> sheet(shown);

        QTest::keyClick(keyboard, Qt::Key_Q, Qt::ControlModifier);
        // The item hands the quit over through the event loop.
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(sheet == nullptr || !sheet->isVisible()) << "the quit ends the sheet";
        EXPECT_FALSE(delegate->runner().isRunPending());
        EXPECT_EQ(editor.saves, std::vector<QString>{c.note});
        editor.finishSaves();
        platform::Dispatch::drainMain();
        EXPECT_EQ(exits, 1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    platform::AlertPresenter::setCurrent(recordedAlerts);
}

// Escape closes a menu but would leave its title lit in the menu bar, which
// then takes the next key: a letter typed after it must reach the note, and
// the editing items must see the note's field when a menu opens again.
TEST_F(MainMenuTest, AMenuClosedWithEscapeGivesTheKeyboardBackToTheNote) {
    load();
    scrivloom::buildMainMenu(*window->menuBar(), *delegate);
    QPlainTextEdit* note = showWithTheKeyboardOnTheNote();
    ASSERT_NE(note, nullptr);
    QGuiApplication::clipboard()->setText(QStringLiteral("clip"));
    // Where a person's key goes: to the open menu, else the focused widget.
    const auto type = [](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(static_cast<QWidget*>(nullptr), key, modifiers);
    };
    const auto openEdit = [&] {
        type(Qt::Key_E, Qt::AltModifier);
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    };

    type(Qt::Key_A);
    for (const char* letter : {"b", "c"}) {
        QMenu* edit = openEdit();
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->title(), QStringLiteral("&Edit"));
        for (const char* selector : {"undo:", "paste:", "selectAll:"}) {
            EXPECT_TRUE(scrivloom::menuItem(*window->menuBar(), selector)->isEnabled())
                << selector << " before typing " << letter;
        }
        type(Qt::Key_Escape);
        QCoreApplication::processEvents();
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget(), note);
        type(static_cast<Qt::Key>(Qt::Key_A + (letter[0] - 'a')));
    }
    EXPECT_EQ(note->toPlainText(), QStringLiteral("abc"));
}

// Under load the window manager may take the keyboard from the window for a
// moment as the menu closes: the window is not the active one when the bar
// would hand the keyboard back, and the bar, left as the window's focus,
// would take the letters typed once the window is active again.
TEST_F(MainMenuTest, AMenuClosedWithEscapeWhileItsWindowIsNotActiveGivesTheKeyboardBackToTheNote) {
    load();
    scrivloom::buildMainMenu(*window->menuBar(), *delegate);
    QWidget elsewhere;
    elsewhere.show();
    QPlainTextEdit* note = showWithTheKeyboardOnTheNote();
    ASSERT_NE(note, nullptr);

    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_A);
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_E, Qt::AltModifier);
    auto* edit = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(edit, nullptr);
    QTest::keyClick(edit, Qt::Key_Escape);
    QApplication::setActiveWindow(&elsewhere);
    QCoreApplication::processEvents();
    QApplication::setActiveWindow(window.get());
    QCoreApplication::processEvents();

    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), note);
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_B);
    EXPECT_EQ(note->toPlainText(), QStringLiteral("ab"));
}

// The info panel's button does its work and leaves the keyboard with the
// note: a person who clicked it types on into the note, as after a click on
// a toolbar button.
TEST_F(WindowTest, AClickOnTheInfoPanelsButtonLeavesTheKeyboardWithTheNote) {
    support::RecordingWorkspace workspace;
    platform::Workspace::setShared(&workspace);
    auto* panel = new scrivloom::NoteInfoViewController;
    window->windowDidLoad(new QPlainTextEdit, &editor, panel);
    QPlainTextEdit* note = showWithTheKeyboardOnTheNote();
    ASSERT_NE(note, nullptr);
    const auto buttons = panel->findChildren<QPushButton*>();
    ASSERT_FALSE(buttons.isEmpty());
    for (QPushButton* button : buttons) {
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(QApplication::focusWidget(), note) << button->text().toStdString();
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_A);
    }
    EXPECT_EQ(note->toPlainText(), QString(buttons.size(), u'a'));
    EXPECT_EQ(workspace.opened.size(), std::size_t(buttons.size())) << "a click did nothing";
    platform::Workspace::setShared(nullptr);
}

// The info panel beside the note, loaded into the window and showing figures
// and the caret's place, as a person sees it.
class InfoPanelTest : public WindowTest {
protected:
    // The keyboard on the note; null when the window could not be made active.
    QPlainTextEdit* showThePanelBesideTheNote() {
        panel = new scrivloom::NoteInfoViewController;
        window->windowDidLoad(new QPlainTextEdit, &editor, panel);
        QPlainTextEdit* note = showWithTheKeyboardOnTheNote();
        scrivloom::TextStatistics figures;
        figures.characters = 12345;
        figures.nonWhitespaceCharacters = 10234;
        figures.words = 2345;
        figures.sentences = 123;
        figures.lines = 45;
        figures.averageReadingTime = 600;
        figures.readingAloudTime = 1200;
        panel->showStatistics(figures);
        panel->statusTextField->setText(QStringLiteral("Line: 12:34"));
        QCoreApplication::processEvents();
        return note;
    }

    // The texts a person can select: the caret's place and the seven
    // figures. The caret's place, selectable only once the pointer has come
    // over it, comes first: after a menu the offscreen platform tells no
    // widget that the pointer came.
    std::vector<QLabel*> selectableTexts() const {
        return {panel->statusTextField,  panel->charactersTextField, panel->nonWhiteSpaceharactersTextField,
                panel->wordsTextField,   panel->sentencesTextField,  panel->linesTextField,
                panel->averageTextField, panel->aloudTextField};
    }

    // The middle of the text `label` shows, where a person points at it.
    static QPoint onTheText(const QLabel& label) {
        return QApplication::style()
            ->itemTextRect(label.fontMetrics(), label.contentsRect(), static_cast<int>(label.alignment()),
                           true, label.text())
            .center();
    }

    static void typeA() { QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_A); }

    scrivloom::NoteInfoViewController* panel = nullptr;
};

// A click on a text of the panel (a caption, a figure, the caret's place)
// leaves the keyboard with the note: the keys typed next go into it.
TEST_F(InfoPanelTest, AClickOnAnyTextOfThePanelLeavesTheKeyboardWithTheNote) {
    QPlainTextEdit* note = showThePanelBesideTheNote();
    ASSERT_NE(note, nullptr);
    int clicked = 0;
    for (QLabel* label : panel->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty()) {
            continue;
        }
        SCOPED_TRACE(label->text().toStdString());
        const QPoint point = onTheText(*label);
        QTest::mouseMove(label, point);
        QTest::mouseClick(label, Qt::LeftButton, {}, point);
        EXPECT_EQ(QApplication::focusWidget(), note);
        typeA();
        ++clicked;
    }
    EXPECT_GE(clicked, int(selectableTexts().size()));
    EXPECT_EQ(note->toPlainText(), QString(clicked, u'a'));
}

// A figure or the caret's place is still selected with the mouse and copied
// with its menu's Copy, and the keys typed after it still go into the note.
TEST_F(InfoPanelTest, ATextSelectedInThePanelIsCopiedAndTheKeyboardStaysWithTheNote) {
    QPlainTextEdit* note = showThePanelBesideTheNote();
    ASSERT_NE(note, nullptr);
    QClipboard& clipboard = *QGuiApplication::clipboard();
    for (QLabel* label : selectableTexts()) {
        SCOPED_TRACE(label->text().toStdString());
        clipboard.setText(QStringLiteral("before"));
        const QPoint point = onTheText(*label);
        // From the note onto the text, as a person's pointer comes to it.
        QTest::mouseMove(note, QPoint(5, 5));
        QTest::mouseMove(label, point);
        QTest::mouseDClick(label, Qt::LeftButton, {}, point);
        const QString selected = label->selectedText();
        EXPECT_FALSE(selected.isEmpty());
        EXPECT_TRUE(label->text().contains(selected));
        EXPECT_EQ(QApplication::focusWidget(), note) << "after selecting";

        // What the window sends at the right button's press.
        QContextMenuEvent menuAsked(QContextMenuEvent::Mouse, point, label->mapToGlobal(point));
        QApplication::sendEvent(label, &menuAsked);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr) << "no menu on the text";
        QAction* copy = nullptr;
        for (QAction* item : menu->actions()) {
            if (item->text().startsWith(QStringLiteral("&Copy"))) {
                copy = item;
            }
        }
        ASSERT_NE(copy, nullptr);
        EXPECT_TRUE(copy->isEnabled());
        copy->trigger();
        menu->close();
        // The window manager gives the window back its activation once the
        // menu has gone; the offscreen platform has it asked for.
        label->window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(label->window()));
        EXPECT_EQ(clipboard.text(), selected);
        EXPECT_EQ(QApplication::focusWidget(), note) << "after copying";
        typeA();
    }
    EXPECT_EQ(note->toPlainText(), QString(qsizetype(selectableTexts().size()), u'a'));
}

TEST_F(MainMenuTest, EveryMenuOfTheBarHasAKeyboardLetterOfItsOwn) {
    load();
    QMenuBar menuBar;
    scrivloom::buildMainMenu(menuBar, *delegate);
    QStringList titles;
    std::map<QKeySequence, QString> letters;
    for (const QAction* menu : menuBar.actions()) {
        const QString title = menu->text().remove(u'&');
        titles.append(title);
        const QKeySequence letter = QKeySequence::mnemonic(menu->text());
        EXPECT_FALSE(letter.isEmpty()) << title.toStdString() << " has no letter";
        if (letter.isEmpty()) {
            continue;
        }
        const auto [other, added] = letters.emplace(letter, title);
        EXPECT_TRUE(added) << title.toStdString() << " shares " << letter.toString().toStdString() << " with "
                           << other->second.toStdString();
    }
    EXPECT_EQ(titles,
              (QStringList{"File", "Edit", "View", "Lines", "Case", "Whitespace", "Characters", "Extract",
                           "Numbers", "Wrap", "Encode", "Web", "AI", "Scripts", "Window", "Help"}));
}

// Alt with a letter names a menu; with a letter no menu has, it is no
// character to type either.
TEST_F(MainMenuTest, AltWithALetterOpensItsMenuAndNeverTypesIntoTheNote) {
    auto* note = new scrivloom::NoteTextView;
    window->windowDidLoad(note, &editor, new QLabel(QStringLiteral("info")));
    scrivloom::buildMainMenu(*window->menuBar(), *delegate);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    note->setFocus();
    const auto type = [](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(static_cast<QWidget*>(nullptr), key, modifiers);
    };
    type(Qt::Key_A);
    type(Qt::Key_L, Qt::AltModifier);
    auto* lines = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->title().remove(u'&'), QStringLiteral("Lines"));
    type(Qt::Key_Escape);
    QCoreApplication::processEvents();
    for (const Qt::Key key : {Qt::Key_G, Qt::Key_J, Qt::Key_Q, Qt::Key_Z, Qt::Key_1}) {
        type(key, Qt::AltModifier);
        if (QWidget* opened = QApplication::activePopupWidget()) {
            ADD_FAILURE() << "Alt+" << QKeySequence(key).toString().toStdString() << " opened a menu";
            opened->hide();
        }
    }
    type(Qt::Key_B);
    EXPECT_EQ(note->toPlainText(), QStringLiteral("ab"));
}

TEST_F(MainMenuTest, ControlCommaOpensSettings) {
    load();
    scrivloom::buildMainMenu(*window->menuBar(), *delegate);
    EXPECT_EQ(scrivloom::menuItemWithKey(Qt::CTRL | Qt::Key_Comma), QStringLiteral("Settings…"));
}

TEST_F(MainMenuTest, CancelRearrangingCanBeChosenOnlyWhileRearranging) {
    auto rearranging = std::make_unique<ListRearranging>();
    WindowController::viewFactories().makeReorderTextViewController = [&rearranging] {
        return std::move(rearranging);
    };
    load();
    window->show();
    editor.setText(QStringLiteral("a\nb"));
    QMenuBar menuBar;
    scrivloom::buildMainMenu(menuBar, *delegate);
    QAction* cancel = scrivloom::menuItem(menuBar, "cancelReorder:");
    ASSERT_NE(cancel, nullptr);
    auto* menu = menuOf(cancel);
    ASSERT_NE(menu, nullptr);
    struct Step {
        // The item chosen before the menu opens, if any.
        const char* chosen;
        bool cancelEnabled;
    };
    const Step steps[] = {{nullptr, false}, {"rearrangeText:", true}, {"cancelReorder:", false}};
    for (const Step& step : steps) {
        if (step.chosen != nullptr) {
            scrivloom::menuItem(menuBar, step.chosen)->trigger();
        }
        emit menu->aboutToShow();
        EXPECT_EQ(cancel->isEnabled(), step.cancelEnabled) << (step.chosen ? step.chosen : "at start");
        emit menu->aboutToHide();
    }
}

TEST_F(MainMenuTest, EveryCommandOfTheTableHasOneMenuItem) {
    load();
    QMenuBar menuBar;
    scrivloom::buildMainMenu(menuBar, *delegate);
    for (const auto& action : scrivloom::actionTable()) {
        EXPECT_EQ(itemCount(menuBar, action.selector), 1) << action.selector;
    }
}

}  // namespace
