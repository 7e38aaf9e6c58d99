/*
 * Tests serialization, validation, equality and keyed archiving of event, page and start-session
 * logs. event() and page() build known good logs stamped through zedetest::stamped. changed()
 * applies one edit to a fresh log, so each table row differs from a good log in exactly one way.
 * The constructor records every level and registers the analytics archive classes, so validity
 * tests can count the verbose lines written and archive tests can round-trip logs through
 * ZEDEUtility.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ZedEzedid/Internals/Util/ZEDEUtility.h"
#include "ZedEzedidAnalytics/Internals/Model/ZEDEAnalyticsArchiveClasses.h"
#include "ZedEzedidAnalytics/Internals/Model/ZEDEEventLog.h"
#include "ZedEzedidAnalytics/Internals/Model/ZEDEPageLog.h"
#include "ZedEzedidAnalytics/Internals/Model/ZEDEStartSessionLog.h"
#include "tests/ZedEzedid/Internals/Model/ModelSamples.h"
#include "tests/ZedEzedid/LoggerFixture.h"

namespace {

using namespace zedezedid;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::SizeIs;

class ZEDEEventLogTest : public zedetest::LoggerFixture {
protected:
    ZEDEEventLogTest() {
        logEverything();
        ZEDERegisterAnalyticsArchiveClasses();
    }

    // Known good event: stamped, named, with an id and two typed properties, a long and then a
    // string, in the order AnEventIsWrittenWithItsNameIdAndTypedProperties expects.
    static std::shared_ptr<ZEDEEventLog> event() {
        auto log = std::make_shared<ZEDEEventLog>();
        zedetest::stamped(log);
        log->name = "Opened";
        log->eventId = "1B7D2E1C-0000-4000-8000-00000000000A";
        log->typedProperties = std::make_shared<ZEDEEventProperties>();
        log->typedProperties->setInt64(5, "count").setString("menu", "from");
        return log;
    }
    // Takes the pointer by value, edits the object in place and returns it, so it can wrap a
    // freshly made log inside an initializer.
    template <typename Log, typename Change>
    static std::shared_ptr<Log> changed(std::shared_ptr<Log> log, Change change) {
        change(*log);
        return log;
    }
    static std::shared_ptr<ZEDEPageLog> page() {
        auto log = std::make_shared<ZEDEPageLog>();
        zedetest::stamped(log);
        log->name = "Preferences";
        return log;
    }
};

// The compact text must equal the JSON text of the dictionary for awkward content too: non-ASCII
// and odd byte sequences, quotes, newline and control characters, very large and whole-number
// doubles, a boolean and a date. A page and a bare start-session log are checked the same way.
TEST_F(ZEDEEventLogTest, CompactTextIsTheTreesTextForEventsAndPages) {
    auto typed = event();
    typed->name =
        "Ge\xC3\xB6"
        "ffnet \"quick\"\n";
    typed->properties = ZEDEStringDictionary{{"\xE4\xB8\xAD", "\xED\xA0\x80"}, {"plain", "a/b"}};
    typed->typedProperties->setDouble(0.1, "ratio")
        .setDouble(1e300, "huge")
        .setDouble(-2.0, "whole")
        .setBool(true, "flag")
        .setDate(zedetest::utc(2020, 2, 29, 12), "when")
        .setString("\x01\x1f\x7f", "control");
    const std::vector<std::shared_ptr<ZEDEAbstractLog>> logs = {event(), typed, page(),
                                                                std::make_shared<ZEDEStartSessionLog>()};
    for (const auto& each : logs) {
        // className labels which log failed.
        EXPECT_EQ(each->serializeLogWithPrettyPrinting(false), ZEDEJsonText(each->serializeToDictionary()))
            << each->className();
    }
}

TEST_F(ZEDEEventLogTest, AnEventIsWrittenWithItsNameIdAndTypedProperties) {
    // The sid and timestamp come from zedetest::stamped. "properties" is absent because event()
    // sets none, while "device" is written.
    const auto json = event()->serializeToDictionary();
    EXPECT_EQ(json["type"], "event");
    EXPECT_EQ(json["sid"], "session/1");
    EXPECT_EQ(json["timestamp"], "2023-04-05T06:07:08.123Z");
    EXPECT_EQ(json["name"], "Opened");
    EXPECT_EQ(json["id"], "1B7D2E1C-0000-4000-8000-00000000000A");
    EXPECT_EQ(json["typedProperties"], ZEDEJson::parse(R"([
        {"type":"long","name":"count","value":5},{"type":"string","name":"from","value":"menu"}])"));
    EXPECT_FALSE(json.contains("properties"));
    EXPECT_TRUE(json.contains("device"));
}

// A default event writes only its type. Once set, an empty typed-property container is written as
// an empty array, but an empty string dictionary is still left out.
TEST_F(ZEDEEventLogTest, OptionalMembersAreLeftOutOrEmpty) {
    ZEDEEventLog bare;
    const auto json = bare.serializeToDictionary();
    EXPECT_EQ(json["type"], "event");
    for (const char* key : {"name", "id", "typedProperties", "properties"}) {
        EXPECT_FALSE(json.contains(key)) << key;
    }
    bare.typedProperties = std::make_shared<ZEDEEventProperties>();
    bare.properties = ZEDEStringDictionary{};
    EXPECT_EQ(bare.serializeToDictionary()["typedProperties"], ZEDEJson::array());
    EXPECT_FALSE(bare.serializeToDictionary().contains("properties"));
}

TEST_F(ZEDEEventLogTest, APageIsWrittenWithItsNameAndStringProperties) {
    auto log = page();
    log->properties = ZEDEStringDictionary{{"pane", "General"}};
    const auto json = log->serializeToDictionary();
    EXPECT_EQ(json["type"], "page");
    EXPECT_EQ(json["name"], "Preferences");
    EXPECT_EQ(json["properties"], ZEDEJson::parse(R"({"pane":"General"})"));
    EXPECT_FALSE(json.contains("id"));
}

// Each invalid log must write exactly one VERBOSE line naming the field; the device row matches
// only the field part of the message. Valid logs must write nothing.
TEST_F(ZEDEEventLogTest, ValidityNeedsANameAndForEventsAnId) {
    const struct {
        const char* what;
        std::shared_ptr<ZEDEAbstractLog> log;
        const char* message;
    } rows[] = {
        {"event without id", changed(event(), [](auto& l) { l.eventId.reset(); }),
         R"(ZEDEEventLog: "eventId" is not valid.)"},
        {"event without name", changed(event(), [](auto& l) { l.name.reset(); }),
         R"(ZEDEEventLog: "name" is not valid.)"},
        {"page without name", changed(page(), [](auto& l) { l.name.reset(); }),
         R"(ZEDEPageLog: "name" is not valid.)"},
        {"event without device", changed(event(), [](auto& l) { l.device.reset(); }),
         R"("device" is not valid.)"},
    };
    for (const auto& row : rows) {
        // Cleared per row so SizeIs(1) counts only this row's lines.
        log.clear();
        EXPECT_FALSE(row.log->isValid()) << row.what;
        ASSERT_THAT(log.texts(), SizeIs(1)) << row.what;
        EXPECT_THAT(log.texts()[0], HasSubstr("VERBOSE")) << row.what;
        EXPECT_THAT(log.texts()[0], HasSubstr(row.message)) << row.what;
    }
    log.clear();
    EXPECT_TRUE(event()->isValid());
    EXPECT_TRUE(page()->isValid());
    EXPECT_TRUE(log.texts().empty());
}

// Extra typed properties leave two events equal. A different id, a different or missing name, or
// added string properties make them unequal. A page with the event's name is unequal in both
// directions, so the class takes part in the comparison.
TEST_F(ZEDEEventLogTest, EqualityLooksAtNamesAndIdsButNotTypedProperties) {
    const auto base = event();
    auto otherProperties = event();
    otherProperties->typedProperties->setBool(true, "extra");
    EXPECT_TRUE(base->isEqual(*otherProperties));

    const std::vector<std::shared_ptr<ZEDEAbstractLog>> unequal{
        changed(event(), [](auto& l) { l.eventId = "other"; }),
        changed(event(), [](auto& l) { l.name = "Closed"; }),
        changed(event(), [](auto& l) { l.name.reset(); }),
        changed(event(),
                [](auto& l) {
                    l.properties = ZEDEStringDictionary{{"k", "v"}};
                }),
    };
    auto pageNamed = page();
    pageNamed->name = base->name;
    for (const auto& other : unequal) {
        // The compact text labels the failing log; value_or covers a failed serialization.
        EXPECT_FALSE(base->isEqual(*other)) << other->serializeLogWithPrettyPrinting(false).value_or("");
    }
    EXPECT_FALSE(pageNamed->isEqual(*base));
    EXPECT_FALSE(base->isEqual(*pageNamed));
    EXPECT_TRUE(page()->isEqual(*page()));
}

// An archive round trip must keep an equal event, equal typed properties and the same dictionary.
// Pages must round-trip too, and nothing may be logged.
TEST_F(ZEDEEventLogTest, EventsAndPagesReadBackFromTheirArchive) {
    const auto original = event();
    original->properties = ZEDEStringDictionary{{"k", "v"}};
    const auto restored =
        ZEDEUtility::unarchiveKeyedObject<ZEDEEventLog>(ZEDEUtility::archiveKeyedData(original));
    ASSERT_TRUE(restored);
    EXPECT_TRUE(restored->isEqual(*original));
    ASSERT_TRUE(restored->typedProperties);
    EXPECT_TRUE(restored->typedProperties->isEqual(*original->typedProperties));
    EXPECT_EQ(restored->serializeToDictionary(), original->serializeToDictionary());

    const auto pageLog = page();
    const auto restoredPage =
        ZEDEUtility::unarchiveKeyedObject<ZEDEPageLog>(ZEDEUtility::archiveKeyedData(pageLog));
    ASSERT_TRUE(restoredPage);
    EXPECT_TRUE(restoredPage->isEqual(*pageLog));
    EXPECT_TRUE(log.texts().empty());
}

// A start-session log is a ZEDENoAutoAssignSessionIdLog and writes its own sid. It keeps the sid
// through the archive, and the restored log equals the source but not a page.
TEST_F(ZEDEEventLogTest, AStartSessionLogCarriesTheSessionItAnnounces) {
    auto log = zedetest::stamped(std::make_shared<ZEDEStartSessionLog>());
    log->sid = "6B1F4D52-9C41-4E0B-8E57-1D0C5B3A2F10";
    const auto json = log->serializeToDictionary();
    EXPECT_EQ(json["type"], "startSession");
    EXPECT_EQ(json["sid"], "6B1F4D52-9C41-4E0B-8E57-1D0C5B3A2F10");
    EXPECT_TRUE(log->isValid());
    EXPECT_TRUE(dynamic_cast<const ZEDENoAutoAssignSessionIdLog*>(log.get()));

    const auto restored =
        ZEDEUtility::unarchiveKeyedObject<ZEDEStartSessionLog>(ZEDEUtility::archiveKeyedData(log));
    ASSERT_TRUE(restored);
    EXPECT_TRUE(restored->isEqual(*log));
    EXPECT_EQ(restored->sid, log->sid);
    EXPECT_FALSE(restored->isEqual(*page()));
}

}  // namespace
