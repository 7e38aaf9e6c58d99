/*
 * Tests the hot-key layer in two parts. The first part covers how a shortcut is stored: its text
 * round trip, which combinations count as usable, and how the setting sits in the user defaults.
 * The second part runs the X11 binder against a real private X server and sends key presses
 * through xdotool. The X11HotKeys fixture skips its tests when xdotool or the server is missing.
 * Its press helper runs xdotool on the private display. Its waitFor helper pumps the Qt event
 * loop, because the tests rely on bound actions running only while events are processed.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <cstdlib>

#include "Platform/AppKit/HotKeyBinder.h"
#include "Platform/Foundation/UserDefaults.h"
#include "tests/support/PrivateXServer.h"

namespace {

using platform::HotKeyBinder;
using platform::X11HotKeyBinder;
namespace StoredShortcut = platform::StoredShortcut;

// fromText gives nullopt for empty text, for a sequence of two combinations and for unparsable
// text, so only one single combination ever becomes a hot key.
TEST(StoredShortcut, OneKeyCombinationRoundTripsAndAnythingElseIsNoHotKey) {
    const QKeyCombination combination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_K);
    EXPECT_EQ(StoredShortcut::toText(combination), "Ctrl+Alt+K");
    EXPECT_EQ(StoredShortcut::fromText("Ctrl+Alt+K"), combination);
    EXPECT_EQ(StoredShortcut::fromText("Meta+Shift+F5"),
              QKeyCombination(Qt::MetaModifier | Qt::ShiftModifier, Qt::Key_F5));
    for (const char* text : {"", "Ctrl+K, Ctrl+L", "not a key"}) {
        EXPECT_EQ(StoredShortcut::fromText(text), std::nullopt) << text;
    }
}

TEST(StoredShortcut, OnlyCombinationsThatLeaveTypingAloneAreUsable) {
    struct Case {
        Qt::KeyboardModifiers modifiers;
        Qt::Key key;
        bool usable;
    };
    // Rejected cases are a plain or Shift-only letter, Return with no modifier, and a modifier key
    // used as the key itself. A function key with no modifier is accepted.
    const Case cases[] = {
        {Qt::ControlModifier, Qt::Key_K, true},
        {Qt::AltModifier, Qt::Key_Space, true},
        {Qt::MetaModifier | Qt::ShiftModifier, Qt::Key_V, true},
        {Qt::NoModifier, Qt::Key_F9, true},
        {Qt::NoModifier, Qt::Key_K, false},
        {Qt::ShiftModifier, Qt::Key_K, false},
        {Qt::NoModifier, Qt::Key_Return, false},
        {Qt::ControlModifier, Qt::Key_Control, false},
    };
    for (const Case& c : cases) {
        const QKeyCombination combination(c.modifiers, c.key);
        // The text form of each combination names the failing case in the message.
        EXPECT_EQ(StoredShortcut::isUsable(combination), c.usable) << StoredShortcut::toText(combination);
    }
}

// Writes to the standard defaults under a key of the test's own, and the last step removes it
// again.
TEST(StoredShortcut, TheSettingHoldsTextAndANumberIsNoHotKey) {
    auto& defaults = platform::UserDefaults::standard();
    const std::string key = "testHotKey";
    StoredShortcut::write(QKeyCombination(Qt::ControlModifier, Qt::Key_J), key);
    EXPECT_EQ(defaults.stringForKey(key), "Ctrl+J");
    EXPECT_EQ(StoredShortcut::read(key), QKeyCombination(Qt::ControlModifier, Qt::Key_J));

    // An integer stored under the key must not be taken as a key code, because read accepts only
    // text.
    defaults.setInteger(5, key);
    EXPECT_EQ(StoredShortcut::read(key), std::nullopt) << "not the key 5";

    StoredShortcut::write(std::nullopt, key);
    // Writing nullopt removes the entry entirely instead of storing empty text.
    EXPECT_FALSE(defaults.objectForKey(key).has_value());
}

TEST(X11HotKeyBinder, WithoutAnXDisplayItSaysSoAndBindsNothing) {
    // The binder is built for a display name on which the test expects no server to answer.
    X11HotKeyBinder binder(std::string(":65530"));
    EXPECT_FALSE(binder.isAvailable());
    EXPECT_FALSE(binder.unavailableReason().isEmpty());
    EXPECT_EQ(binder.bind(QKeyCombination(Qt::ControlModifier, Qt::Key_K), [] {}),
              HotKeyBinder::BindResult::Unavailable);
}

// A real X server of the test's own; key presses are sent by xdotool, as
// another program would.
class X11HotKeys : public ::testing::Test {
protected:
    // Skips rather than fails, because both the xdotool tool and the private X server are optional
    // on the test machine.
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
            GTEST_SKIP() << "xdotool is not installed";
        }
        if (server.display().empty()) {
            GTEST_SKIP() << "Xvfb is not installed or did not start";
        }
    }

    // Presses `keys` ("ctrl+alt+k") on the test's display.
    void press(const char* keys) {
        QProcess xdotool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), QString::fromStdString(server.display()));
        xdotool.setProcessEnvironment(environment);
        xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QString::fromLatin1(keys)});
        // Each xdotool run gets up to 30 seconds. A nonzero exit shows xdotool's stderr in the
        // failure.
        ASSERT_TRUE(xdotool.waitForFinished(30000));
        ASSERT_EQ(xdotool.exitCode(), 0) << xdotool.readAllStandardError().toStdString();
    }

    // Handles events until `fired` becomes true, or gives up after a long while.
    static bool waitFor(const int& fired, int count) {
        // Gives up after 30000 ms. Each round blocks for up to 50 ms waiting for events, so the
        // loop does not spin. fired is read through a reference, so increments made by the actions
        // are seen.
        const QDeadlineTimer deadline(30000);
        while (fired < count && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        // Returns false on timeout, so the ASSERT at the call site stops the test.
        return fired >= count;
    }

    support::PrivateXServer server;
};

TEST_F(X11HotKeys, APressOfABoundCombinationRunsItsActionAndNoOther) {
    X11HotKeyBinder binder(server.display());
    ASSERT_TRUE(binder.isAvailable()) << binder.unavailableReason().toStdString();
    int kPresses = 0;
    int lPresses = 0;
    ASSERT_EQ(binder.bind(QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_K),
                          [&kPresses] { ++kPresses; }),
              HotKeyBinder::BindResult::Bound);
    ASSERT_EQ(binder.bind(QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_L),
                          [&lPresses] { ++lPresses; }),
              HotKeyBinder::BindResult::Bound);

    // After the first K press, kPresses is 1 and the L action must not have run.
    press("ctrl+alt+k");
    ASSERT_TRUE(waitFor(kPresses, 1));
    EXPECT_EQ(lPresses, 0);

    press("ctrl+alt+l");
    press("ctrl+alt+k");
    // Waiting for the second K press also covers the L press sent before it, so lPresses should be
    // 1 by then.
    ASSERT_TRUE(waitFor(kPresses, 2));
    EXPECT_EQ(lPresses, 1);
}

TEST_F(X11HotKeys, BindingAgainReplacesTheActionAndFunctionKeysWork) {
    X11HotKeyBinder binder(server.display());
    int first = 0;
    int second = 0;
    const QKeyCombination combination(Qt::ShiftModifier, Qt::Key_F7);
    ASSERT_EQ(binder.bind(combination, [&first] { ++first; }), HotKeyBinder::BindResult::Bound);
    // A second bind of the same combination by the same binder returns Bound, not
    // TakenByAnotherProgram. The press then runs only the newer action.
    ASSERT_EQ(binder.bind(combination, [&second] { ++second; }), HotKeyBinder::BindResult::Bound);

    press("shift+F7");
    ASSERT_TRUE(waitFor(second, 1));
    EXPECT_EQ(first, 0);
}

TEST_F(X11HotKeys, ACombinationHeldByAnotherProgramIsReportedUntilThatProgramLetsGo) {
    // Two binders on one display behave as two programs: the one that binds first holds the grab
    // until it unbinds.
    X11HotKeyBinder ours(server.display());
    X11HotKeyBinder theirs(server.display());
    const QKeyCombination combination(Qt::ControlModifier | Qt::MetaModifier, Qt::Key_Space);
    ASSERT_EQ(theirs.bind(combination, [] {}), HotKeyBinder::BindResult::Bound);

    EXPECT_EQ(ours.bind(combination, [] {}), HotKeyBinder::BindResult::TakenByAnotherProgram);

    theirs.unbind(combination);
    EXPECT_EQ(ours.bind(combination, [] {}), HotKeyBinder::BindResult::Bound);
}

TEST_F(X11HotKeys, AKeyWithoutAnXSymbolOrWithoutAModifierCannotBeBound) {
    X11HotKeyBinder binder(server.display());
    // VolumeUp fails for lack of an X key symbol. Shift with a letter fails for lack of a real
    // modifier. Both give Invalid, not Unavailable.
    EXPECT_EQ(binder.bind(QKeyCombination(Qt::ControlModifier, Qt::Key_VolumeUp), [] {}),
              HotKeyBinder::BindResult::Invalid);
    EXPECT_EQ(binder.bind(QKeyCombination(Qt::ShiftModifier, Qt::Key_A), [] {}),
              HotKeyBinder::BindResult::Invalid);
}

}  // namespace
