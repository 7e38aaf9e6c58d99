/*
 * Unit tests of the Analytics service over the client fixture. They cover sessions, persistence
 * flags, limits on names and properties, UTF-8 repair, the transmission interval, delegates,
 * enabling and disabling, transmission targets, missed pages, a hidden start and concurrent
 * tracking. KeptLogs joins the channel group before the service starts and records every log a
 * unit takes in, together with that unit's group id. lastEvent drains the queue and returns the
 * newest event log. forgetAnalytics clears the shared service, the category, the authentication
 * provider and the registered application both before and after each test.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <syslog.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Foundation/ApplicationNotifications.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "ZedEzedid/Internals/Channel/ZEDEChannelGroupDefault.h"
#include "ZedEzedid/Internals/Channel/ZEDEChannelUnitProtocol.h"
#include "ZedEzedid/Internals/Context/Session/ZEDESessionContext.h"
#include "ZedEzedidAnalytics/Internals/Model/ZEDEEventLog.h"
#include "ZedEzedidAnalytics/Internals/Model/ZEDELogWithNameAndProperties.h"
#include "ZedEzedidAnalytics/Internals/Model/ZEDEPageLog.h"
#include "ZedEzedidAnalytics/Internals/Model/ZEDEStartSessionLog.h"
#include "ZedEzedidAnalytics/ZEDEAnalytics.h"
#include "tests/ZedEzedid/ClientFixture.h"

namespace {

using namespace zedezedid;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// Keeps every log a unit of the group finished taking in, by unit.
class KeptLogs : public ZEDEChannelDelegate {
public:
    // Runs once a unit has finished taking a log in; a channel that is not a unit is recorded with
    // an empty group id. The lock matters because the eight-thread test tracks events from several
    // threads at once.
    void channelDidCompleteEnqueueingLog(ZEDEChannelProtocol& channel,
                                         const std::shared_ptr<ZEDEAbstractLog>& log,
                                         const std::string&) override {
        const auto* unit = dynamic_cast<ZEDEChannelUnitProtocol*>(&channel);
        std::lock_guard lock(mutex_);
        logs_.push_back({unit ? unit->configuration().groupId : "", log});
    }
    struct Entry {
        std::string groupId;
        std::shared_ptr<ZEDEAbstractLog> log;
    };
    std::vector<Entry> entries() const {
        // Returns a copy taken under the lock, so callers can iterate while more logs arrive.
        std::lock_guard lock(mutex_);
        return logs_;
    }
    template <typename Log>
    std::vector<std::shared_ptr<Log>> of() const {
        std::vector<std::shared_ptr<Log>> found;
        for (const auto& entry : entries()) {
            if (auto log = std::dynamic_pointer_cast<Log>(entry.log)) {
                found.push_back(log);
            }
        }
        return found;
    }

private:
    mutable std::mutex mutex_;
    std::vector<Entry> logs_;
};

// Answers only the event methods.
class EventOnlyDelegate : public ZEDEAnalyticsDelegate {
public:
    // Each override records one word. The delegate test expects them to fire for event logs only.
    void analyticsWillSendEventLog(ZEDEAnalytics&, const std::shared_ptr<ZEDEEventLog>&) override {
        calls.push_back("willSend");
    }
    void analyticsDidSucceedSendingEventLog(ZEDEAnalytics&, const std::shared_ptr<ZEDEEventLog>&) override {
        calls.push_back("succeeded");
    }
    void analyticsDidFailSendingEventLog(ZEDEAnalytics&, const std::shared_ptr<ZEDEEventLog>&,
                                         const std::optional<ZEDEError>&) override {
        calls.push_back("failed");
    }
    std::vector<std::string> calls;
};

class ZEDEAnalyticsTest : public zedetest::ClientFixture {
protected:
    // State is cleared before the test as well as after it, so a test that failed midway cannot
    // leak into the next one.
    ZEDEAnalyticsTest() { forgetAnalytics(); }
    ~ZEDEAnalyticsTest() override {
        drain();
        forgetAnalytics();
    }

    static void forgetAnalytics() {
        ZEDEAnalytics::resetSharedInstance();
        ZEDEAnalyticsCategory::reset();
        ZEDEAnalyticsTransmissionTarget::setAuthenticationProvider(nullptr);
        // An empty Application record drops any hooks a test registered, such as the hidden check.
        ZEDEUtility::registerApplication({});
    }

    // The logs are watched from before the service starts: the log queue may
    // take in the start-session log before start returns.
    void start(const std::string& startString = "secret") {
        ZEDEZedEzedid::configureWithAppSecret(startString);
        client()->channelGroup()->addDelegate(kept);
        ZEDEZedEzedid::startService(ZEDEAnalytics::serviceClass());
        // The drain makes the logs written at start visible in kept by the time start returns.
        drain();
    }
    static std::optional<std::string> currentSession() {
        return ZEDESessionContext::sharedInstance()->sessionId();
    }
    // Concatenates part n times; an n of zero gives an empty string.
    static std::string repeated(std::size_t n, const std::string& part = "a") {
        std::string text;
        for (std::size_t i = 0; i < n; ++i) {
            text += part;
        }
        return text;
    }
    // Drains first so the event just tracked has been taken in. Returns nullptr when none has
    // been, for example when an empty name dropped the log.
    std::shared_ptr<ZEDEEventLog> lastEvent() {
        drain();
        const auto events = kept->of<ZEDEEventLog>();
        return events.empty() ? nullptr : events.back();
    }

    std::shared_ptr<KeptLogs> kept = std::make_shared<KeptLogs>();
};

// Four entries follow: startService, startSession, the event and the page. After the session
// tracker stops, a new event carries no sid.
TEST_F(ZEDEAnalyticsTest, StartingMakesASessionAndEveryLaterLogCarriesIt) {
    start();
    const auto session = currentSession();
    ASSERT_TRUE(session);
    const auto announced = kept->of<ZEDEStartSessionLog>();
    ASSERT_THAT(announced, SizeIs(1));
    EXPECT_EQ(announced[0]->sid, session);
    EXPECT_EQ(storedRows("Analytics"), 1) << "the start-session log";
    ZEDEAnalytics::trackEvent("opened");
    ZEDEAnalytics::trackPage("Settings", ZEDEStringDictionary{});
    drain();
    const auto entries = kept->entries();
    ASSERT_THAT(entries, SizeIs(4));
    for (const auto& entry : entries) {
        // The start-service log belongs to no session.
        const bool startService = entry.log->type == "startService";
        EXPECT_EQ(entry.log->sid, startService ? std::nullopt : session) << entry.log->type.value_or("");
    }
    EXPECT_FALSE(kept->of<ZEDEPageLog>()[0]->serializeToDictionary().contains("properties"))
        << "empty properties are not sent";
    ZEDEAnalytics::sharedInstance()->sessionTracker()->stop();
    ZEDEAnalytics::trackEvent("after stop");
    EXPECT_FALSE(lastEvent()->sid);
}

// With the migrated marker removed and an earlier session list present, start removes both the old
// key and the current key.
TEST_F(ZEDEAnalyticsTest, TheFirstStartDropsTheSessionListAnEarlierReleaseLeft) {
    // The settings as an earlier release left them: its session list under
    // its own key, and nothing migrated yet.
    settings.standard().removeObject("ZSZedEzedid310AnalyticsUserDefaultsMigratedKey");
    settings.standard().setValue(platform::PlistValue("sessions"), "pastSessionsKey");
    start();
    EXPECT_FALSE(settings.standard().objectForKey("pastSessionsKey"));
    EXPECT_FALSE(settings.standard().objectForKey("ZSZedEzedidPastSessions"));
}

TEST_F(ZEDEAnalyticsTest, PersistenceFlagsChooseTheUnit) {
    start();
    // Flag 1 picks the normal unit and 2 the critical one. 0 and 3 fall back to normal with one
    // warning each. 258 is 256 + 2, has 2 in its low byte, and goes to the critical unit without a
    // warning.
    const struct {
        std::uint64_t flags;
        const char* groupId;
        std::size_t warnings;
    } rows[] = {{0, "Analytics", 1},
                {1, "Analytics", 0},
                {2, "Analytics_critical", 0},
                {3, "Analytics", 1},
                {258, "Analytics_critical", 0}};
    for (const auto& row : rows) {
        log.clear();
        const auto before = kept->entries().size();
        ZEDEAnalytics::trackEvent("flagged", {}, row.flags);
        drain();
        const auto entries = kept->entries();
        ASSERT_EQ(entries.size(), before + 1) << row.flags;
        EXPECT_EQ(entries.back().groupId, row.groupId) << row.flags;
        EXPECT_THAT(log.containing("received, using normal as a default."), SizeIs(row.warnings))
            << row.flags;
    }
    // The two critical rows come from flags 2 and 258.
    EXPECT_EQ(storedRows("Analytics_critical"), 2);
}

// The limit is counted in UTF-16 units: 255 'a' plus a two-unit emoji make 257. The cut drops the
// whole emoji rather than splitting it, leaving 255.
TEST_F(ZEDEAnalyticsTest, NamesAreCutTo256UnitsAndAnEmptyNameDropsTheLog) {
    start();
    const std::string emoji = "\xF0\x9F\x98\x80";  // two UTF-16 units
    const struct {
        std::string name;
        std::optional<std::string> stored;
        const char* message;
    } rows[] = {
        {repeated(256), repeated(256), nullptr},
        {repeated(257), repeated(256), "name length cannot be longer than 256 characters"},
        {repeated(255) + emoji, repeated(255), "name length cannot be longer than 256 characters"},
        {"", std::nullopt, "event name cannot be null or empty"},
    };
    for (const auto& row : rows) {
        log.clear();
        const auto rowsBefore = storedRows("Analytics");
        ZEDEAnalytics::trackEvent(row.name);
        const auto event = lastEvent();
        // An empty name stores nothing, so the row count stays the same.
        EXPECT_EQ(storedRows("Analytics"), rowsBefore + (row.stored ? 1 : 0)) << row.name.size();
        if (row.stored) {
            EXPECT_EQ(event->name, row.stored) << row.name.size();
        }
        // For rows without a message, this checks that no 'name length' warning appeared at all.
        EXPECT_THAT(log.containing(row.message ? row.message : "name length"), SizeIs(row.message ? 1 : 0))
            << row.name.size();
    }
}

// At most 20 typed properties are kept, and keys and values are each cut to 125. Each excess gives
// exactly one warning.
TEST_F(ZEDEAnalyticsTest, TypedPropertiesAreLimitedInNumberKeyAndValue) {
    start();
    const struct {
        const char* what;
        std::size_t count;
        std::size_t keyLength;
        std::size_t valueLength;
        std::size_t keptCount;
        std::size_t keptKeyLength;
        std::size_t keptValueLength;
        const char* warning;
    } rows[] = {
        {"20 properties", 20, 10, 10, 20, 10, 10, nullptr},
        {"21 properties", 21, 10, 10, 20, 10, 10, "Typed properties cannot contain more than 20 items."},
        {"10000 properties", 10000, 10, 10, 20, 10, 10,
         "Typed properties cannot contain more than 20 items."},
        {"a key of 125", 1, 125, 1, 1, 125, 1, nullptr},
        {"a key of 126", 1, 126, 1, 1, 125, 1, "key length cannot exceed 125 characters"},
        {"a value of 126", 1, 5, 126, 1, 5, 125, "Typed property value length cannot exceed 125 characters"},
    };
    for (const auto& row : rows) {
        log.clear();
        auto properties = std::make_shared<ZEDEEventProperties>();
        for (std::size_t i = 0; i < row.count; ++i) {
            // Numbered keys keep many properties apart; a single one is all "k".
            auto key = row.count > 1 ? std::to_string(100000 + i) : std::string();
            key += repeated(row.keyLength - key.size(), "k");
            properties->setString(repeated(row.valueLength, "v"), key);
        }
        ZEDEAnalytics::trackEventWithTypedProperties("typed", properties);
        const auto event = lastEvent();
        ASSERT_TRUE(event && event->typedProperties) << row.what;
        const auto kept = event->typedProperties->properties();
        EXPECT_EQ(kept.size(), row.keptCount) << row.what;
        // Only the first kept property is checked, since every property in a row shares the same
        // lengths.
        const auto& first = *kept.begin()->second;
        EXPECT_EQ(first.name->size(), row.keptKeyLength) << row.what;
        EXPECT_EQ(dynamic_cast<const ZEDEStringTypedProperty&>(first).value->size(), row.keptValueLength)
            << row.what;
        // The event gets a trimmed copy; the caller's container still holds all row.count items.
        EXPECT_EQ(properties->count(), row.count) << "the caller's container is left alone";
        EXPECT_THAT(log.containing(row.warning ? row.warning : "cannot"), SizeIs(row.warning ? 1 : 0))
            << row.what;
    }
}

// Each row must give exactly one message at warning level or worse, at the given level and with
// the given text. The tracked log must keep the repaired name and the expected member size. NaN
// and infinite doubles are dropped with an error while the other properties survive.
TEST_F(ZEDEAnalyticsTest, BadInputGivesOneWarningAndLeavesOnlyValidText) {
    start();
    const std::string high = "\xED\xA0\x80";  // U+D800 written on its own
    const std::string low = "\xED\xB0\x80";   // U+DC00 written on its own
    const std::string replaced = "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD";
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Builds a fresh container from a filler, so each row starts clean.
    const auto typed = [](const std::function<void(ZEDEEventProperties&)>& fill) {
        auto properties = std::make_shared<ZEDEEventProperties>();
        fill(*properties);
        return properties;
    };
    const auto manyStrings = [] {
        ZEDEStringDictionary strings;
        for (int i = 0; i < 10000; ++i) {
            strings["k" + std::to_string(i)] = "v";
        }
        return strings;
    };
    const auto target = [](const char* token) { return ZEDEAnalytics::transmissionTargetForToken(token); };
    const struct {
        const char* what;
        std::function<void()> track;
        int level;
        std::string message;
        std::string name;
        const char* member;
        std::size_t count;
        ZEDEJson entries;  // null: only counted
    } rows[] = {
        {"event name with a lone surrogate", [&] { ZEDEAnalytics::trackEvent("a" + high + "b"); },
         LOG_WARNING,
         "event 'a" + replaced + "b' : name is not valid UTF-8. Invalid characters will be replaced.",
         "a" + replaced + "b", "typedProperties", 0, nullptr},
        {"page name with a lone surrogate", [&] { ZEDEAnalytics::trackPage("P" + low); }, LOG_WARNING,
         "page 'P" + replaced + "' : name is not valid UTF-8.", "P" + replaced, "properties", 0, nullptr},
        {"string property value with a lone surrogate",
         [&] {
             ZEDEAnalytics::trackEvent("e", ZEDEStringDictionary{{"k", "v" + high}});
         },
         LOG_WARNING, "Typed property 'k': value is not valid UTF-8.", "e", "typedProperties", 1,
         ZEDEJson::array({{{"type", "string"}, {"name", "k"}, {"value", "v" + replaced}}})},
        {"typed property key with a lone surrogate",
         [&] {
             ZEDEAnalytics::trackEventWithTypedProperties("e",
                                                          typed([&](auto& p) { p.setInt64(1, "k" + low); }));
         },
         LOG_WARNING, "Typed property 'k" + replaced + "': key is not valid UTF-8.", "e", "typedProperties",
         1, ZEDEJson::array({{{"type", "long"}, {"name", "k" + replaced}, {"value", 1}}})},
        {"page property key with a lone surrogate",
         [&] {
             ZEDEAnalytics::trackPage("P", ZEDEStringDictionary{{"k" + high, "v"}});
         },
         LOG_WARNING,
         "Property 'k" + replaced + "': key is not valid UTF-8.",
         "P",
         "properties",
         1,
         {{"k" + replaced, "v"}}},
        {"page property value with a lone surrogate",
         [&] {
             ZEDEAnalytics::trackPage("P", ZEDEStringDictionary{{"k", low}});
         },
         LOG_WARNING,
         "Property 'k': value is not valid UTF-8.",
         "P",
         "properties",
         1,
         {{"k", replaced}}},
        {"target's event value with a lone surrogate",
         [&] {
             target("surrogate-token")->trackEvent("opened", ZEDEStringDictionary{{"k", high}});
         },
         LOG_WARNING, "Typed property 'k': value is not valid UTF-8.", "opened", "typedProperties", 1,
         ZEDEJson::array({{{"type", "string"}, {"name", "k"}, {"value", replaced}}})},
        {"10 000 typed properties",
         [&] {
             ZEDEAnalytics::trackEventWithTypedProperties("e", typed([](auto& p) {
                                                              for (int i = 0; i < 10000; ++i) {
                                                                  p.setBool(true, "k" + std::to_string(i));
                                                              }
                                                          }));
         },
         LOG_WARNING, "Typed properties cannot contain more than 20 items. Skipping other properties.", "e",
         "typedProperties", 20, nullptr},
        {"10 000 page properties", [&] { ZEDEAnalytics::trackPage("P", manyStrings()); }, LOG_WARNING,
         "page 'P' : properties cannot contain more than 20 items. Skipping other properties.", "P",
         "properties", 20, nullptr},
        {"NaN",
         [&] {
             ZEDEAnalytics::trackEventWithTypedProperties(
                 "e", typed([&](auto& p) { p.setDouble(nan, "x").setInt64(1, "n"); }));
         },
         LOG_ERR, "Double value for property 'x' must be finite (cannot be INFINITY or NAN).", "e",
         "typedProperties", 1, ZEDEJson::array({{{"type", "long"}, {"name", "n"}, {"value", 1}}})},
        {"infinity",
         [&] {
             ZEDEAnalytics::trackEventWithTypedProperties("e",
                                                          typed([&](auto& p) { p.setDouble(inf, "x"); }));
         },
         LOG_ERR, "Double value for property 'x' must be finite", "e", "typedProperties", 0, nullptr},
        {"minus infinity as a target's default",
         [&] {
             const auto minus = target("infinite-token");
             minus->propertyConfigurator()->setEventPropertyDouble(-inf, "x");
             minus->trackEvent("opened");
         },
         LOG_ERR, "Double value for property 'x' must be finite", "opened", "typedProperties", 0, nullptr},
    };
    // The first target's event makes the store's encryption key, which logs
    // warnings of its own.
    target("warm-up-token")->trackEvent("opened");
    for (const auto& row : rows) {
        // Drains before clearing the log so that late messages from the previous row do not count
        // against this row.
        drain();
        log.clear();
        const auto before = kept->entries().size();
        row.track();
        drain();
        std::vector<std::string> warnings;
        std::vector<int> levels;
        for (const auto& line : log.lines()) {
            // Syslog priorities fall as severity rises, so this keeps warnings, errors and
            // anything more severe.
            if (line.priority <= LOG_WARNING) {
                warnings.push_back(line.text);
                levels.push_back(line.priority);
            }
        }
        ASSERT_THAT(warnings, SizeIs(1)) << row.what;
        EXPECT_EQ(levels[0], row.level) << row.what;
        EXPECT_THAT(warnings[0], HasSubstr(row.message)) << row.what;

        // Keeps the last named log taken in, which is this row's log because every row drains in
        // turn.
        std::shared_ptr<ZEDELogWithNameAndProperties> tracked;
        for (const auto& entry : kept->entries()) {
            if (auto named = std::dynamic_pointer_cast<ZEDELogWithNameAndProperties>(entry.log)) {
                tracked = named;
            }
        }
        ASSERT_GT(kept->entries().size(), before) << row.what;
        ASSERT_TRUE(tracked) << row.what;
        const auto sent = tracked->serializeToDictionary();
        EXPECT_EQ(sent["name"], row.name) << row.what;
        // A missing member is compared as a default ZEDEJson, which these rows expect to have size
        // 0, as in the infinity row whose only property was dropped.
        const auto& member = sent.contains(row.member) ? sent[row.member] : ZEDEJson();
        EXPECT_EQ(member.size(), row.count) << row.what;
        if (!row.entries.is_null()) {
            EXPECT_EQ(member, row.entries) << row.what;
        }
    }
}

// 24 integer properties plus one 130-character value under a key with a bad sequence. The event's
// copy differs from the caller's because the key is repaired. The caller's container stays the
// same, and later changes to it leave the event untouched. The loop restores 'p100' and drops
// 'later', so both rows start from the same container.
TEST_F(ZEDEAnalyticsTest, RepairsAndCutsNeverReachTheCallersContainerNorItsLaterChangesTheEvent) {
    start();
    const std::string low = "\xED\xB0\x80";  // U+DC00 written on its own
    auto properties = std::make_shared<ZEDEEventProperties>();
    for (int i = 0; i < 24; ++i) {
        properties->setInt64(i, "p" + std::to_string(100 + i));
    }
    properties->setString(repeated(130, "v"), "k" + low);
    const struct {
        const char* what;
        std::shared_ptr<ZEDEAnalyticsTransmissionTarget> target;
    } rows[] = {{"event", nullptr},
                {"target's event", ZEDEAnalytics::transmissionTargetForToken("other-token")}};
    for (const auto& row : rows) {
        const auto before = properties->serializeToArray();
        // Flag 1 sends to the normal unit, so lastEvent finds it among kept logs.
        ZEDEAnalytics::trackEventWithTypedProperties("e", properties, row.target, 1);
        const auto event = lastEvent();
        ASSERT_TRUE(event && event->typedProperties) << row.what;
        const auto sent = event->typedProperties->serializeToArray();
        EXPECT_NE(sent, before) << row.what << ": the event's text is repaired";
        EXPECT_EQ(properties->serializeToArray(), before) << row.what;
        properties->setBool(true, "later").removePropertyForKey("p100");
        EXPECT_EQ(event->typedProperties->serializeToArray(), sent) << row.what;
        properties->removePropertyForKey("later");
        properties->setInt64(0, "p100");
    }
}

// Values from 3 to 86400 are taken. Out-of-range values give the error, and the interval then
// reads 3 after 2 and 86400 after 86401. After start, a new value is refused with a warning and
// the unit keeps 60.
TEST_F(ZEDEAnalyticsTest, TheTransmissionIntervalIsTakenOnlyInRangeAndBeforeStart) {
    const struct {
        std::uint64_t seconds;
        std::uint64_t interval;
        const char* error;
    } rows[] = {
        {2, 3,
         "The transmission interval is not valid, it should be between 3 second(s) and 86400 second(s) (1 "
         "day)."},
        {3, 3, nullptr},
        {86400, 86400, nullptr},
        {86401, 86400, "The transmission interval is not valid"},
    };
    for (const auto& row : rows) {
        log.clear();
        ZEDEAnalytics::setTransmissionInterval(row.seconds);
        EXPECT_EQ(ZEDEAnalytics::transmissionInterval(), row.interval) << row.seconds;
        EXPECT_THAT(log.containing(row.error ? row.error : "transmission interval is not valid"),
                    SizeIs(row.error ? 1 : 0))
            << row.seconds;
    }
    ZEDEAnalytics::setTransmissionInterval(60);
    start();
    // The interval set before start becomes the unit's flush interval.
    EXPECT_EQ(ZEDEAnalytics::sharedInstance()->channelUnit()->configuration().flushInterval, 60U);
    ZEDEAnalytics::setTransmissionInterval(10);
    EXPECT_EQ(ZEDEAnalytics::transmissionInterval(), 60U);
    EXPECT_THAT(log.containing("The transmission interval should be set before the ZEDEAnalytics service is "
                               "started."),
                SizeIs(1));
}

// Both calls are refused with the same message, which appears twice in all.
TEST_F(ZEDEAnalyticsTest, TrackingBeforeStartIsRefused) {
    ZEDEAnalytics::trackEvent("early");
    ZEDEAnalytics::trackPage("Early");
    EXPECT_THAT(log.containing("Analytics service hasn't been started."), SizeIs(2));
}

// Calls before setDelegate have no delegate to reach. Afterwards the event log brings all three
// callbacks in order, and the page log brings none.
TEST_F(ZEDEAnalyticsTest, ADelegateOfEventMethodsOnlyHearsOfEventsAlone) {
    start();
    auto delegate = std::make_shared<EventOnlyDelegate>();
    auto& service = *ZEDEAnalytics::sharedInstance();
    auto& unit = *service.channelUnit();
    auto event = std::make_shared<ZEDEEventLog>();
    auto page = std::make_shared<ZEDEPageLog>();
    const std::shared_ptr<ZEDEAbstractLog> logs[] = {event, page};
    for (const auto& sent : logs) {
        service.channelWillSendLog(unit, sent);
    }
    ZEDEAnalytics::setDelegate(delegate);
    for (const auto& sent : logs) {
        service.channelWillSendLog(unit, sent);
        service.channelDidSucceedSendingLog(unit, sent);
        service.channelDidFailSendingLog(unit, sent, ZEDEError{});
    }
    EXPECT_THAT(delegate->calls, ElementsAre("willSend", "succeeded", "failed"));
}

// Disabling deletes the rows of both units, ends the session and empties the history. Tracking
// while disabled stores nothing, and re-enabling starts a new session.
TEST_F(ZEDEAnalyticsTest, DisablingDeletesTheStoredLogsAndForgetsTheSessions) {
    start();
    ZEDEAnalytics::trackEvent("kept until disabled");
    ZEDEAnalytics::trackEvent("critical", {}, 2);
    // The two rows are the start-session log and the first event; the flag-2 event sits in the
    // critical unit.
    ASSERT_EQ(storedRows("Analytics"), 2);
    ZEDEAnalytics::setServiceEnabled(false);
    EXPECT_EQ(storedRows("Analytics"), 0);
    EXPECT_EQ(storedRows("Analytics_critical"), 0);
    EXPECT_FALSE(currentSession());
    EXPECT_THAT(ZEDESessionContext::sharedInstance()->sessionHistory(), IsEmpty());
    ZEDEAnalytics::trackEvent("while disabled");
    EXPECT_EQ(storedRows("Analytics"), 0);
    ZEDEAnalytics::setServiceEnabled(true);
    EXPECT_TRUE(currentSession()) << "a new session begins";
}

// The start string names a default target, so even an event without a target carries
// 'default-token'. Both rows keep all 25 properties, past the 20-item limit on plain events. Only
// the default-target event carries the user id.
TEST_F(ZEDEAnalyticsTest, TargetEventsKeepTheirPropertiesUncheckedAndCarryTheToken) {
    start("appsecret=secret;target=default-token");
    auto properties = std::make_shared<ZEDEEventProperties>();
    for (int i = 0; i < 25; ++i) {
        properties->setInt64(i, "p" + std::to_string(i));
    }
    auto target = ZEDEAnalytics::transmissionTargetForToken("other-token");
    // Asking again for the same token returns the same target instance.
    EXPECT_EQ(ZEDEAnalytics::transmissionTargetForToken("other-token"), target);
    ZEDEZedEzedid::setUserId("c:bob");
    const struct {
        std::shared_ptr<ZEDEAnalyticsTransmissionTarget> target;
        const char* token;
        std::optional<std::string> userId;
    } rows[] = {{target, "other-token", std::nullopt}, {nullptr, "default-token", "c:bob"}};
    for (const auto& row : rows) {
        ZEDEAnalytics::trackEventWithTypedProperties("targeted", properties, row.target, 1);
        const auto event = lastEvent();
        ASSERT_TRUE(event) << row.token;
        EXPECT_EQ(event->typedProperties->count(), 25U) << row.token;
        EXPECT_EQ(event->transmissionTargetTokens(), std::set<std::string>{row.token});
        EXPECT_EQ(event->userId, row.userId) << row.token;
    }
    // A disabled target refuses its event with one log line.
    target->setEnabled(false);
    ZEDEAnalytics::trackEvent("refused", {}, target, 1);
    EXPECT_THAT(log.containing("This transmission target is disabled."), SizeIs(1));
}

// Disabling the service reaches each target, a child target, the default target and a target made
// while disabled. Enabling brings every one of them back.
TEST_F(ZEDEAnalyticsTest, DisablingTheServiceDisablesItsTargetsAndEnablingBringsThemBack) {
    start("appsecret=secret;target=default-token");
    auto target = ZEDEAnalytics::transmissionTargetForToken("other-token");
    auto child = target->transmissionTargetForToken("child-token");
    ZEDEAnalytics::setServiceEnabled(false);
    EXPECT_FALSE(target->isEnabled());
    EXPECT_FALSE(child->isEnabled());
    EXPECT_FALSE(ZEDEAnalytics::sharedInstance()->defaultTransmissionTarget()->isEnabled());
    auto late = ZEDEAnalytics::transmissionTargetForToken("late-token");
    EXPECT_FALSE(late->isEnabled()) << "made under a disabled service";
    ZEDEAnalytics::setServiceEnabled(true);
    EXPECT_TRUE(target->isEnabled());
    EXPECT_TRUE(child->isEnabled());
    EXPECT_TRUE(late->isEnabled());
}

// A target switched off on its own comes back with every switch of the
// service to on, even when the service was on already.
TEST_F(ZEDEAnalyticsTest, SwitchingTheServiceOnWhileItIsOnSwitchesItsTargetsOnAgain) {
    start("appsecret=secret;target=default-token");
    auto target = ZEDEAnalytics::transmissionTargetForToken("other-token");
    auto child = target->transmissionTargetForToken("child-token");
    const auto defaultTarget = ZEDEAnalytics::sharedInstance()->defaultTransmissionTarget();
    target->setEnabled(false);
    // Switching the parent off is expected to switch off its child too, as the assertion checks.
    defaultTarget->setEnabled(false);
    ASSERT_FALSE(child->isEnabled());
    ZEDEAnalytics::setServiceEnabled(true);
    EXPECT_TRUE(target->isEnabled());
    EXPECT_TRUE(child->isEnabled());
    EXPECT_TRUE(defaultTarget->isEnabled());
    // The enabled state is stored under a key built from the token's text before '-':
    // 'other-token' gives '.../other'.
    EXPECT_TRUE(zedetest::FreshSettings::standard().boolForKey("ZSZedEzedidAnalyticsIsEnabled/other"));
}

// Only a switch reaches the targets: the application taking the service over
// from a library leaves them as they are.
TEST_F(ZEDEAnalyticsTest, AnApplicationTakingTheServiceOverFromALibraryLeavesItsTargetsAsTheyAre) {
    // The library starts Analytics first, then start lets the application take over, and the
    // target switched off under the library stays off.
    ZEDEZedEzedid::startFromLibraryWithServices({{ZEDEAnalytics::serviceClass()}});
    auto target = ZEDEAnalytics::transmissionTargetForToken("other-token");
    target->setEnabled(false);
    start();
    ASSERT_TRUE(ZEDEAnalytics::sharedInstance()->isStartedFromApplication());
    EXPECT_FALSE(target->isEnabled());
}

// With auto page tracking on before start, only the last page seen is kept and is sent once after
// start. A later page is then tracked normally, for two pages in all.
TEST_F(ZEDEAnalyticsTest, APageMissedBeforeStartIsSentOnceWhenTrackingIsOn) {
    ZEDEAnalyticsCategory::activateCategory();
    ZEDEAnalytics::setAutoPageTrackingEnabled(true);
    ZEDEAnalyticsCategory::ms_viewWillAppear("scrivloom::HistoryViewController");
    ZEDEAnalyticsCategory::ms_viewWillAppear("scrivloom::NoteInfoViewController");
    EXPECT_EQ(ZEDEAnalyticsCategory::missedPageViewName(), "NoteInfo");
    start();
    platform::Dispatch::drainMain();
    drain();
    const auto pages = kept->of<ZEDEPageLog>();
    ASSERT_THAT(pages, SizeIs(1));
    EXPECT_EQ(pages[0]->name, "NoteInfo");
    ZEDEAnalyticsCategory::ms_viewWillAppear("scrivloom::HistoryViewController");
    drain();
    EXPECT_THAT(kept->of<ZEDEPageLog>(), SizeIs(2));
}

// While isHidden returns true, no session starts. The become-active notification then starts one,
// and exactly one start-session log is taken in.
TEST_F(ZEDEAnalyticsTest, AStartWhileHiddenMakesNoSessionUntilTheApplicationIsActive) {
    bool hidden = true;
    ZEDEUtility::Application app;
    app.isHidden = [&hidden] { return hidden; };
    ZEDEUtility::registerApplication(app);
    start();
    EXPECT_FALSE(currentSession());
    hidden = false;
    platform::NotificationCenter::defaultCenter().post(platform::kApplicationWillBecomeActiveNotification,
                                                       nullptr);
    drain();
    EXPECT_TRUE(currentSession());
    EXPECT_THAT(kept->of<ZEDEStartSessionLog>(), SizeIs(1));
}

// Eight threads track ten events each while the main thread posts resign and become-active ten
// times. Odd threads use the shared target and also set its default property; even threads use the
// service with flags 1 and 2. All 80 events must be kept, and each NaN gives one 'must be finite'
// line.
TEST_F(ZEDEAnalyticsTest, EightThreadsTrackWhileTheApplicationComesAndGoes) {
    start("appsecret=secret;target=default-token");
    auto target = ZEDEAnalytics::transmissionTargetForToken("other-token");
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, target] {
            for (int i = 0; i < 10; ++i) {
                auto properties = std::make_shared<ZEDEEventProperties>();
                // Every event carries one NaN, so the 80 events yield exactly 80 finite-value
                // errors.
                properties->setInt64(i, "i").setDouble(std::nan(""), "nan");
                if (t % 2) {
                    target->propertyConfigurator()->setEventPropertyInt64(t, "thread");
                    target->trackEvent("threaded", std::shared_ptr<const ZEDEEventProperties>(properties));
                } else {
                    // An odd i uses flag 2, so half of these events go to the critical unit.
                    ZEDEAnalytics::trackEventWithTypedProperties("threaded", properties, i % 2 ? 2 : 1);
                }
            }
        });
    }
    for (int i = 0; i < 10; ++i) {
        platform::NotificationCenter::defaultCenter().post(platform::kApplicationDidResignActiveNotification,
                                                           nullptr);
        platform::NotificationCenter::defaultCenter().post(platform::kApplicationWillBecomeActiveNotification,
                                                           nullptr);
    }
    for (auto& thread : threads) {
        thread.join();
    }
    drain();
    EXPECT_THAT(kept->of<ZEDEEventLog>(), SizeIs(80));
    EXPECT_THAT(log.containing("must be finite"), SizeIs(80));
}

}  // namespace
