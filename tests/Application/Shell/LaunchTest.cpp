/*
 * Tests the shell's launch: registering the shipped defaults and reporting missing, damaged or
 * mistyped settings; the launch counter and the notice request sent on a first launch; the order
 * of the launch steps; shortcut rebinding after settings change; and the appearance setting. SetUp
 * removes the launch-related settings and points bundle resources at the build's resource folder,
 * so registerDefaultSettings reads the real Defaults.plist. Tests that watch a launch call
 * recordSteps first. It swaps the delegate's launch steps for lambdas that append a name to ran,
 * so the order can be compared as plain strings without doing the real work.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <optional>

#include "Application/Shell/AppIconButton.h"
#include "Application/Shell/DefaultSettings.h"
#include "Application/Shell/LaunchCount.h"
#include "Application/Shell/PrefsWindowController.h"
#include "Platform/AppKit/ApplicationControl.h"
#include "Platform/AppKit/Bundle.h"
#include "Platform/Foundation/Dispatch.h"
#include "tests/Application/Shell/ShellFixture.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/LocalHttpServer.h"

namespace {

using shelltest::ShellFixture;

// Every test reads and writes this one shared store, so a value left by one test is seen by the
// next unless SetUp or the test removes it.
platform::UserDefaults& defaults() {
    return platform::UserDefaults::standard();
}

class LaunchTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        // Without this, a leftover kLaunchCount would make the first countLaunch in the notice
        // test store 2 instead of 1, and a leftover color would change the appearance rows.
        for (const char* key : {"kLaunchCount", "firstLaunchNoticeURL", "offerThirdPartyServices",
                                "appIconIndex", "color", "kTakeScreenshot"}) {
            defaults().removeObject(key);
        }
        // registerDefaultSettings looks for Defaults.plist here; the missing-file test points this
        // at an empty folder instead.
        platform::Bundle::setResourceDirectory(QStringLiteral(SCRIVLOOM_RESOURCES_DIR));
    }
    void TearDown() override {
        // Cleared so a later fixture cannot read from this test's folder, which in the
        // missing-file test is a temporary directory already deleted.
        platform::Bundle::setResourceDirectory(QString());
        ShellFixture::TearDown();
    }

    // Installs every launch step so the test sees which ran, in order.
    void recordSteps() {
        // Taken by reference so the lambdas are stored in the delegate's own step table; they
        // capture this, so they must not run after the fixture is gone.
        auto& steps = delegate->launchSteps();
        steps.startTelemetry = [this] { ran.push_back("telemetry"); };
        steps.bindShortcuts = [this] { ran.push_back("shortcuts"); };
        // The icon step records its argument, so the launch test can check that the stored
        // appIconIndex (2 there) is passed through.
        steps.setIcon = [this](long long index) { ran.push_back("icon " + std::to_string(index)); };
        steps.registerServicesProvider = [this] { ran.push_back("services"); };
        steps.gatherThirdPartyServices = [this] { ran.push_back("third-party services"); };
    }

    // Step names in the order they ran; the launch test clears it between its launch and its
    // settings changes.
    std::vector<std::string> ran;
};

// Each key a shell reader uses must have a shipped default of the type that reader expects; the
// keys are grouped by that type.
TEST_F(LaunchTest, TheShippedDefaultsHoldEveryShellSettingWithItsType) {
    ASSERT_TRUE(scrivloom::registerDefaultSettings());
    const auto registered = defaults().dictionaryRepresentation();
    for (const char* key :
         {"disableSoundEffects", "showOnActivate", "hideOnDeactivate", "offerThirdPartyServices",
          "userSyncEnabled", "doesNotWrapLines", "showsLineNumbers", "showsInvisibleCharacters",
          "hideSideBar", "FloatWindow", "linkMode"}) {
        ASSERT_TRUE(registered.contains(key)) << key;
        EXPECT_TRUE(registered.at(key).is<bool>()) << key;
    }
    for (const char* key : {"defaultAction", "appIconIndex"}) {
        ASSERT_TRUE(registered.contains(key)) << key;
        EXPECT_TRUE(registered.at(key).is<std::int64_t>()) << key;
    }
    // Beyond the types, the shipped values are checked only here: defaultAction is 0, and both
    // URLs are empty.
    EXPECT_EQ(defaults().integerForKey("defaultAction"), 0);
    for (const char* key : {"color", "updateFeedURL", "firstLaunchNoticeURL"}) {
        ASSERT_TRUE(registered.contains(key)) << key;
        EXPECT_TRUE(registered.at(key).is<std::string>()) << key;
    }
    EXPECT_EQ(defaults().stringForKey("firstLaunchNoticeURL"), std::string());
    EXPECT_EQ(defaults().stringForKey("updateFeedURL"), std::string());
}

// Settings marks the icon in use; with nothing chosen yet that is the
// shipped default, so it must be one of the icons Settings offers.
TEST_F(LaunchTest, SettingsMarksTheShippedIconAsTheOneInUse) {
    ASSERT_TRUE(scrivloom::registerDefaultSettings());
    // Built with empty language sources; the buttons are read only after showWindow.
    scrivloom::PrefsWindowController prefs(scrivloom::LanguageSources{});
    prefs.showWindow();
    int marked = 0;
    for (const scrivloom::AppIconButton* button : prefs.iconButtons()) {
        if (button->selected) {
            ++marked;
            EXPECT_EQ(button->iconNumber(), defaults().integerForKey("appIconIndex"));
        }
    }
    // Counting every selected button, instead of stopping at the first, also catches a second
    // button that is wrongly marked.
    EXPECT_EQ(marked, 1);
}

TEST_F(LaunchTest, AMissingOrDamagedDefaultsFileIsReportedAndRegistersNothing) {
    QTemporaryDir folder;
    // The empty temporary folder has no Defaults.plist, so the first call takes the missing-file
    // path; the same folder then gets a plist whose root is an array, which parses but is not a
    // dictionary.
    platform::Bundle::setResourceDirectory(folder.path());
    // Each attempt gets its own stderr capture, so the second message is not matched against the
    // first call's output.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(scrivloom::registerDefaultSettings());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Defaults.plist is missing"), std::string::npos);

    QFile damaged(QDir(folder.path()).filePath(QStringLiteral("Defaults.plist")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("<plist><array><string>not a dictionary</string></array></plist>");
    damaged.close();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(scrivloom::registerDefaultSettings());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("could not be read"), std::string::npos);
}

TEST_F(LaunchTest, StoredSettingsOfAnotherKindThanTheirDefaultAreNamedAndKept) {
    // Text where a number belongs and a list where text belongs are reported; an integer stored
    // for the switch linkMode is accepted without a word.
    defaults().setString("banana", "defaultAction");
    defaults().setInteger(1, "linkMode");
    defaults().setValue(platform::PlistValue(platform::PlistArray{}), "color");

    testing::internal::CaptureStderr();
    ASSERT_TRUE(scrivloom::registerDefaultSettings());
    const std::string said = testing::internal::GetCapturedStderr();

    EXPECT_NE(said.find("\"defaultAction\" holds text where a number belongs"), std::string::npos) << said;
    EXPECT_NE(said.find("\"color\" holds a list where text belongs"), std::string::npos) << said;
    EXPECT_EQ(said.find("\"linkMode\""), std::string::npos) << "a number is read as a switch";
    // The mistyped value stays in the store, while CommandRunner::defaultAction reads Replace
    // rather than the text.
    EXPECT_EQ(defaults().stringForKey("defaultAction"), std::string("banana"));
    EXPECT_EQ(scrivloom::CommandRunner::defaultAction(), scrivloom::ResultAction::Replace);
    // SetUp does not clear defaultAction or linkMode, so they are removed here to keep the later
    // tests' defaults intact.
    for (const char* key : {"defaultAction", "linkMode", "color"}) {
        defaults().removeObject(key);
    }
}

TEST_F(LaunchTest, TheFirstLaunchSendsOneNoticeToTheConfiguredAddressOnly) {
    support::LocalHttpServer server;
    server.setHandler("/notices/saleNotify.php", support::LocalHttpServer::Reply{200, {}, "ok"});
    // The notice base is the local server's /notices/ path; the request expected below adds
    // saleNotify.php and a fixed query to it.
    defaults().setString(server.url("/notices/"), "firstLaunchNoticeURL");

    scrivloom::countLaunch();
    EXPECT_EQ(defaults().integerForKey("kLaunchCount"), 1);
    // The request goes out asynchronously, so the main loop runs until the server has seen exactly
    // one request; the assertion fails if none arrives.
    ASSERT_TRUE(platform::MainLoop::runUntil([&] { return server.requests().size() == 1; }));
    EXPECT_EQ(server.requests()[0].path, "/notices/saleNotify.php");
    EXPECT_EQ(server.requests()[0].query, "msg=ScrivloomFirstLaunchSparkle");

    scrivloom::countLaunch();
    EXPECT_EQ(defaults().integerForKey("kLaunchCount"), 2);
}

TEST_F(LaunchTest, ALaunchCountOfTheWrongTypeCountsAsTheFirstLaunch) {
    defaults().setString("many", "kLaunchCount");
    // A string in kLaunchCount reads as 0 launches, so countLaunch stores 1 instead of failing or
    // keeping the text.
    EXPECT_EQ(scrivloom::launchCount(), 0);
    scrivloom::countLaunch();
    EXPECT_EQ(defaults().integerForKey("kLaunchCount"), 1);
}

TEST_F(LaunchTest, TheLaunchRunsItsStepsInOrderAndRebindsHotKeysOnTheirSettingsOnly) {
    defaults().setInteger(2, "appIconIndex");
    defaults().setBool(true, "offerThirdPartyServices");
    recordSteps();

    testing::internal::CaptureStdout();
    // The log capture is held in an optional so it can be ended with reset right after its lines
    // are read.
    std::optional<support::CapturedLog> log(std::in_place, QStringLiteral("scrivloom.launch.info=true"));
    delegate->applicationDidFinishLaunching();
    // Registering for remote notifications finishes asynchronously; waiting for its result ensures
    // both log lines exist before they are read.
    platform::MainLoop::runUntil([this] { return delegate->remoteNotificationsRegistered().has_value(); });
    const QStringList logged = log->lines();
    log.reset();
    const std::string printed = testing::internal::GetCapturedStdout();

    const std::vector<std::string> expected = {"telemetry", "shortcuts", "icon 2", "services",
                                               "third-party services"};
    // The third-party step runs last, and it runs only because offerThirdPartyServices was set
    // true above.
    EXPECT_EQ(ran, expected);
    // The sign-up's outcome is a diagnostic, not a word for the person.
    EXPECT_EQ(printed, "");
    EXPECT_EQ(
        logged,
        (QStringList{QStringLiteral("scrivloom.launch: Notification authorization ok, registering for remote "
                                    "notifications"),
                     QStringLiteral("scrivloom.launch: register success")}));
    // The launch also counted itself, starting from the empty count that SetUp leaves.
    EXPECT_EQ(defaults().integerForKey("kLaunchCount"), 1);

    ran.clear();
    defaults().setString("dark", "color");
    // drainMain runs the main-thread work queued by the settings change; a change to color must
    // not rebind shortcuts.
    platform::Dispatch::drainMain();
    EXPECT_TRUE(ran.empty());
    defaults().setString("ctrl+alt+s", "kTakeScreenshot");
    platform::Dispatch::drainMain();
    // Storing the screenshot hot key rebinds once, and the shortcutsDidChange action rebinds again
    // directly, without a drain.
    EXPECT_EQ(ran, std::vector<std::string>{"shortcuts"});
    EXPECT_TRUE(delegate->perform("shortcutsDidChange"));
    EXPECT_EQ(ran, (std::vector<std::string>{"shortcuts", "shortcuts"}));
}

TEST_F(LaunchTest, ThirdPartyServicesAreGatheredOnlyWhenOffered) {
    recordSteps();
    defaults().setBool(false, "offerThirdPartyServices");
    delegate->applicationDidFinishLaunching();
    // Only this step is counted; the other steps are free to run.
    EXPECT_EQ(std::count(ran.begin(), ran.end(), "third-party services"), 0);
}

// Only the exact lower-case words switch the appearance; any other value,
// or none, leaves the one the application had, whichever it was.
TEST_F(LaunchTest, TheColorSettingSwitchesTheAppearanceOnlyForLightOrDark) {
    using platform::ApplicationControl::Appearance;
    // Each row gives the stored color, the appearance before the launch and the appearance
    // expected after it; "system" is tried from both starting appearances.
    const struct {
        const char* color;
        Appearance before;
        Appearance after;
    } rows[] = {
        {"light", Appearance::Dark, Appearance::Light}, {"dark", Appearance::Light, Appearance::Dark},
        {"Dark", Appearance::Light, Appearance::Light}, {"Light", Appearance::Dark, Appearance::Dark},
        {"system", Appearance::Dark, Appearance::Dark}, {"system", Appearance::Light, Appearance::Light},
        {nullptr, Appearance::Dark, Appearance::Dark},
    };
    recordSteps();
    for (const auto& row : rows) {
        const std::string name = row.color != nullptr ? row.color : "(unset)";
        if (row.color != nullptr) {
            defaults().setString(row.color, "color");
        } else {
            defaults().removeObject("color");
        }
        platform::ApplicationControl::setAppearance(row.before);
        // Checked before the launch so that a row cannot pass merely because setAppearance had no
        // effect.
        ASSERT_EQ(platform::ApplicationControl::currentAppearance(), row.before) << name;

        // The same delegate is launched once per row.
        delegate->applicationDidFinishLaunching();

        EXPECT_EQ(platform::ApplicationControl::currentAppearance(), row.after) << name;
    }
    // Returns the application to following the system, so the last row's appearance does not carry
    // into later tests.
    platform::ApplicationControl::followSystemAppearance();
}

}  // namespace
