/*
 * Drives the shared behaviour of services through a fake Analytics service. It covers the
 * service's naming, its enabled switch stored under a per-service key, the logs its channel unit
 * holds, and how the class-level switch behaves before start, while the whole SDK is disabled and
 * when called from another thread. The fake records each enabled state applied to it, which shows
 * whether a switch reached the service or stopped earlier. The fixture relaunches the SDK and
 * reads stored values and row counts.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "ZedEzedid/Internals/Channel/ZEDEChannelUnitDefault.h"
#include "ZedEzedid/Internals/Model/ZEDEStartServiceLog.h"
#include "ZedEzedid/ZEDEServiceAbstract.h"
#include "tests/ZedEzedid/ClientFixture.h"

namespace zedetest {
namespace {

using zedezedid::ZEDEZedEzedid;

// Logged by class-level calls made before the service has started.
constexpr const char kNotStarted[] =
    "Analytics service hasn't been started. You need to call [ZEDEZedEzedid start:YOUR_APP_SECRET "
    "withServices:LIST_OF_SERVICES] first.";
// Logged when the class switch is used while the whole SDK is disabled.
constexpr const char kSdkDisabled[] =
    "The SDK is disabled. Re-enable the whole SDK from ZedEzedid first before enabling Analytics service.";

class ZEDEServiceAbstractTest : public ClientFixture {
protected:
    static std::shared_ptr<FakeAnalytics> analytics() { return FakeAnalytics::sharedInstance(); }

    // Starts the client with a secret and Analytics as the only service.
    static void startAnalytics() { ZEDEZedEzedid::start("secret", {{FakeAnalytics::serviceClass()}}); }

    // Puts three logs of the service in the store.
    static void storeLogs() {
        for (int i = 0; i < 3; ++i) {
            auto log = std::make_shared<zedezedid::ZEDEStartServiceLog>();
            log->services = std::vector<std::string>{"S"};
            // Each log goes into the service's unit, so the store holds three rows under the
            // service's group id.
            analytics()->channelUnit()->enqueueItem(log, 1);
        }
    }
};

TEST_F(ZEDEServiceAbstractTest, NamesItsKeyAndClassAfterItsGroupAndName) {
    // The key is the service's group id followed by IsEnabled.
    EXPECT_EQ(analytics()->isEnabledKey(), "FakeAnalyticsIsEnabled");
    EXPECT_EQ(FakeAnalytics::className(), "ZEDEAnalytics");
    EXPECT_EQ(FakeAnalytics::serviceClass()->serviceName, "Analytics");
    EXPECT_EQ(analytics()->initializationPriority(), 500);
    EXPECT_TRUE(analytics()->isAppSecretRequired());
    EXPECT_FALSE(analytics()->isStarted());
    EXPECT_EQ(FakeAnalytics::sharedInstance(), analytics());
}

TEST_F(ZEDEServiceAbstractTest, AFreshInstallationIsEnabledAndDisablingDeletesTheUnitsLogs) {
    EXPECT_TRUE(analytics()->isEnabled());
    // No key is written before any change, and the enabled state defaults to true.
    EXPECT_FALSE(stored("FakeAnalyticsIsEnabled"));
    startAnalytics();
    storeLogs();
    EXPECT_EQ(storedRows("FakeAnalytics"), 3);

    analytics()->setEnabled(false);
    EXPECT_EQ(stored("FakeAnalyticsIsEnabled"), platform::PlistValue(false));
    EXPECT_FALSE(analytics()->isEnabled());
    EXPECT_FALSE(analytics()->isAvailable());
    // Disabling deletes the logs the unit had stored.
    EXPECT_EQ(storedRows("FakeAnalytics"), 0);
    // The start applied true and the switch applied false.
    EXPECT_EQ(analytics()->applied(), (std::vector<bool>{true, false}));
}

TEST_F(ZEDEServiceAbstractTest, SettingTheCurrentValueChangesNothing) {
    startAnalytics();
    analytics()->setEnabled(true);
    // Setting the value already in force writes nothing and applies nothing more.
    EXPECT_FALSE(stored("FakeAnalyticsIsEnabled"));
    EXPECT_EQ(analytics()->applied(), (std::vector<bool>{true}));
}

TEST_F(ZEDEServiceAbstractTest, ClassOperationsBeforeStartLogAndChangeNothing) {
    struct Case {
        const char* name;
        bool configure;
    };
    for (const auto& row : {Case{"before configuration", false}, Case{"configured, not started", true}}) {
        SCOPED_TRACE(row.name);
        relaunch();
        log.clear();
        if (row.configure) {
            ZEDEZedEzedid::configureWithAppSecret("secret");
        }
        FakeAnalytics::setServiceEnabled(false);
        EXPECT_FALSE(FakeAnalytics::isServiceEnabled());
        // Both the setter and the getter log the not-started message, one line each.
        EXPECT_EQ(log.containing(kNotStarted).size(), 2u);
        EXPECT_FALSE(stored("FakeAnalyticsIsEnabled"));
        // Neither a stored value nor an applied state results from these calls.
        EXPECT_TRUE(analytics()->applied().empty());
    }
}

TEST_F(ZEDEServiceAbstractTest, ClassSwitchWorksOnceStarted) {
    startAnalytics();
    EXPECT_TRUE(FakeAnalytics::isServiceEnabled());
    FakeAnalytics::setServiceEnabled(false);
    EXPECT_FALSE(FakeAnalytics::isServiceEnabled());
    EXPECT_EQ(stored("FakeAnalyticsIsEnabled"), platform::PlistValue(false));
    EXPECT_TRUE(log.containing("hasn't been started").empty());
}

TEST_F(ZEDEServiceAbstractTest, TheDisabledClientRefusesTheClassSwitchButSwitchesServicesItself) {
    startAnalytics();
    // Disabling the client also disables its started service and stores that, without logging the
    // disabled-SDK message.
    ZEDEZedEzedid::setEnabled(false);
    // The client switched its service off itself.
    EXPECT_EQ(stored("FakeAnalyticsIsEnabled"), platform::PlistValue(false));
    EXPECT_TRUE(log.containing(kSdkDisabled).empty());

    for (const bool request : {true, false}) {
        log.clear();
        // Either request is refused with one line, and the stored value stays false.
        FakeAnalytics::setServiceEnabled(request);
        EXPECT_EQ(log.containing(kSdkDisabled).size(), 1u) << request;
        EXPECT_EQ(stored("FakeAnalyticsIsEnabled"), platform::PlistValue(false));
    }

    ZEDEZedEzedid::setEnabled(true);
    // Re-enabling the client turns the service back on and stores true.
    EXPECT_EQ(stored("FakeAnalyticsIsEnabled"), platform::PlistValue(true));
    EXPECT_TRUE(FakeAnalytics::isServiceEnabled());
}

TEST_F(ZEDEServiceAbstractTest, TheClientAndTheClassSwitchFromTwoThreadsWithoutBlockingEachOther) {
    startAnalytics();
    // The client takes its lock, then the service's; the class switch must
    // never hold the service's lock while it waits for the client's.
    std::thread client([] {
        // Fifty alternating switches run from each side. A lock-order deadlock would make join
        // hang.
        for (int i = 0; i < 50; ++i) {
            ZEDEZedEzedid::setEnabled(i % 2 == 1);
        }
    });
    std::thread service([] {
        for (int i = 0; i < 50; ++i) {
            FakeAnalytics::setServiceEnabled(i % 2 == 1);
            FakeAnalytics::isServiceEnabled();
        }
    });
    client.join();
    service.join();

    // Leaves a known state: the client is enabled, and the service is enabled along with it.
    ZEDEZedEzedid::setEnabled(true);
    EXPECT_TRUE(ZEDEZedEzedid::isEnabled());
    EXPECT_TRUE(FakeAnalytics::isServiceEnabled());
}

TEST_F(ZEDEServiceAbstractTest, AServiceWithoutAUnitStartsAndSwitchesWithoutOne) {
    // Set before start, so the service starts without creating a channel unit.
    analytics()->withUnit = false;
    startAnalytics();
    EXPECT_TRUE(analytics()->isStarted());
    EXPECT_EQ(analytics()->channelUnit(), nullptr);
    analytics()->setEnabled(false);
    // The states are still applied when there is no unit.
    EXPECT_EQ(analytics()->applied(), (std::vector<bool>{true, false}));
    EXPECT_EQ(client()->channelGroup()->channelUnitForGroupId("FakeAnalytics"), nullptr);
}

TEST_F(ZEDEServiceAbstractTest, StartKeepsWhatTheClientHandsOver) {
    // The start string carries the app secret and the default target token, and the service keeps
    // both.
    ZEDEZedEzedid::start("appsecret=secret;target=token-key", {{FakeAnalytics::serviceClass()}});
    EXPECT_TRUE(analytics()->isStarted());
    EXPECT_TRUE(analytics()->isStartedFromApplication());
    EXPECT_EQ(analytics()->appSecret(), "secret");
    EXPECT_EQ(analytics()->defaultTransmissionTargetToken(), "token-key");
    EXPECT_EQ(analytics()->channelGroup(),
              std::static_pointer_cast<zedezedid::ZEDEChannelGroupProtocol>(client()->channelGroup()));
    EXPECT_EQ(analytics()->channelUnit(), client()->channelGroup()->channelUnitForGroupId("FakeAnalytics"));
}

TEST_F(ZEDEServiceAbstractTest, AServiceDisabledInAnEarlierLaunchStartsWithoutApplyingItsState) {
    startAnalytics();
    analytics()->setEnabled(false);
    relaunch();

    startAnalytics();
    EXPECT_TRUE(analytics()->isStarted());
    // The disabled state comes from the store, and because it is not applied at start, the applied
    // list stays empty.
    EXPECT_FALSE(analytics()->isEnabled());
    EXPECT_TRUE(analytics()->applied().empty());
    const auto unit =
        std::dynamic_pointer_cast<zedezedid::ZEDEChannelUnitDefault>(analytics()->channelUnit());
    bool unitEnabled = false;
    // The unit's state is read on the group's log queue, where it lives. The unit stays enabled
    // even though the service is disabled.
    client()->channelGroup()->logsDispatchQueue()->sync([&] { unitEnabled = unit->isEnabled(); });
    EXPECT_TRUE(unitEnabled);
}

TEST_F(ZEDEServiceAbstractTest, TheApplicationTakesOverAServiceALibraryStarted) {
    ZEDEZedEzedid::startFromLibraryWithServices({{FakeOpenService::serviceClass()}});
    const auto open = FakeOpenService::sharedInstance();
    EXPECT_TRUE(open->isStarted());
    EXPECT_FALSE(open->isStartedFromApplication());

    // When the application starts a service that a library already started, the service is marked
    // as application-started, gets the secret and token, and has its state applied a second time.
    ZEDEZedEzedid::start("appsecret=later;target=t-1", {{FakeOpenService::serviceClass()}});
    EXPECT_TRUE(open->isStartedFromApplication());
    EXPECT_EQ(open->appSecret(), "later");
    EXPECT_EQ(open->defaultTransmissionTargetToken(), "t-1");
    EXPECT_EQ(open->applied(), (std::vector<bool>{true, true}));
}

}  // namespace
}  // namespace zedetest
