/*
 * Checks the global hot keys from the stored settings to their actions. The delegate reads three
 * stored combinations, hands each to the shared HotKeyBinder and records each outcome in
 * outsideRequests().hotKeyBindings(). The bound actions show the main window, start a screen
 * capture or open the palette on the clipboard. SetUp installs a RecordingBinder as the shared
 * binder and stores three defaults, and TearDown removes those settings and puts the earlier
 * binder back. The later tests drive the settings window's recorders, which store a combination,
 * release the hot keys while they hold the focus and refuse keys that something else already uses.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QMenuBar>
#include <QToolButton>
#include <map>

#include "Application/Shell/CommandPickerWindowController.h"
#include "Application/Shell/GlobalHotKeys.h"
#include "Application/Shell/MainMenu.h"
#include "Application/Shell/PrefsWindowController.h"
#include "Platform/AppKit/Bundle.h"
#include "Platform/Foundation/Dispatch.h"
#include "tests/Application/Shell/ShellFixture.h"

namespace shelltest {
namespace {

// The stored names, which users' settings files already hold.
constexpr const char* kShowShortcutKey = "kShowShortcut";
constexpr const char* kTakeScreenshotKey = "kTakeScreenshot";
constexpr const char* kTransformClipboardKey = "kTransformClipboard";
// TearDown walks this list, so a stored setting left out of it would carry over into the next
// test.
constexpr const char* kHotKeySettings[] = {kShowShortcutKey, kTakeScreenshotKey, kTransformClipboardKey};

using platform::HotKeyBinder;
using scrivloom::HotKeyBindings;

// Keeps the bindings so the test can press them; one combination can be
// marked as held by another program.
class RecordingBinder : public HotKeyBinder {
public:
    // When this is false, bind refuses every combination and unavailableReason gives the text the
    // delegate writes to stderr.
    bool isAvailable() const override { return available; }
    QString unavailableReason() const override {
        return available ? QString() : QStringLiteral("no hot keys here");
    }
    // Availability is checked before the taken combination, so on a desktop without hot keys even
    // the taken one reports Unavailable and not TakenByAnotherProgram.
    BindResult bind(QKeyCombination shortcut, std::function<void()> action) override {
        if (!available) {
            return BindResult::Unavailable;
        }
        if (taken && *taken == shortcut) {
            return BindResult::TakenByAnotherProgram;
        }
        // Keyed by the combination's combined int, so binding the same combination again replaces
        // its action.
        bindings[shortcut.toCombined()] = std::move(action);
        return BindResult::Bound;
    }
    // Erasing a combination that was never bound removes nothing, because std::map::erase by key
    // just returns zero.
    void unbind(QKeyCombination shortcut) override { bindings.erase(shortcut.toCombined()); }

    // Runs the bound action at once. The false return lets a test tell a combination that was
    // never bound, or was released, apart from an action that ran and did nothing.
    bool press(QKeyCombination shortcut) {
        const auto found = bindings.find(shortcut.toCombined());
        if (found == bindings.end()) {
            return false;
        }
        found->second();
        return true;
    }

    bool available = true;
    // Empty means no combination counts as held by another program.
    std::optional<QKeyCombination> taken;
    // The number of entries is the number of hot keys the delegate holds at that moment.
    std::map<int, std::function<void()>> bindings;
};

// All three defaults use Ctrl+Alt, so none of them clashes with the menu keys that a later test
// checks.
const QKeyCombination kShow(Qt::ControlModifier | Qt::AltModifier, Qt::Key_S);
const QKeyCombination kCapture(Qt::ControlModifier | Qt::AltModifier, Qt::Key_C);
const QKeyCombination kClipboard(Qt::ControlModifier | Qt::AltModifier, Qt::Key_V);

class GlobalHotKeysTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        // setShared hands back the binder it replaces, and TearDown restores that one.
        previous = HotKeyBinder::setShared(binder);
        // Each test starts with all three settings stored, so a first bindShortcuts binds three
        // combinations.
        store(kShow, kCapture, kClipboard);
    }
    void TearDown() override {
        for (const char* key : kHotKeySettings) {
            platform::UserDefaults::standard().removeObject(key);
        }
        // The earlier binder goes back before the fixture's own TearDown runs.
        HotKeyBinder::setShared(previous);
        ShellFixture::TearDown();
    }
    // Writes all three settings at once. A nullopt, as the second test passes for the capture,
    // leaves that setting with no combination to bind.
    static void store(std::optional<QKeyCombination> show, std::optional<QKeyCombination> capture,
                      std::optional<QKeyCombination> clipboard) {
        platform::StoredShortcut::write(show, kShowShortcutKey);
        platform::StoredShortcut::write(capture, kTakeScreenshotKey);
        platform::StoredShortcut::write(clipboard, kTransformClipboardKey);
    }

    std::shared_ptr<RecordingBinder> binder = std::make_shared<RecordingBinder>();
    std::shared_ptr<HotKeyBinder> previous;
};

TEST_F(GlobalHotKeysTest, TheLaunchStepBindsTheThreeSettingsAndTheirActionsRun) {
    delegate->bindShortcuts();
    EXPECT_EQ(delegate->outsideRequests().hotKeyBindings(),
              (HotKeyBindings{{"kShowShortcut", HotKeyBinder::BindResult::Bound},
                              {"kTakeScreenshot", HotKeyBinder::BindResult::Bound},
                              {"kTransformClipboard", HotKeyBinder::BindResult::Bound}}));
    ASSERT_EQ(binder->bindings.size(), 3u);

    ASSERT_TRUE(binder->press(kShow));
    // kShow's action brings up the editor's host window.
    EXPECT_TRUE(editor.hostWindow()->isVisible()) << "the main window shows";

    ASSERT_TRUE(binder->press(kCapture));
    // With the permission not given, the capture shows one alert asking for screen recording
    // access instead of capturing.
    ASSERT_EQ(platform.alerts->shown.size(), 1u) << "the capture asked for access";
    EXPECT_EQ(platform.alerts->shown[0].alert.messageText,
              QStringLiteral("Screen Recording Permission Required"));
}

TEST_F(GlobalHotKeysTest, AChangedSettingReleasesItsOldCombinationAndAnEmptyOneBindsNothing) {
    delegate->bindShortcuts();
    const QKeyCombination newShow(Qt::MetaModifier, Qt::Key_F9);
    store(newShow, std::nullopt, kClipboard);

    // The second pass must release kShow's old combination before it binds the new one, and must
    // bind nothing for the emptied capture setting.
    delegate->bindShortcuts();

    EXPECT_FALSE(binder->press(kShow));
    EXPECT_FALSE(binder->press(kCapture));
    EXPECT_TRUE(binder->bindings.contains(newShow.toCombined()));
    EXPECT_TRUE(binder->bindings.contains(kClipboard.toCombined()));
    // An empty setting leaves no entry in the outcome map at all, not an entry with a failure
    // result.
    EXPECT_FALSE(delegate->outsideRequests().hotKeyBindings().contains("kTakeScreenshot"));
}

TEST_F(GlobalHotKeysTest, ACombinationHeldElsewhereIsReportedAndTheOthersStillWork) {
    // Only kCapture is refused, so one failed bind must not stop the other two from binding.
    binder->taken = kCapture;
    delegate->bindShortcuts();
    EXPECT_EQ(delegate->outsideRequests().hotKeyBindings().at("kTakeScreenshot"),
              HotKeyBinder::BindResult::TakenByAnotherProgram);
    EXPECT_EQ(delegate->outsideRequests().hotKeyBindings().at("kShowShortcut"),
              HotKeyBinder::BindResult::Bound);
    EXPECT_TRUE(binder->press(kShow));
}

TEST_F(GlobalHotKeysTest, WithoutHotKeysOnThisDesktopNothingIsBoundAndTheUserIsToldOnce) {
    binder->available = false;
    testing::internal::CaptureStderr();
    // Binding twice checks that the unavailable reason is written to stderr on the first pass
    // only.
    delegate->bindShortcuts();
    delegate->bindShortcuts();
    const std::string told = testing::internal::GetCapturedStderr();

    EXPECT_EQ(delegate->outsideRequests().hotKeyBindings().at("kShowShortcut"),
              HotKeyBinder::BindResult::Unavailable);
    EXPECT_TRUE(binder->bindings.empty());
    EXPECT_NE(told.find("no hot keys here"), std::string::npos);
    // When find and rfind land on the same offset, the text occurs exactly once.
    EXPECT_EQ(told.find("no hot keys here"), told.rfind("no hot keys here")) << "said once";
}

TEST_F(GlobalHotKeysTest, AnActionDoesNothingOnceTheDelegateIsGone) {
    delegate->bindShortcuts();
    // The bindings stay in the binder after the delegate is gone, so pressing still finds an
    // action, and that action must not touch the dead delegate.
    delegate.reset();
    EXPECT_TRUE(binder->press(kShow));
    EXPECT_TRUE(binder->press(kCapture));
    EXPECT_TRUE(platform.alerts->shown.empty());
}

// The whole road of a change in the settings window: the recorder stores the
// combination, the launch's observer rebinds, the window tells the outcome.
TEST_F(GlobalHotKeysTest, TheSettingsWindowSaysWhenANewCombinationIsHeldByAnotherProgram) {
    // The resource directory is set for the launch and cleared at the end of the test so later
    // tests start without it.
    platform::Bundle::setResourceDirectory(QStringLiteral(SCRIVLOOM_RESOURCES_DIR));
    delegate->applicationDidFinishLaunching();
    const QKeyCombination taken(Qt::ControlModifier | Qt::AltModifier, Qt::Key_T);
    binder->taken = taken;
    scrivloom::PrefsWindowController& prefs = delegate->windows().prefsWindowController();
    prefs.showWindow();

    prefs.showShortcutKeyView->setKeySequence(QKeySequence(taken));
    // editingFinished is emitted directly, as the recorder would when the user finishes typing a
    // combination.
    emit prefs.showShortcutKeyView->editingFinished();
    // The rebinding and the problem label arrive later through the main loop, so the test waits
    // here before checking.
    platform::MainLoop::runUntil([&prefs] { return !prefs.hotKeyProblem->isHidden(); });

    EXPECT_EQ(delegate->outsideRequests().hotKeyBindings().at("kShowShortcut"),
              HotKeyBinder::BindResult::TakenByAnotherProgram);
    EXPECT_TRUE(prefs.hotKeyProblem->text().contains(QStringLiteral("used by another program")));

    const QKeyCombination free(Qt::ControlModifier | Qt::AltModifier, Qt::Key_Y);
    prefs.showShortcutKeyView->setKeySequence(QKeySequence(free));
    emit prefs.showShortcutKeyView->editingFinished();
    // Waits until the free combination is actually bound, because only then is the outcome final.
    platform::MainLoop::runUntil([this, free] { return binder->bindings.contains(free.toCombined()); });
    EXPECT_TRUE(prefs.hotKeyProblem->isHidden());
    EXPECT_EQ(delegate->outsideRequests().hotKeyBindings().at("kShowShortcut"),
              HotKeyBinder::BindResult::Bound);
    platform::Bundle::setResourceDirectory(QString());
}

// A grabbed combination never reaches the recorder: the hot key it already
// holds could not be typed in again.
TEST_F(GlobalHotKeysTest, WhileARecorderHasTheFocusTheHotKeysAreReleased) {
    platform::Bundle::setResourceDirectory(QStringLiteral(SCRIVLOOM_RESOURCES_DIR));
    delegate->applicationDidFinishLaunching();
    scrivloom::PrefsWindowController& prefs = delegate->windows().prefsWindowController();
    prefs.showWindow();
    // The window is made active so that setFocus really moves the focus, which the assertion below
    // confirms.
    QApplication::setActiveWindow(&prefs);
    ASSERT_EQ(binder->bindings.size(), 3u);

    prefs.screenshotShortcutKeyView->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), prefs.screenshotShortcutKeyView);
    // Focus in a recorder releases all three hot keys, so the user can type a combination that is
    // already bound.
    EXPECT_TRUE(binder->bindings.empty());

    const QKeyCombination newCapture(Qt::MetaModifier, Qt::Key_F7);
    prefs.screenshotShortcutKeyView->setKeySequence(QKeySequence(newCapture));
    emit prefs.screenshotShortcutKeyView->editingFinished();
    platform::MainLoop::runUntil([this] {
        return delegate->outsideRequests().hotKeyBindings().contains("kTakeScreenshot") &&
               delegate->outsideRequests().hotKeyBindings().at("kTakeScreenshot") ==
                   HotKeyBinder::BindResult::Bound;
    });
    // A change stored while the recorder still has the focus is recorded as Bound, yet the binder
    // stays empty.
    EXPECT_TRUE(binder->bindings.empty()) << "still recording";

    prefs.showShortcutKeyView->setFocus();
    EXPECT_TRUE(binder->bindings.empty()) << "from one recorder to the next";
    // Focus leaving the recorders for a plain button rebinds all three, now with the new capture
    // combination.
    prefs.generalView->findChild<QToolButton*>(QStringLiteral("kShowShortcutClear"))->setFocus();
    EXPECT_EQ(binder->bindings.size(), 3u);
    EXPECT_TRUE(binder->press(kShow));
    EXPECT_TRUE(binder->press(newCapture));
    EXPECT_FALSE(binder->press(kCapture));
    platform::Bundle::setResourceDirectory(QString());
}

// A hot key grabbed from the whole desktop would take the key away from the
// menu item, and of two hot keys on one combination only one can work.
TEST_F(GlobalHotKeysTest, ARecorderRefusesTheKeysOfMenuItemsAndOfTheOtherHotKeys) {
    // Each case pairs a refused combination with the exact problem text. The last case is the
    // capture hot key's own combination.
    struct Case {
        QKeyCombination combination;
        const char* problem;
    };
    const Case cases[] = {
        {QKeyCombination(Qt::ControlModifier, Qt::Key_R),
         "Ctrl+R cannot be a hot key: the menu item \u201CRepeat\u201D has it."},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_K),
         "Ctrl+K cannot be a hot key: the menu item \u201CQuick Command\u2026\u201D has it."},
        {QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_C),
         "Ctrl+Shift+C cannot be a hot key: the menu item \u201CCopy All\u201D has it."},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_0),
         "Ctrl+0 cannot be a hot key: the menu item \u201CDefault Font Size\u201D has it."},
        {kCapture,
         "Ctrl+Alt+C cannot be a hot key: \u201CCapture text from the screen\u201D has it already."},
    };
    QMenuBar menuBar;
    // The menu bar is built so that the recorder can see which keys its menu items hold.
    scrivloom::buildMainMenu(menuBar, *delegate);
    scrivloom::PrefsWindowController& prefs = delegate->windows().prefsWindowController();
    prefs.showWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.problem);
        prefs.showShortcutKeyView->setKeySequence(QKeySequence(c.combination));
        emit prefs.showShortcutKeyView->editingFinished();
        // After a refusal the stored setting and the recorder both still show kShow, so nothing
        // half-changed is left behind.
        EXPECT_EQ(platform::StoredShortcut::read(kShowShortcutKey), kShow);
        EXPECT_EQ(prefs.showShortcutKeyView->keySequence(), QKeySequence(kShow));
        EXPECT_FALSE(prefs.hotKeyProblem->isHidden());
        EXPECT_EQ(prefs.hotKeyProblem->text(), QString::fromUtf8(c.problem));
    }

    // Entering the setting's own current combination again hides the problem label.
    prefs.showShortcutKeyView->setKeySequence(QKeySequence(kShow));
    emit prefs.showShortcutKeyView->editingFinished();
    EXPECT_TRUE(prefs.hotKeyProblem->isHidden()) << "its own combination again is no conflict";
}

TEST_F(GlobalHotKeysTest, TheClipboardKeyOpensThePaletteOnTheClipboardButNotWhileARunIsUnderWay) {
    delegate->bindShortcuts();
    platform.pasteboard->setString(QStringLiteral("hello"));
    auto pending = std::make_shared<ScriptedCommand>();
    pending->completesAtOnce = false;
    // With completesAtOnce false, the run stays under way until finish is called.
    delegate->runner().runCommand(pending, scrivloom::CompletionKind::AlwaysQuiet);

    ASSERT_TRUE(binder->press(kClipboard));
    // While that run is under way, the clipboard key starts no second clipboard request and opens
    // no palette.
    EXPECT_FALSE(delegate->outsideRequests().isProccessingClipboard())
        << "a second run would work on the same clipboard again";
    EXPECT_FALSE(delegate->palette().commandPickerWindowController().isVisible());

    // Once the run has finished, the same key press goes through.
    pending->finish(std::nullopt, true);
    ASSERT_TRUE(binder->press(kClipboard));
    EXPECT_TRUE(delegate->outsideRequests().isProccessingClipboard());
    EXPECT_TRUE(delegate->palette().commandPickerWindowController().isVisible());
}

}  // namespace
}  // namespace shelltest
