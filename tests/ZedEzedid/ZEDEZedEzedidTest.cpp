/*
 * Exercises the client's public entry points against fake services and a throwaway store. It
 * covers parsing of the start string, the order services start in and the single start-service log
 * that names them, and refusals for missing secrets, bad services, environment settings and
 * repeated calls. It also covers the storage limit, the enabled switch across launches, the
 * install id, user ids, custom properties, the log URL and the Dev Ozederiro channels. Most tests
 * are tables that relaunch per row, so each row begins with an unconfigured client while stored
 * values persist. Results are read from the client, the stored values and rows, and counted log
 * lines.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "ZedEzedid/Internals/Channel/ZEDEChannelUnitProtocol.h"
#include "ZedEzedid/Internals/Channel/ZEDEDevOzederiroChannelDelegate.h"
#include "ZedEzedid/Internals/DelegateForwarder/ZEDEAppDelegateForwarder.h"
#include "ZedEzedid/Internals/Ingestion/ZEDEDevOzederiroIngestion.h"
#include "ZedEzedid/Internals/Ingestion/ZEDEIngestionProtocol.h"
#include "ZedEzedid/Internals/Model/ZEDECustomPropertiesLog.h"
#include "ZedEzedid/Internals/Model/ZEDEStartServiceLog.h"
#include "ZedEzedid/Internals/Util/ZEDEUuid.h"
#include "ZedEzedid/Model/ZEDECustomProperties.h"
#include "ZedEzedid/ZEDEZedEzedid.h"
#include "tests/ZedEzedid/ClientFixture.h"

namespace zedetest {
namespace {

using ::testing::ElementsAre;
using zedezedid::ZEDEServiceList;
using zedezedid::ZEDEZedEzedid;

// Sets an environment variable for the life of the object.
class ScopedEnvironment {
public:
    // A value sets the variable, overwriting any earlier one, and no value removes it.
    ScopedEnvironment(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    // Removes the variable rather than restoring an earlier value.
    ~ScopedEnvironment() { unsetenv(name_); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    // Keeps the caller's pointer, so the name must outlive the object, as the literals used here
    // do.
    const char* name_;
};

class ZEDEZedEzedidTest : public ClientFixture {
protected:
    // Analytics is listed first, yet Crashes starts first, so the list order does not decide the
    // start order.
    static ZEDEServiceList both() { return {{FakeAnalytics::serviceClass(), FakeCrashes::serviceClass()}}; }

    // The service lists of the start-service logs of this launch, in the
    // order they were stored.
    static std::vector<std::vector<std::string>> startServiceLogs() {
        std::vector<std::vector<std::string>> lists;
        const auto group = client()->channelGroup();
        // The store is read synchronously on the group's log queue, so the lists are complete when
        // sync returns.
        group->logsDispatchQueue()->sync([&] {
            // At most 100 logs of the core group are read. Logs that are not start-service logs
            // are skipped, and one without a service list counts as empty.
            group->storage()->loadLogsWithGroupId(
                ZEDEZedEzedid::kGroupId, 100, {}, [&](const zedezedid::ZEDELogs& logs, const auto&) {
                    for (const auto& log : logs) {
                        if (const auto start =
                                std::dynamic_pointer_cast<zedezedid::ZEDEStartServiceLog>(log)) {
                            lists.push_back(start->services.value_or(std::vector<std::string>{}));
                        }
                    }
                });
        });
        return lists;
    }

    std::size_t lines(const std::string& text) const { return log.containing(text).size(); }
};

TEST_F(ZEDEZedEzedidTest, SplitsTheStartString) {
    struct Case {
        std::optional<std::string> start;
        std::optional<std::string> secret;
        std::optional<std::string> token;
    };
    // No string or an empty one still configures the client, without a secret. A bare string is
    // the secret, and key=value pairs may come in any order. The linux value replaces appsecret,
    // and a key for another platform gives no secret.
    const Case rows[] = {
        {std::nullopt, std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"bare-secret", "bare-secret", std::nullopt},
        {"appsecret=S1;target=T1-key", "S1", "T1-key"},
        {"target=T2-key;appsecret=S2", "S2", "T2-key"},
        {"appsecret=S3;linux=L3", "L3", std::nullopt},
        {"linux=L4;target=T4", "L4", "T4"},
        {"macos=M5;target=T5", std::nullopt, "T5"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.start.value_or("(nil)"));
        relaunch();
        // Each row relaunches first, so this start is the first configuration of its launch.
        ZEDEZedEzedid::start(row.start, std::nullopt);
        EXPECT_TRUE(ZEDEZedEzedid::isConfigured());
        EXPECT_EQ(client()->appSecret(), row.secret);
        EXPECT_EQ(client()->defaultTransmissionTargetToken(), row.token);
        // The channel group gets the same secret as the client.
        EXPECT_EQ(client()->channelGroup()->appSecret(), row.secret);
    }
}

TEST_F(ZEDEZedEzedidTest, ServicesStartHighestPriorityFirstAndAreNamedInOneStartServiceLog) {
    ZEDEZedEzedid::start("secret", both());
    // The log line names Crashes before Analytics, the order in which they start.
    EXPECT_EQ(lines("Start services ZEDECrashes, ZEDEAnalytics from an application"), 1u);
    const auto services = client()->services();
    ASSERT_EQ(services.size(), 2u);
    EXPECT_EQ(services[0], FakeCrashes::sharedInstance());
    EXPECT_EQ(services[1], FakeAnalytics::sharedInstance());
    // One start-service log names both services, in start order.
    EXPECT_THAT(startServiceLogs(), ElementsAre(ElementsAre("Crashes", "Analytics")));
    EXPECT_EQ(lines("Zed Ezedid SDK configured successfully."), 1u);
}

TEST_F(ZEDEZedEzedidTest, AStartWithoutSecretRefusesServicesThatNeedOne) {
    ZEDEZedEzedid::start(std::nullopt, {{FakeAnalytics::serviceClass(), FakeOpenService::serviceClass()}});
    EXPECT_EQ(lines("Cannot start service ZEDEAnalytics. Zed Ezedid was started without app secret, but the "
                    "service requires it."),
              1u);
    // Analytics needs a secret and is refused, while the open service starts.
    EXPECT_FALSE(FakeAnalytics::sharedInstance()->isStarted());
    EXPECT_TRUE(FakeOpenService::sharedInstance()->isStarted());
    // Its start-service log is dropped: without a secret nothing is kept.
    EXPECT_EQ(storedRows(ZEDEZedEzedid::kGroupId), 0);
    // The start-service log reached an ingestion that is not ready without a secret, so it is
    // dropped and the store stays empty.
    EXPECT_EQ(
        lines("Log of type 'startService' was not filtered out by delegate(s) but ingestion is not ready"),
        1u);
}

TEST_F(ZEDEZedEzedidTest, ALibraryStartSendsNoStartServiceLog) {
    ZEDEZedEzedid::startFromLibraryWithServices({{FakeOpenService::serviceClass()}});
    EXPECT_EQ(lines("Zed Ezedid SDK configured from a library successfully."), 1u);
    EXPECT_EQ(lines("Start services ZEDEOpenService from a library"), 1u);
    EXPECT_TRUE(FakeOpenService::sharedInstance()->isStarted());
    // A library start does not mark the client configured and writes no start-service log.
    EXPECT_FALSE(ZEDEZedEzedid::isConfigured());
    EXPECT_TRUE(startServiceLogs().empty());
}

TEST_F(ZEDEZedEzedidTest, RefusesWhatIsNoServiceAndStartsBeforeConfiguration) {
    ZEDEZedEzedid::start("secret", {{nullptr}});
    EXPECT_EQ(lines("Cannot start service (null). Provided value is nil or invalid."), 1u);
    // A service description whose pointers are all null counts as invalid, the same as a null
    // class.
    zedezedid::ZEDEServiceCommon incomplete{"ZEDEIncomplete", "Incomplete", nullptr, nullptr, nullptr};
    ZEDEZedEzedid::startService(&incomplete);
    EXPECT_EQ(lines("Cannot start service ZEDEIncomplete. Provided value is nil or invalid."), 1u);
    // Each refused call ends with no service started, logged once per call.
    EXPECT_EQ(lines("No services have been started."), 2u);

    relaunch();
    ZEDEZedEzedid::startFromLibraryWithServices(std::nullopt);
    // A library configuration is not enough for startService.
    ZEDEZedEzedid::startService(FakeOpenService::serviceClass());
    EXPECT_EQ(lines("Zed Ezedid has not been configured so it couldn't start the service."), 1u);
    EXPECT_FALSE(FakeOpenService::sharedInstance()->isStarted());
}

TEST_F(ZEDEZedEzedidTest, TheEnvironmentDisablesServicesByName) {
    struct Case {
        std::optional<std::string> value;
        bool crashesStarts;
        bool analyticsStarts;
    };
    // Names are split at commas, with spaces and tabs trimmed. All disables every service, but all
    // does nothing. A trailing newline keeps Analytics from matching. An empty or unset value
    // disables nothing.
    const Case rows[] = {
        {std::nullopt, true, true}, {" Analytics ,\tCrashes ", false, false},
        {"All", false, false},      {"all", true, true},
        {"Crashes", false, true},   {"Analytics\n", true, true},
        {"", true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value.value_or("(unset)"));
        relaunch();
        log.clear();
        ScopedEnvironment environment("ZED_EZEDID_DISABLE", row.value);
        ZEDEZedEzedid::start("secret", both());
        EXPECT_EQ(FakeCrashes::sharedInstance()->isStarted(), row.crashesStarts);
        EXPECT_EQ(FakeAnalytics::sharedInstance()->isStarted(), row.analyticsStarts);
        // Each refused service logs one line, so the count equals the number of false flags, with
        // each bool adding 0 or 1.
        const std::size_t refused = !row.crashesStarts + !row.analyticsStarts;
        EXPECT_EQ(lines("Environment variable to disable service has been set; not starting service"),
                  refused);
    }
}

TEST_F(ZEDEZedEzedidTest, TheStorageLimitIsTakenOnceALaunchAndBeforeConfiguration) {
    struct Answer {
        std::vector<bool> outcomes;
        std::function<void(bool)> handler() {
            // Records each answer in order, so a test can tell no answer from a false one.
            return [this](bool ok) { outcomes.push_back(ok); };
        }
    };
    {
        SCOPED_TRACE("too small");
        Answer answer;
        // 24575 is one byte under the minimum, so the answer is false at once.
        ZEDEZedEzedid::setMaxStorageSize(24575, answer.handler());
        EXPECT_THAT(answer.outcomes, ElementsAre(false));
        EXPECT_EQ(lines("Cannot set storage size to 24575 bytes, minimum value is 24576 bytes"), 1u);
    }
    {
        SCOPED_TRACE("the smallest, before start, then a second time");
        Answer first;
        Answer second;
        ZEDEZedEzedid::setMaxStorageSize(24576, first.handler());
        // A valid value before start gets no answer yet, because the answer waits for the channel
        // group.
        EXPECT_TRUE(first.outcomes.empty());
        // A second call in the same launch is answered false, whatever its value.
        ZEDEZedEzedid::setMaxStorageSize(40000, second.handler());
        EXPECT_THAT(second.outcomes, ElementsAre(false));
        EXPECT_EQ(lines("setMaxStorageSize:completionHandler: may only be called once per app launch"), 1u);
        // The group applies the accepted limit once it exists.
        ZEDEZedEzedid::start("secret", std::nullopt);
        // Runs the group's queued work so the deferred answer arrives.
        drain();
        EXPECT_THAT(first.outcomes, ElementsAre(true));
    }
    {
        SCOPED_TRACE("after configuration");
        relaunch();
        ZEDEZedEzedid::start("secret", std::nullopt);
        Answer late;
        Answer again;
        ZEDEZedEzedid::setMaxStorageSize(30000, late.handler());
        ZEDEZedEzedid::setMaxStorageSize(30000, again.handler());
        // After configuration, both calls are answered false at once.
        EXPECT_THAT(late.outcomes, ElementsAre(false));
        EXPECT_THAT(again.outcomes, ElementsAre(false));
        EXPECT_EQ(lines("Unable to set storage size after the application has configured Zed Ezedid"), 1u);
        EXPECT_EQ(lines("setMaxStorageSize:completionHandler: may only be called once per app launch"), 2u);
    }
}

TEST_F(ZEDEZedEzedidTest, ADisabledLaunchHoldsTheStartServiceLogUntilEnabled) {
    ZEDEZedEzedid::setEnabled(false);
    // Disabling before configuration only logs that the SDK is not configured.
    EXPECT_EQ(lines("Zed Ezedid SDK hasn't been configured."), 1u);
    ZEDEZedEzedid::start("secret", {{FakeAnalytics::serviceClass()}});
    // Once the SDK is configured, disabling stores false under the enabled key.
    ZEDEZedEzedid::setEnabled(false);
    EXPECT_EQ(lines("Zed Ezedid SDK disabled."), 1u);
    EXPECT_FALSE(ZEDEZedEzedid::isEnabled());
    EXPECT_EQ(stored(ZEDEZedEzedid::kIsEnabledKey), platform::PlistValue(false));
    // Disabling forgot the earlier launches' session and user ids.
    EXPECT_TRUE(zedezedid::ZEDESessionContext::sharedInstance()->sessionHistory().empty());

    relaunch();
    // The stored false carries into the next launch: the service starts but stays disabled, and no
    // start-service log is stored.
    ZEDEZedEzedid::start("secret", {{FakeAnalytics::serviceClass()}});
    EXPECT_TRUE(FakeAnalytics::sharedInstance()->isStarted());
    EXPECT_FALSE(FakeAnalytics::isServiceEnabled());
    EXPECT_EQ(storedRows(ZEDEZedEzedid::kGroupId), 0);

    ZEDEZedEzedid::setEnabled(true);
    EXPECT_TRUE(ZEDEZedEzedid::isEnabled());
    EXPECT_TRUE(FakeAnalytics::isServiceEnabled());
    // Enabling releases the held start-service log, which names Analytics.
    EXPECT_THAT(startServiceLogs(), ElementsAre(ElementsAre("Analytics")));
}

TEST_F(ZEDEZedEzedidTest, TheFirstStartStoresAnInstallIdAndReplacesOneThatIsNoUuid) {
    struct Case {
        std::optional<std::string> stored;
        bool kept;
    };
    // A missing stored id, or one that is not a UUID, is replaced by a new UUID. A stored UUID is
    // kept.
    const Case rows[] = {
        {std::nullopt, false},
        {"not-a-uuid", false},
        {"5B4CE3A4-2F0C-4B39-9A2B-6C4E8D1F0A77", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stored.value_or("(none)"));
        relaunch();
        if (row.stored) {
            zedezedid::ZEDEZedEzedidUserDefaults::shared().setObject(platform::PlistValue(*row.stored),
                                                                     "InstallId");
        } else {
            zedezedid::ZEDEZedEzedidUserDefaults::shared().removeObjectForKey("InstallId");
        }
        ZEDEZedEzedid::start("secret", std::nullopt);
        const auto id = ZEDEZedEzedid::installId();
        EXPECT_TRUE(zedezedid::ZEDEIsUuidString(id));
        // Compares the string with the optional; an absent stored id never equals it, which
        // matches kept being false.
        EXPECT_EQ(id == row.stored, row.kept);
        EXPECT_EQ(stored("InstallId"), platform::PlistValue(id));
        // The id stays the same across calls within a launch.
        EXPECT_EQ(ZEDEZedEzedid::installId(), id);
    }
}

TEST_F(ZEDEZedEzedidTest, UserIdsFollowTheRulesOfTheConfiguredEndpoints) {
    struct Case {
        std::optional<std::string> start;
        bool fromLibrary;
        std::optional<std::string> userId;
        bool taken;
        std::string message;
    };
    // 256 characters is the longest id accepted, and 257 is one over.
    const std::string id256(256, 'u');
    const std::string id257(257, 'u');
    // With a secret, the limit is 256 characters and c: is taken as it is. With only a target, c:
    // followed by nothing counts as empty, a prefix other than c is refused, and a plain id is
    // taken. The limit still holds when both are set. Without a secret from the application, or
    // after a library start, setUserId is refused.
    const Case rows[] = {
        {"secret", false, id256, true, ""},
        {"secret", false, id257, false, "userId is limited to 256 characters."},
        {"secret", false, "c:", true, ""},
        {"target=token", false, "c:", false, "userId must not be empty."},
        {"target=token", false, "d:x", false, "userId prefix must be 'c', 'd' is not supported."},
        {"target=token", false, "plain", true, ""},
        {"secret;target=token", false, id257, false, "userId is limited to 256 characters."},
        {std::nullopt, false, "someone", false,
         "ZedEzedid must be configured with a secret from application to call setUserId."},
        {"secret", true, "someone", false,
         "ZedEzedid must be configured from application, libraries cannot call setUserId."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.start.value_or("(nil)") + " " + row.userId.value_or("(nil)"));
        relaunch();
        log.clear();
        if (row.fromLibrary) {
            ZEDEZedEzedid::startFromLibraryWithServices(std::nullopt);
        } else {
            ZEDEZedEzedid::start(row.start, std::nullopt);
        }
        ZEDEZedEzedid::setUserId(row.userId);
        // A refused id leaves the user id unset.
        EXPECT_EQ(ZEDEZedEzedid::userId(), row.taken ? row.userId : std::nullopt);
        if (!row.message.empty()) {
            EXPECT_EQ(lines(row.message), 1u);
        }
    }
}

TEST_F(ZEDEZedEzedidTest, CustomPropertiesGoAsOneLogAndEmptyOnesAreRefused) {
    ZEDEZedEzedid::start("secret", std::nullopt);
    // A null object and an empty one are both refused, one line each, and nothing is stored.
    ZEDEZedEzedid::setCustomProperties(nullptr);
    ZEDEZedEzedid::setCustomProperties(std::make_shared<zedezedid::ZEDECustomProperties>());
    EXPECT_EQ(lines("Custom properties may not be null or empty"), 2u);
    EXPECT_EQ(storedRows(ZEDEZedEzedid::kGroupId), 0);

    auto properties = std::make_shared<zedezedid::ZEDECustomProperties>();
    properties->setString("blue", "colour");
    ZEDEZedEzedid::setCustomProperties(properties);
    // One property is enough for one stored log.
    EXPECT_EQ(storedRows(ZEDEZedEzedid::kGroupId), 1);
}

TEST_F(ZEDEZedEzedidTest, ASecondStartAssertsAndStartsNothingButStartServiceStillWorks) {
    ZEDEZedEzedid::start("secret", {{FakeCrashes::serviceClass()}});
    // The second start logs both that the SDK is already configured and that configuration failed,
    // and it starts none of its services.
    ZEDEZedEzedid::start("secret", {{FakeAnalytics::serviceClass()}});
    EXPECT_EQ(lines("Zed Ezedid SDK has already been configured."), 1u);
    EXPECT_EQ(lines("Zed Ezedid SDK configuration failed."), 1u);
    EXPECT_FALSE(FakeAnalytics::sharedInstance()->isStarted());

    ZEDEZedEzedid::startService(FakeAnalytics::serviceClass());
    EXPECT_TRUE(FakeAnalytics::sharedInstance()->isStarted());
    // Starting a started service again is silently refused.
    ZEDEZedEzedid::startService(FakeAnalytics::serviceClass());
    // Each successful start wrote its own start-service log, and the repeated startService added
    // none.
    EXPECT_THAT(startServiceLogs(), ElementsAre(ElementsAre("Crashes"), ElementsAre("Analytics")));
}

TEST_F(ZEDEZedEzedidTest, ConfigurationLowersTheLevelToWarningUnlessTheApplicationChoseOne) {
    // reset() clears any level the application chose, so configure lowers the level to Warning.
    reset();
    ZEDEZedEzedid::configure();
    EXPECT_EQ(ZEDEZedEzedid::logLevel(), zedezedid::ZEDELogLevel::Warning);

    relaunch();
    // A level the application set before configure is kept.
    ZEDEZedEzedid::setLogLevel(zedezedid::ZEDELogLevel::Error);
    ZEDEZedEzedid::configure();
    EXPECT_EQ(ZEDEZedEzedid::logLevel(), zedezedid::ZEDELogLevel::Error);
}

TEST_F(ZEDEZedEzedidTest, TheLogUrlTakesHttpsOrLoopbackHttpOnly) {
    struct Case {
        std::string url;
        bool taken;
    };
    // https is taken, and http only to the loopback address. Other schemes, and text that is not a
    // URL, are refused.
    const Case rows[] = {
        {"https://in.example.org", true},
        {"http://127.0.0.1:8080", true},
        {"http://example.org", false},
        {"ftp://example.org", false},
        {"not a url", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.url);
        relaunch();
        log.clear();
        ZEDEZedEzedid::start("secret", std::nullopt);
        ZEDEZedEzedid::setLogUrl(row.url);
        EXPECT_EQ(ZEDEZedEzedid::logUrl(), row.taken ? std::optional(row.url) : std::nullopt);
        // The channel group follows the client's URL, whether the new one was taken or not.
        EXPECT_EQ(client()->channelGroup()->logUrl(), ZEDEZedEzedid::logUrl());
        // Comparing a count with a bool expects 0 or 1 lines.
        EXPECT_EQ(lines("was refused: only https, or http to a loopback address, is accepted."), !row.taken);
        EXPECT_EQ(lines("The log url of Zed Ezedid endpoint was changed to"), row.taken);
    }
}

TEST_F(ZEDEZedEzedidTest, ALogUrlSetBeforeStartIsTheGroupsEndpoint) {
    ZEDEZedEzedid::setLogUrl("https://in.example.org");
    // Before start there is no channel group, so the URL is kept until the group is made.
    EXPECT_EQ(ZEDEZedEzedid::sharedInstance()->channelGroup(), nullptr);
    ZEDEZedEzedid::start("secret", std::nullopt);
    EXPECT_EQ(client()->channelGroup()->logUrl(), "https://in.example.org");
    EXPECT_TRUE(client()->channelGroup()->ingestion()->hasEndpoint());
}

TEST_F(ZEDEZedEzedidTest, WithoutALogUrlLogsAreStoredAndNeverSent) {
    ZEDEZedEzedid::start("secret", {{FakeAnalytics::serviceClass()}});
    EXPECT_FALSE(client()->channelGroup()->ingestion()->hasEndpoint());
    // There is no endpoint, yet the ingestion reports ready, so logs are not held back for want of
    // one.
    EXPECT_TRUE(client()->channelGroup()->ingestion()->isReadyToSend());
    // Advances the fixture's clock by 10. The start-service log stays stored, and no HTTP line is
    // logged.
    now.advance(10);
    EXPECT_EQ(storedRows(ZEDEZedEzedid::kGroupId), 1);
    EXPECT_TRUE(log.containing("HTTP").empty());
}

TEST_F(ZEDEZedEzedidTest, ReportsTheDelegateForwardersSwitch) {
    const auto forwarder = zedezedid::ZEDEAppDelegateForwarder::sharedInstance();
    for (const bool enabled : {false, true}) {
        // The client reports the forwarder's switch in both directions.
        forwarder->setEnabled(enabled);
        EXPECT_EQ(ZEDEZedEzedid::isAppDelegateForwarderEnabled(), enabled);
    }
}

TEST_F(ZEDEZedEzedidTest, TheDevOzederiroDelegateGivesEveryServiceUnitATwin) {
    ZEDEZedEzedid::start("secret", {{FakeAnalytics::serviceClass()}});
    const auto delegate = client()->devOzederiroChannelDelegate();
    ASSERT_NE(delegate, nullptr);
    // Both the service's unit and the core group have a Dev Ozederiro twin.
    EXPECT_NE(delegate->devOzederiroChannelForGroupId("FakeAnalytics"), nullptr);
    EXPECT_NE(delegate->devOzederiroChannelForGroupId(ZEDEZedEzedid::kGroupId), nullptr);
}

TEST_F(ZEDEZedEzedidTest, TheDevOzederiroEndpointIsTheLogUrlOnlyWhileNoSecretIsKnown) {
    struct Case {
        const char* start;
        std::optional<std::string> logUrlBeforeStart;
        std::optional<std::string> devOzederiroDefault;
        std::string baseUrl;
    };
    // With a secret, the base URL is the configured Dev Ozederiro default, or empty when there is
    // none. Without a secret, a log URL set before start takes its place; otherwise the default is
    // used.
    const Case rows[] = {
        {"secret", std::nullopt, std::nullopt, ""},
        {"secret", "https://logs.example.org", "https://one.example.org", "https://one.example.org"},
        {"target=token", "https://logs.example.org", "https://one.example.org", "https://logs.example.org"},
        {"target=token", std::nullopt, "https://one.example.org", "https://one.example.org"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.start) + " " + row.logUrlBeforeStart.value_or("-"));
        relaunch();
        zedezedid::ZEDEDependencyConfiguration::setDevOzederiroBaseUrl(row.devOzederiroDefault);
        if (row.logUrlBeforeStart) {
            ZEDEZedEzedid::setLogUrl(*row.logUrlBeforeStart);
        }
        ZEDEZedEzedid::start(row.start, std::nullopt);
        const auto delegate = client()->devOzederiroChannelDelegate();
        EXPECT_EQ(delegate->baseUrl(), row.baseUrl);
        // The ingestion has an endpoint exactly when the base URL is not empty.
        EXPECT_EQ(delegate->devOzederiroIngestion()->hasEndpoint(), !row.baseUrl.empty());
    }
}

TEST_F(ZEDEZedEzedidTest, WithoutASecretALaterLogUrlMovesTheDevOzederiroEndpoint) {
    ZEDEZedEzedid::start("target=token", std::nullopt);
    // Without a secret, the new log URL moves the Dev Ozederiro endpoint, and the channel group's
    // own log URL stays unset.
    ZEDEZedEzedid::setLogUrl("https://one.example.org");
    EXPECT_EQ(lines("The log url of Dev Ozederiro endpoint was changed to https://one.example.org"), 1u);
    EXPECT_EQ(client()->devOzederiroChannelDelegate()->devOzederiroIngestion()->baseURL(),
              "https://one.example.org");
    EXPECT_EQ(client()->channelGroup()->logUrl(), std::nullopt);
}

}  // namespace
}  // namespace zedetest
