/*
 * Tests that start the whole application and check how its telemetry client starts: with or
 * without a stored app secret, with good or bad address settings, with a damaged log store, with a
 * keychain read that waits, and with a private keyring locked or open. Each test prepares the
 * secret, settings or keychain, runs the application through shelltest::runApplication with a
 * callback that runs once the window is up, and then inspects the client, its files or the
 * captured log lines. runAndFlush is the shared path: wait for the client, send one
 * custom-properties log, then flush and count on the group's logs queue. Tests without a secret
 * only read files and logs, because asking the client anything would create it.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <QApplication>
#include <QScreen>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "Application/Editor/NoteTextView.h"
#include "Application/Editor/TextFileURL.h"
#include "Application/Shell/AppDelegateHooks.h"
#include "Application/Shell/MainWindow.h"
#include "Application/Shell/TelemetryStart.h"
#include "Platform/AppKit/Bundle.h"
#include "Platform/AppKit/SoundPlayer.h"
#include "Platform/Foundation/DeviceInfo.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Keychain.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/UserDefaults.h"
#include "ZedEzedid/Internals/Channel/ZEDEChannelGroupDefault.h"
#include "ZedEzedid/Internals/Channel/ZEDEChannelUnitDefault.h"
#include "ZedEzedid/Internals/Channel/ZEDEDevOzederiroChannelDelegate.h"
#include "ZedEzedid/Internals/DelegateForwarder/ZEDEAppDelegateForwarder.h"
#include "ZedEzedid/Internals/Ingestion/ZEDEIngestionProtocol.h"
#include "ZedEzedid/Internals/Storage/ZEDEStorage.h"
#include "ZedEzedid/Model/ZEDECustomProperties.h"
#include "tests/Application/Shell/RunningApplication.h"
#include "tests/Application/Shell/TelemetryLaunchFixture.h"
#include "tests/Application/Shell/WaitingKeychain.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/PrivateKeyring.h"

namespace {

// The stored names, which users' settings files already hold.
constexpr const char* kTelemetryIngestionURLSetting = "telemetryIngestionURL";
// Both keys are written into the standard settings before a run; the bad-endpoint test searches
// standard error for the ingestion key's quoted form as a literal, so that text must match what
// the application prints.
constexpr const char* kTelemetryDevOzederiroURLSetting = "telemetryDevOzederiroURL";

namespace fs = std::filesystem;
using zedezedid::ZEDEZedEzedid;

// The telemetry client's folder; asking the client for it would make it.
fs::path telemetryFolder() {
    // Logs.sqlite inside this folder is the store whose permissions and readability the tests
    // check.
    return fs::path(platform::FileManager::applicationSupportDirectory()) / "org.scrivloom.ZedEzedid";
}

// Keeps the permission bits of the mode, masked by 07777, so an owner-only file gives 0600; a path
// that stat cannot read gives 0, which no expected value equals.
unsigned permissions(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// Reads the standard settings file as raw text, so a key's presence is checked as a substring
// whatever its value; a missing file gives an empty string, in which every search fails.
std::string settingsFileText() {
    std::ifstream file(platform::UserDefaults::standard().file());
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// Whether SQLite reads the file as a log store.
bool isLogStore(const fs::path& path) {
    // Opening read-only keeps a non-database file from being changed; open can succeed on a file
    // of garbage bytes, so the query on the logs table decides, and sqlite3_close also runs when
    // open failed, to release any handle it left.
    sqlite3* db = nullptr;
    bool readable = false;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        readable = sqlite3_exec(db, "SELECT COUNT(*) FROM logs", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    sqlite3_close(db);
    return readable;
}

// Whether the start said why telemetry is off.
bool saidWhyTelemetryIsOff(const support::CapturedLog& log) {
    // Matches the category prefix and "Telemetry is off", so either reason (no secret or a locked
    // keyring) counts; tests poll it to learn that the start has decided against telemetry.
    return !log.lines().filter(QStringLiteral("scrivloom.telemetry: Telemetry is off")).isEmpty();
}

// What runAndFlush gathers; if the client has no channel group these defaults stay, with
// hasEndpoint true, so a test expecting no endpoint then fails instead of passing silently.
struct TelemetryState {
    bool configured = false;
    bool hasEndpoint = true;
    std::uint64_t storedRows = 0;
    std::size_t batchesSent = 0;
};

// The analytics start-service log, its first start-session log and the
// custom-properties log the test sends.
constexpr std::uint64_t kLaunchLogs = 3;

class TelemetryLaunch : public shelltest::TelemetryLaunchFixture {
protected:
    // Runs the application, sends one log through the client and asks the
    // client's unit to flush, then reads what the client did.
    static TelemetryState runAndFlush() {
        // The callback returns early when the client has no channel group, leaving the state at
        // its defaults; the application's exit status must be 0 either way.
        TelemetryState state;
        EXPECT_EQ(shelltest::runApplication([&](scrivloom::AppDelegate&, scrivloom::MainWindow&) {
                      state.configured = waitForTelemetry();
                      const auto group = ZEDEZedEzedid::sharedInstance()->channelGroup();
                      if (!group) {
                          return;
                      }
                      EXPECT_TRUE(waitForSession());
                      auto properties = std::make_shared<zedezedid::ZEDECustomProperties>();
                      properties->setString("value", "key");
                      ZEDEZedEzedid::setCustomProperties(properties);
                      // The unit is flushed and both counts are read inside one synchronous task
                      // on the group's logs queue, so the counts come after the flush and no other
                      // log work on that queue runs in between.
                      const auto unit = std::dynamic_pointer_cast<zedezedid::ZEDEChannelUnitDefault>(
                          ZEDEZedEzedid::sharedInstance()->channelUnit());
                      group->logsDispatchQueue()->sync([&] {
                          unit->flushQueue();
                          state.storedRows = group->storage()->countLogs();
                          state.batchesSent = unit->pendingBatchIds().size();
                      });
                      state.hasEndpoint = group->ingestion()->hasEndpoint();
                  }),
                  0);
        return state;
    }
};

// With a secret but no address: all three launch logs are stored, none is read into a batch, the
// client's install id key lands in the settings file, and its store and folder are open only to
// the owner.
TEST_F(TelemetryLaunch, WithASecretTheClientStoresLogsPrivatelyAndSendsNothingWithoutAnAddress) {
    storeSecret();
    const TelemetryState state = runAndFlush();

    EXPECT_TRUE(state.configured);
    EXPECT_FALSE(state.hasEndpoint);
    EXPECT_EQ(state.storedRows, kLaunchLogs);
    EXPECT_EQ(state.batchesSent, 0u) << "no batch is read for sending";
    EXPECT_NE(settingsFileText().find("ZSZedEzedidInstallId"), std::string::npos);
    const fs::path store = telemetryFolder() / "Logs.sqlite";
    ASSERT_TRUE(fs::exists(store));
    EXPECT_EQ(permissions(store), 0600u);
    EXPECT_EQ(permissions(telemetryFolder()), 0700u);
}

// The same run checks that the device description's screen size matches the primary screen's width
// and height, joined by "x".
TEST_F(TelemetryLaunch, TheAddressSettingsBecomeTheClientsEndpoints) {
    storeSecret();
    auto& defaults = platform::UserDefaults::standard();
    defaults.setString("http://127.0.0.1:9/ingest", kTelemetryIngestionURLSetting);
    defaults.setString("http://127.0.0.1:9/one", kTelemetryDevOzederiroURLSetting);
    std::optional<std::string> logUrl;
    std::string devOzederiroUrl;
    std::string screenSize;
    std::string reportedScreenSize;

    shelltest::runApplication([&](scrivloom::AppDelegate&, scrivloom::MainWindow&) {
        ASSERT_TRUE(waitForTelemetry());
        const auto client = ZEDEZedEzedid::sharedInstance();
        logUrl = client->channelGroup()->logUrl();
        devOzederiroUrl = client->devOzederiroChannelDelegate()->baseUrl();
        const QSize size = QGuiApplication::primaryScreen()->size();
        screenSize = std::to_string(size.width()) + "x" + std::to_string(size.height());
        reportedScreenSize = platform::DeviceInfo::system()->screenSize();
    });

    EXPECT_EQ(logUrl, "http://127.0.0.1:9/ingest");
    EXPECT_EQ(devOzederiroUrl, "http://127.0.0.1:9/one");
    EXPECT_EQ(reportedScreenSize, screenSize) << "the device description carries the screen's size";
}

// The variable is set before the run so Qt starts scaled. Geometry is in device-independent
// pixels; multiplying by the ratio and halving again must give the reported size, e.g. geometry
// 960x540 becomes 1920x1080 pixels and the expectation is "960x540".
TEST_F(TelemetryLaunch, TheScreenSizeIsInDeviceIndependentPixelsOnAScaledScreen) {
    ::setenv("QT_SCALE_FACTOR", "2", 1);
    storeSecret();
    double ratio = 0;
    QSize pixels;
    std::string reportedScreenSize;

    shelltest::runApplication([&](scrivloom::AppDelegate&, scrivloom::MainWindow&) {
        ASSERT_TRUE(waitForTelemetry());
        const QScreen* screen = QGuiApplication::primaryScreen();
        ratio = screen->devicePixelRatio();
        pixels = screen->geometry().size() * ratio;
        reportedScreenSize = platform::DeviceInfo::system()->screenSize();
    });
    ::unsetenv("QT_SCALE_FACTOR");

    ASSERT_EQ(ratio, 2.0);
    EXPECT_EQ(reportedScreenSize,
              std::to_string(pixels.width() / 2) + "x" + std::to_string(pixels.height() / 2));
}

// The forwarder is told to swizzle the will-terminate hook before the start, and a watcher
// counting its calls is added; the hook must be heard exactly once, and the text typed during the
// run must still be in the note file after quit.
TEST_F(TelemetryLaunch, AServiceWatchingTheQuitCallbackHearsItAndTheNoteIsStillSaved) {
    const auto forwarder = zedezedid::ZEDEAppDelegateForwarder::sharedInstance();
    forwarder->addDelegateSelectorToSwizzle(scrivloom::AppDelegateHooks::kWillTerminate);
    int heard = 0;
    const auto watcher = std::make_shared<zedezedid::ZEDEDelegateHooks>("Watcher");
    watcher->set(scrivloom::AppDelegateHooks::kWillTerminate,
                 [&heard](const zedezedid::ZEDEDelegateArguments&) {
                     ++heard;
                     return std::any();
                 });
    forwarder->addDelegate(watcher);

    shelltest::runApplication([](scrivloom::AppDelegate&, scrivloom::MainWindow& window) {
        window.textEditorViewController().textView()->note().replaceWhole(QStringLiteral("kept at quit"));
    });

    EXPECT_EQ(heard, 1);
    std::ifstream note(scrivloom::Constants::textFileURL().toLocalFile().toStdString());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(note), {}), "kept at quit");
}

TEST_F(TelemetryLaunch, WithoutASecretNothingStartsAndNoTelemetryFileIsMade) {
    // The capture is held in an optional so it can be ended by reset right after its lines are
    // copied, before the checks run.
    std::optional<support::CapturedLog> log(std::in_place, QStringLiteral("scrivloom.telemetry.info=true"));
    // Asking the client anything would make it: only the files tell.
    const int status = shelltest::runApplication([&log](scrivloom::AppDelegate&, scrivloom::MainWindow&) {
        platform::MainLoop::runUntil([&log] { return saidWhyTelemetryIsOff(*log); });
    });
    const QStringList said = log->lines();
    log.reset();

    EXPECT_EQ(status, 0);
    // No telemetry folder and no setting starting with ZSZedEzedid: the client was never created.
    EXPECT_FALSE(fs::exists(telemetryFolder()));
    EXPECT_EQ(settingsFileText().find("ZSZedEzedid"), std::string::npos);
    EXPECT_TRUE(
        said.contains(QStringLiteral("scrivloom.telemetry: Telemetry is off: no app secret is stored.")))
        << said.join(u'\n').toStdString();
}

// A URL setting telemetry cannot use: reported once, and logs stay stored.
struct BadEndpoint {
    // The value is a function, so each row builds its PlistValue fresh when the test runs; PrintTo
    // makes test output name the row.
    const char* name;
    platform::PlistValue (*value)();
    friend void PrintTo(const BadEndpoint& endpoint, std::ostream* out) { *out << endpoint.name; }
};

class TelemetryBadEndpoint : public TelemetryLaunch, public ::testing::WithParamInterface<BadEndpoint> {};

// The bad value is stored under the ingestion key; the client still starts, without an endpoint,
// keeps all three launch logs, and the quoted key name appears exactly once in standard error,
// since its first and last positions must coincide.
TEST_P(TelemetryBadEndpoint, IsReportedOnceAndLogsAreOnlyStored) {
    storeSecret();
    platform::UserDefaults::standard().setValue(GetParam().value(), kTelemetryIngestionURLSetting);

    testing::internal::CaptureStderr();
    const TelemetryState state = runAndFlush();
    const std::string said = testing::internal::GetCapturedStderr();

    EXPECT_TRUE(state.configured);
    EXPECT_FALSE(state.hasEndpoint);
    EXPECT_EQ(state.storedRows, kLaunchLogs);
    const auto first = said.find("\"telemetryIngestionURL\"");
    EXPECT_NE(first, std::string::npos) << said;
    EXPECT_EQ(first, said.rfind("\"telemetryIngestionURL\"")) << "said once: " << said;
}

// Four rows: a number, an empty list, a plain http address and text that is no URL; each row's
// name becomes its test's suffix.
INSTANTIATE_TEST_SUITE_P(
    Settings, TelemetryBadEndpoint,
    ::testing::Values(BadEndpoint{"Number", [] { return platform::PlistValue(std::int64_t{443}); }},
                      BadEndpoint{"List", [] { return platform::PlistValue(platform::PlistArray{}); }},
                      BadEndpoint{"PlainHttp", [] { return platform::PlistValue("http://example.org"); }},
                      BadEndpoint{"NoUrl", [] { return platform::PlistValue("logs please"); }}),
    [](const auto& info) { return std::string(info.param.name); });

// 4096 bytes of 'x' are put where the store belongs and shown unreadable first, so the checks
// after the run prove the client made a new store holding the three launch logs.
TEST_F(TelemetryLaunch, ACorruptLogStoreIsMadeAnewAndTheApplicationStarts) {
    storeSecret();
    fs::create_directories(telemetryFolder());
    const fs::path store = telemetryFolder() / "Logs.sqlite";
    std::ofstream(store) << std::string(4096, 'x');
    ASSERT_FALSE(isLogStore(store));

    const TelemetryState state = runAndFlush();

    EXPECT_TRUE(state.configured);
    EXPECT_EQ(state.storedRows, kLaunchLogs);
    EXPECT_TRUE(isLogStore(store));
}

// The keychain is read while the window shows: a read that waits (as for the
// keyring's unlock prompt) holds neither the window nor the start, and
// telemetry starts once it answers.
TEST_F(TelemetryLaunch, TheWindowShowsWhileTheSecretIsReadAndTelemetryStartsOnceItIsThere) {
    // A WaitingKeychain backed by Keychain.plist replaces the standard one; the client must not be
    // configured before it answers, must start after, and the keychain must not have been read on
    // the main thread.
    storeSecret();
    const auto keychain = std::make_shared<shelltest::WaitingKeychain>(
        fs::path(platform::FileManager::configDirectory()) / "Keychain.plist");
    platform::Keychain::setStandard(keychain);
    bool startedBeforeTheAnswer = true;
    bool startedAfterIt = false;

    shelltest::runApplication([&](scrivloom::AppDelegate&, scrivloom::MainWindow&) {
        startedBeforeTheAnswer = ZEDEZedEzedid::isConfigured();
        keychain->answer();
        startedAfterIt = waitForTelemetry();
    });
    // Setting null afterwards lets later tests get the keychain that standard() gives by default.
    platform::Keychain::setStandard(nullptr);

    EXPECT_FALSE(keychain->wasReadOnTheMainThread());
    EXPECT_FALSE(startedBeforeTheAnswer);
    EXPECT_TRUE(startedAfterIt);
}

// The desktop's keyring (a private one) at start, with or without the secret,
// locked or not.
struct KeyringAtStart {
    // One start per row: whether the secret is stored, whether the keyring is locked, whether
    // telemetry is expected to start, and the log line expected, with null checking for none.
    const char* name;
    bool secretStored;
    bool locked;
    bool started;
    const char* said;
    friend void PrintTo(const KeyringAtStart& keyring, std::ostream* out) { *out << keyring.name; }
};

class TelemetryKeyringAtStart : public TelemetryLaunch,
                                public ::testing::WithParamInterface<KeyringAtStart> {};

// A locked keyring is never asked to unlock at start: its prompt would come up
// before the window and take the keys meant for the note. Telemetry stays
// off for that run and says why.
TEST_P(TelemetryKeyringAtStart, IsNeverAskedToUnlockAndTelemetryStartsOnlyFromAnOpenOne) {
    const KeyringAtStart& keyring = GetParam();
    support::PrivateKeyring& privateKeyring = support::privateKeyring();
    ASSERT_FALSE(privateKeyring.address().empty()) << "no private bus could be started";
    // Clearing the standard keychain makes standard() return the keyring-backed one, asserted to
    // be encrypted; removeAll empties the application's entries so the secret exists only when the
    // row stores it.
    platform::Keychain::setStandard(nullptr);
    const auto keychain = platform::Keychain::standard();
    ASSERT_TRUE(keychain->storage().encrypted) << "the keyring's Secret Service is used";
    ASSERT_EQ(keychain->removeAll(platform::FileManager::applicationIdentifier()),
              platform::KeychainStatus::Success);
    if (keyring.secretStored) {
        storeSecret();
    }
    // The LockedKeyring keeps the keyring locked for as long as the optional holds it, that is,
    // through the whole run.
    std::optional<support::LockedKeyring> locked;
    if (keyring.locked) {
        locked.emplace();
        ASSERT_TRUE(locked->isLocked());
    }
    // The prompt count is taken after locking, so only prompts asked during the start can change
    // it.
    const int promptsBefore = privateKeyring.promptsAsked();
    std::optional<support::CapturedLog> log(std::in_place, QStringLiteral("scrivloom.telemetry.info=true"));
    bool started = false;

    shelltest::runApplication([&](scrivloom::AppDelegate&, scrivloom::MainWindow&) {
        // Waits until the client is configured or the start has logged why telemetry is off,
        // whichever comes first.
        platform::MainLoop::runUntil(
            [&] { return ZEDEZedEzedid::isConfigured() || saidWhyTelemetryIsOff(*log); });
        started = ZEDEZedEzedid::isConfigured();
    });
    const QStringList said = log->lines();
    log.reset();

    EXPECT_EQ(privateKeyring.promptsAsked(), promptsBefore) << "no unlock prompt";
    EXPECT_EQ(started, keyring.started);
    if (keyring.said != nullptr) {
        EXPECT_TRUE(said.contains(QString::fromUtf8(keyring.said))) << said.join(u'\n').toStdString();
    }
}

// Only an open keyring holding the secret starts telemetry; both locked rows log the same reason
// whether or not the secret is stored.
INSTANTIATE_TEST_SUITE_P(
    Keyrings, TelemetryKeyringAtStart,
    ::testing::Values(
        KeyringAtStart{"LockedWithTheSecret", true, true, false,
                       "scrivloom.telemetry: Telemetry is off for this run: the keyring is locked."},
        KeyringAtStart{"LockedWithoutASecret", false, true, false,
                       "scrivloom.telemetry: Telemetry is off for this run: the keyring is locked."},
        KeyringAtStart{"OpenWithoutASecret", false, false, false,
                       "scrivloom.telemetry: Telemetry is off: no app secret is stored."},
        KeyringAtStart{"OpenWithTheSecret", true, false, true, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
