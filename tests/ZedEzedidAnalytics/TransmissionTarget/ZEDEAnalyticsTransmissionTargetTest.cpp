/*
 * Tests for transmission targets. They cover the tree of children per token, enabled states that
 * inherit down the tree and persist, and default event properties merged from the root down. They
 * also cover pause and resume, and how a target fills Common Schema logs while a channel unit
 * takes them in. Events are checked through the recording service, and logs by reading the object
 * after enqueueItem returns. The authentication provider and the ticket cache are shared static
 * state, so the fixture drains the channel and then resets both at teardown.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <vector>

#include "ZedEzedid/Internals/HttpClient/ZEDETicketCache.h"
#include "ZedEzedid/Internals/Model/CommonSchema/ZEDECommonSchemaLog.h"
#include "ZedEzedid/Internals/Model/Util/ZEDEZedEzedidUserDefaults.h"
#include "ZedEzedid/Internals/Util/ZEDEUuid.h"
#include "ZedEzedidAnalytics/TransmissionTarget/ZEDEAnalyticsTransmissionTarget.h"
#include "tests/ZedEzedid/Internals/Channel/ChannelFixture.h"
#include "tests/ZedEzedidAnalytics/TransmissionTarget/RecordingTargetService.h"
#include "tests/ZedEzedidAnalytics/TransmissionTarget/RecordingTokenDelegate.h"
#include "tests/support/TempDir.h"

namespace {

using namespace zedezedid;
using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;

using TokenDelegate = zedetest::RecordingTokenDelegate;

class ZEDEAnalyticsTransmissionTargetTest : public zedetest::ChannelFixture {
protected:
    ZEDEAnalyticsTransmissionTargetTest() {
        // This is the one channel unit that enqueueCommonSchemaLog sends logs through.
        unit = addUnit(ZEDEChannelUnitConfiguration("Analytics/one"));
        ZEDETicketCache::sharedInstance().clearCache();
    }
    ~ZEDEAnalyticsTransmissionTargetTest() override {
        drain();
        ZEDEAnalyticsTransmissionTarget::setAuthenticationProvider(nullptr);
        ZEDETicketCache::sharedInstance().clearCache();
    }

    std::shared_ptr<ZEDEAnalyticsTransmissionTarget> topLevel(const std::string& token) {
        // A nullptr parent makes a top-level target.
        return ZEDEAnalyticsTransmissionTarget::create(token, nullptr, group, service);
    }
    // A Common Schema log made from an event of `target`, as the Dev Ozederiro
    // delegate makes it, taken in by the unit.
    std::shared_ptr<ZEDECommonSchemaLog> enqueueCommonSchemaLog(
        const std::shared_ptr<ZEDEAnalyticsTransmissionTarget>& target) {
        auto log = std::make_shared<ZEDECommonSchemaLog>();
        log->ver = "3.0";
        log->name = "opened";
        log->tag = target;
        log->addTransmissionTargetToken(target->transmissionTargetToken());
        // The returned pointer is the object the unit took in, so fields filled during enqueueing
        // can be read from it.
        unit->enqueueItem(log, 1);
        return log;
    }
    static std::string propertyText(const ZEDEEventProperties& properties, const std::string& key) {
        const auto all = properties.properties();
        const auto found = all.find(key);
        // Returns the property's value as JSON text, so strings keep their quotes ("\"v\"") and a
        // missing key gives "".
        return found == all.end() ? "" : found->second->serializeToDictionary()["value"].dump();
    }

    std::shared_ptr<zedetest::RecordingTargetService> service =
        std::make_shared<zedetest::RecordingTargetService>();
    std::shared_ptr<ZEDEChannelUnitDefault> unit;
};

TEST_F(ZEDEAnalyticsTransmissionTargetTest, ChildrenAreMadeOncePerTokenAndShareTheStoredStateByKey) {
    auto a = topLevel("parentA-secret");
    auto b = topLevel("parentB-secret");
    auto child = a->transmissionTargetForToken("child-one");
    // Asking twice with one token under one parent yields the same target.
    EXPECT_EQ(a->transmissionTargetForToken("child-one"), child);
    EXPECT_EQ(child->parentTarget(), a);
    auto cousin = b->transmissionTargetForToken("child-one");
    EXPECT_NE(cousin, child);
    // The key is built from the service key and a short form of the token: child-one gives
    // AnalyticsIsEnabled/child. Same-named children under different parents therefore share it.
    EXPECT_EQ(child->isEnabledKey(), "AnalyticsIsEnabled/child");
    EXPECT_EQ(cousin->isEnabledKey(), child->isEnabledKey());
    // Disabling one child disables the other, because both read the same stored value.
    child->setEnabled(false);
    EXPECT_FALSE(cousin->isEnabled());
}

TEST_F(ZEDEAnalyticsTransmissionTargetTest, EnabledStatesInheritDownTheTree) {
    auto top = topLevel("top-token");
    auto child = top->transmissionTargetForToken("child-token");
    auto grandchild = child->transmissionTargetForToken("grandchild-token");
    const struct {
        const char* step;
        std::shared_ptr<ZEDEAnalyticsTransmissionTarget> target;
        bool enable;
        bool top, child, grandchild;
        std::size_t warnings;
    } rows[] = {
        {"disable the top", top, false, false, false, false, 0},
        {"enable a child under a disabled top", child, true, false, false, false, 1},
        {"enable the top again", top, true, true, true, true, 1},
        {"disable the child only", child, false, true, false, false, 1},
        {"enable the grandchild under it", grandchild, true, true, false, false, 2},
        {"enable the child", child, true, true, true, true, 2},
    };
    for (const auto& row : rows) {
        row.target->setEnabled(row.enable);
        EXPECT_EQ(top->isEnabled(), row.top) << row.step;
        EXPECT_EQ(child->isEnabled(), row.child) << row.step;
        EXPECT_EQ(grandchild->isEnabled(), row.grandchild) << row.step;
        EXPECT_THAT(log.containing("Can't enable; parent transmission target and/or Analytics service is "
                                   "disabled."),
                    SizeIs(row.warnings))
            << row.step;
    }
}

TEST_F(ZEDEAnalyticsTransmissionTargetTest, ATargetMadeUnderADisabledServiceStaysDisabledAfterARestart) {
    service->enabled = false;
    auto target = topLevel("late-token");
    EXPECT_FALSE(target->isEnabled());
    service->enabled = true;
    // The stored false outlives the relaunch and wins over the service, which is now enabled.
    settings.relaunch();
    EXPECT_FALSE(topLevel("late-token")->isEnabled());
    EXPECT_EQ(ZEDEZedEzedidUserDefaults::shared().objectForKey("AnalyticsIsEnabled/late"),
              platform::PlistValue(false));
}

TEST_F(ZEDEAnalyticsTransmissionTargetTest, NearerDefaultPropertiesWinAndTheCallsOwnWinOverAll) {
    auto top = topLevel("top-token");
    auto child = top->transmissionTargetForToken("child-token");
    // Configurator setters take the value first: the top sets "shared" to "top" and "onlyTop" to
    // 1.
    top->propertyConfigurator()->setEventPropertyString("top", "shared");
    top->propertyConfigurator()->setEventPropertyInt64(1, "onlyTop");
    child->propertyConfigurator()->setEventPropertyString("child", "shared");
    child->propertyConfigurator()->setEventPropertyBool(true, "onlyChild");
    auto own = std::make_shared<ZEDEEventProperties>();
    own->setDouble(2.5, "onlyChild");

    const struct {
        const char* call;
        std::shared_ptr<ZEDEAnalyticsTransmissionTarget> target;
        std::shared_ptr<const ZEDEEventProperties> properties;
        const char* shared;
        const char* onlyChild;
    } rows[] = {
        {"through the top", top, nullptr, "\"top\"", ""},
        {"through the child", child, nullptr, "\"child\"", "true"},
        {"with the call's own", child, own, "\"child\"", "2.5"},
    };
    for (const auto& row : rows) {
        service->events.clear();
        row.target->trackEvent("opened", row.properties);
        ASSERT_THAT(service->events, SizeIs(1)) << row.call;
        const auto& event = service->events[0];
        EXPECT_EQ(event.target, row.target) << row.call;
        // trackEvent without flags passes 1.
        EXPECT_EQ(event.flags, 1U) << row.call;
        EXPECT_EQ(propertyText(*event.properties, "shared"), row.shared) << row.call;
        EXPECT_EQ(propertyText(*event.properties, "onlyTop"), "1") << row.call;
        EXPECT_EQ(propertyText(*event.properties, "onlyChild"), row.onlyChild) << row.call;
    }
    // The defaults are merged into a container other than the caller's.
    EXPECT_EQ(own->count(), 1U) << "the caller's container is never changed";
}

TEST_F(ZEDEAnalyticsTransmissionTargetTest, WithoutPropertiesOrDefaultsNoContainerIsSent) {
    auto target = topLevel("plain-token");
    target->trackEvent("a");
    target->trackEvent("b", ZEDEStringDictionary{{"k", "v"}}, 2);
    ASSERT_THAT(service->events, SizeIs(2));
    // With no properties and no defaults the service gets a null container, not an empty one.
    EXPECT_FALSE(service->events[0].properties);
    EXPECT_EQ(propertyText(*service->events[1].properties, "k"), "\"v\"");
    EXPECT_EQ(service->events[1].flags, 2U);
}

TEST_F(ZEDEAnalyticsTransmissionTargetTest, PauseAndResumeReachTheServiceOnlyWhileEnabled) {
    auto target = topLevel("paused-token");
    target->pause();
    target->setEnabled(false);
    // While the target is disabled, pause and resume are refused with a log line and never reach
    // the service.
    target->pause();
    target->resume();
    EXPECT_THAT(log.containing("This transmission target is disabled."), SizeIs(2));
    // Re-enabling sends a resume. Disabling sent no pause, so paused holds only the first call.
    target->setEnabled(true);
    EXPECT_THAT(service->paused, ElementsAre("paused-token"));
    EXPECT_THAT(service->resumed, ElementsAre("paused-token")) << "enabling resumes";
}

TEST_F(ZEDEAnalyticsTransmissionTargetTest, CommonSchemaLogsTakeTheNearestOverridesAndOnlyTheirOwnDeviceId) {
    auto top = topLevel("top-token");
    auto child = top->transmissionTargetForToken("child-token");
    top->propertyConfigurator()->setUserId("c:alice");
    top->propertyConfigurator()->setAppVersion("1.0");
    child->propertyConfigurator()->setAppVersion("2.0");
    child->propertyConfigurator()->setAppName("Child");
    top->propertyConfigurator()->setAppLocale("fr-FR");
    // A second id of a different form is refused, so c:alice stays.
    top->propertyConfigurator()->setUserId("x:refused");

    const struct {
        const char* through;
        std::shared_ptr<ZEDEAnalyticsTransmissionTarget> target;
        const char* ver;
        std::optional<std::string> name;
    } rows[] = {{"top", top, "1.0", std::nullopt}, {"child", child, "2.0", "Child"}};
    // The device id is read before collectDeviceId turns device ids on, for the top only.
    const auto topDeviceId = ZEDEPropertyConfigurator::getDeviceIdentifier();
    top->propertyConfigurator()->collectDeviceId();
    for (const auto& row : rows) {
        const auto log = enqueueCommonSchemaLog(row.target);
        ASSERT_TRUE(log->ext && log->ext->appExt && log->ext->userExt) << row.through;
        // For each field the nearest setting wins: the child's 2.0 beats the top's 1.0, while
        // locale and user id come from the top.
        EXPECT_EQ(log->ext->appExt->ver, row.ver) << row.through;
        EXPECT_EQ(log->ext->appExt->name, row.name) << row.through;
        EXPECT_EQ(log->ext->appExt->locale, "fr-FR") << row.through;
        EXPECT_EQ(log->ext->userExt->localId, "c:alice") << row.through;
        const auto deviceId = log->ext->deviceExt ? log->ext->deviceExt->localId : std::nullopt;
        // Only the target that collected the device id puts it on its logs; the child gets none
        // even though its parent collected.
        EXPECT_EQ(deviceId, row.target == top ? topDeviceId : std::nullopt) << row.through;
    }
}

TEST_F(ZEDEAnalyticsTransmissionTargetTest, LogsOfOtherTargetsOrOfDisabledOnesAreLeftAlone) {
    auto mine = topLevel("mine-token");
    auto other = topLevel("other-token");
    mine->propertyConfigurator()->setAppName("Mine");
    auto provider =
        std::make_shared<ZEDEAnalyticsAuthenticationProvider>(0, "key", std::weak_ptr<TokenDelegate>());
    ZEDEAnalyticsTransmissionTarget::setAuthenticationProvider(provider);
    const auto foreign = enqueueCommonSchemaLog(other);
    // A log of another target gets nothing, even with an app name set on mine and a provider in
    // place.
    EXPECT_FALSE(foreign->ext && foreign->ext->appExt) << "another target's log";
    mine->setEnabled(false);
    const auto disabled = enqueueCommonSchemaLog(mine);
    // Once mine is disabled, its own logs are left alone too: no app fields and no ticket keys.
    EXPECT_FALSE(disabled->ext && (disabled->ext->appExt || disabled->ext->protocolExt));
}

TEST_F(ZEDEAnalyticsTransmissionTargetTest, TheTicketKeyHashGoesOnEveryLogAndAKeylessProviderAddsNone) {
    auto target = topLevel("ticket-token");
    auto tokens = std::make_shared<TokenDelegate>();
    const struct {
        std::optional<std::string> key;
        std::optional<std::vector<std::string>> ticketKeys;
    } rows[] = {
        {"ticket-key", std::vector<std::string>{ZEDEUtility::sha256("ticket-key")}},
        {std::nullopt, std::nullopt},
    };
    for (const auto& row : rows) {
        // Each row adds a provider. The keyless second row yields no ticket keys, so the keyed
        // provider from the first row no longer counts; with a key, the log gets a one-element
        // list holding the key's SHA-256.
        ZEDEAnalyticsTransmissionTarget::addAuthenticationProvider(
            std::make_shared<ZEDEAnalyticsAuthenticationProvider>(0, row.key, tokens));
        const auto log = enqueueCommonSchemaLog(target);
        const auto ticketKeys =
            log->ext && log->ext->protocolExt ? log->ext->protocolExt->ticketKeys : std::nullopt;
        EXPECT_EQ(ticketKeys, row.ticketKeys) << row.key.value_or("no key");
    }
    drain();
    // A log without ticket keys is still stored.
    EXPECT_EQ(storedRows(), 2U) << "both logs are kept";
}

TEST_F(ZEDEAnalyticsTransmissionTargetTest, ATicketIsRefreshedAtNineMinutesBeforeExpiryButNotAtEleven) {
    auto target = topLevel("ticket-token");
    const struct {
        std::chrono::minutes expiresIn;
        std::size_t requests;
    } rows[] = {{11min, 1}, {9min, 2}, {-1min, 2}};
    for (const auto& row : rows) {
        auto tokens = std::make_shared<TokenDelegate>();
        auto provider = std::make_shared<ZEDEAnalyticsAuthenticationProvider>(1, "ticket-key", tokens);
        ZEDEAnalyticsTransmissionTarget::addAuthenticationProvider(provider);
        // Adding a provider asks its delegate for a token at once.
        ASSERT_THAT(tokens->requests, SizeIs(1));
        tokens->requests[0]("token", now.now() + row.expiresIn);
        // Type 1 stores the ticket with the "d:" prefix.
        EXPECT_EQ(ZEDETicketCache::sharedInstance().ticketFor(ZEDEUtility::sha256("ticket-key")), "d:token");
        // Enqueueing a log checks the expiry. With 11 minutes left no new request goes out; with 9
        // minutes left, or an expired ticket, a second request does.
        enqueueCommonSchemaLog(target);
        EXPECT_THAT(tokens->requests, SizeIs(row.requests)) << row.expiresIn.count();
    }
}

TEST_F(ZEDEAnalyticsTransmissionTargetTest, ANullProviderIsRefusedAndTheOldOneKept) {
    auto provider =
        std::make_shared<ZEDEAnalyticsAuthenticationProvider>(0, "k", std::weak_ptr<TokenDelegate>());
    ZEDEAnalyticsTransmissionTarget::setAuthenticationProvider(provider);
    // A null provider is refused with an error, and the earlier provider stays.
    ZEDEAnalyticsTransmissionTarget::addAuthenticationProvider(nullptr);
    EXPECT_EQ(ZEDEAnalyticsTransmissionTarget::authenticationProvider(), provider);
    EXPECT_THAT(log.containing("Authentication provider may not be null."), SizeIs(1));
}

TEST_F(ZEDEAnalyticsTransmissionTargetTest, RemovingADefaultPropertyNeedsAKey) {
    auto target = topLevel("top-token");
    auto& configurator = *target->propertyConfigurator();
    // The value comes first, so the key "a" holds "v" and the removal of "a" below drops it.
    configurator.setEventPropertyString("v", "a");
    configurator.setEventPropertyDate(now.now(), "when");
    // A removal without a key only logs.
    configurator.removeEventPropertyForKey(std::nullopt);
    EXPECT_THAT(log.containing("Event property key to remove cannot be nil."), SizeIs(1));
    configurator.removeEventPropertyForKey("a");
    target->trackEvent("e");
    ASSERT_THAT(service->events, SizeIs(1));
    EXPECT_EQ(service->events[0].properties->count(), 1U);
    // Only "when" is left. The stored date comes from the fixture clock and goes out as UTC with
    // milliseconds.
    EXPECT_EQ(propertyText(*service->events[0].properties, "when"), "\"2026-01-02T03:00:00.000Z\"");
}

class ZEDEDeviceIdentifierTest : public ::testing::Test {
protected:
    // Writes the text exactly as given, with no newline added, to a machine-id file in a fresh
    // temp directory, and returns its path.
    std::filesystem::path write(const std::string& text) {
        const auto path = dir.path() / "machine-id";
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    support::TempDir dir;
};

TEST_F(ZEDEDeviceIdentifierTest, TheDeviceIdIsAKeyedHashOfTheMachineIdNeverTheIdItself) {
    const std::string machineId = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";
    const auto id = ZEDEPropertyConfigurator::getDeviceIdentifier(write(machineId + "\n"));
    ASSERT_TRUE(id);
    // The id is "u:" followed by a UUID string.
    ASSERT_EQ(id->substr(0, 2), "u:");
    EXPECT_TRUE(ZEDEIsUuidString(id->substr(2)));
    std::string hex;
    // Dashes are dropped and letters lowered so that the search below compares like with like.
    for (const char c : id->substr(2)) {
        if (c != '-') {
            hex += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    // The first 8 characters of the machine id must not appear anywhere in the id.
    EXPECT_EQ(hex.find(machineId.substr(0, 8)), std::string::npos);
    // A trailing newline makes no difference: the same id comes back.
    EXPECT_EQ(ZEDEPropertyConfigurator::getDeviceIdentifier(write(machineId)), id) << "stable";
    // Changing one character of the machine id gives a different id.
    EXPECT_NE(ZEDEPropertyConfigurator::getDeviceIdentifier(write("1" + machineId.substr(1))), id);
}

TEST_F(ZEDEDeviceIdentifierTest, WithoutAMachineIdThereIsNoDeviceId) {
    EXPECT_FALSE(ZEDEPropertyConfigurator::getDeviceIdentifier(dir.path() / "missing"));
    // A file holding only whitespace counts as having no machine id.
    EXPECT_FALSE(ZEDEPropertyConfigurator::getDeviceIdentifier(write(" \n")));
}

}  // namespace
