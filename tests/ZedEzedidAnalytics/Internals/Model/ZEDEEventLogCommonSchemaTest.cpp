/*
 * Checks how an event log with typed properties is turned into a Common Schema log for a
 * transmission target token. Each test builds an event through eventWith and converts it with
 * toCommonSchemaLogForTargetToken or toCommonSchemaLogsWithFlags. It then compares the resulting
 * data and metadata trees, read through dataOf and metadataOf, against parsed JSON. The logger
 * fixture records every line, and warnings() pulls out only the analytics warning messages, so
 * tests can assert which properties were dropped and why. Table tests clear the recorded log
 * before each row so warnings from one row never leak into the next.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <regex>

#include "ZedEzedidAnalytics/Internals/Model/ZEDEEventLog.h"
#include "tests/ZedEzedid/Internals/Model/ModelSamples.h"
#include "tests/ZedEzedid/LoggerFixture.h"

namespace {

using namespace zedezedid;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The part of this token before the first dash becomes the iKey: TheEventBecomesALogForTheTarget
// expects "o:4d5e6f".
constexpr const char kToken[] = "4d5e6f-aa11-bb22-cc33";

class ZEDEEventLogCommonSchemaTest : public zedetest::LoggerFixture {
protected:
    // Records every level, so warnings() sees all logged lines.
    ZEDEEventLogCommonSchemaTest() { logEverything(); }

    // Builds a stamped event with a fixed name and id and a fresh typed property container, then
    // lets the caller fill it; each call returns a separate log, so rows share no state.
    static std::shared_ptr<ZEDEEventLog> eventWith(const std::function<void(ZEDEEventProperties&)>& fill) {
        auto log = std::make_shared<ZEDEEventLog>();
        zedetest::stamped(log);
        log->name = "Exported";
        log->eventId = "id";
        log->typedProperties = std::make_shared<ZEDEEventProperties>();
        fill(*log->typedProperties);
        return log;
    }
    // Yields an empty tree when the log has no data or the data has no properties, so tests can
    // compare against parse("null") without checking for null first.
    static ZEDEPropertyTree dataOf(const ZEDECommonSchemaLog& log) {
        return log.data ? log.data->properties().value_or(ZEDEPropertyTree()) : ZEDEPropertyTree();
    }
    // Same fallback as dataOf for the metadata extension, which may be missing at either level.
    static ZEDEPropertyTree metadataOf(const ZEDECommonSchemaLog& log) {
        return log.ext && log.ext->metadataExt ? log.ext->metadataExt->metadata().value_or(ZEDEPropertyTree())
                                               : ZEDEPropertyTree();
    }
    // The warning lines, each without the call site before the message.
    std::vector<std::string> warnings() const {
        std::vector<std::string> messages;
        static const std::regex pattern(R"(\[ZedEzedidAnalytics\] WARNING: .*/[0-9]+ (.*)$)");
        for (const auto& line : log.texts()) {
            // Lines of other levels or tags fail the full match and are skipped.
            if (std::smatch match; std::regex_match(line, match, pattern)) {
                messages.push_back(match[1]);
            }
        }
        return messages;
    }
};

TEST_F(ZEDEEventLogCommonSchemaTest, TheEventBecomesALogForTheTarget) {
    auto event = eventWith([](auto& p) { p.setString("v", "s"); });
    // Any shared pointer works as the tag; the test checks that the same pointer reaches the
    // Common Schema log.
    auto owner = std::make_shared<int>(1);
    event->tag = owner;
    // The flags value 2 must come through unchanged in log->flags.
    const auto log = event->toCommonSchemaLogForTargetToken(kToken, 2);
    ASSERT_TRUE(log);
    EXPECT_EQ(log->ver, "3.0");
    EXPECT_EQ(log->name, "Exported");
    EXPECT_EQ(log->iKey, "o:4d5e6f");
    EXPECT_EQ(log->flags, 2);
    EXPECT_EQ(log->timestamp, event->timestamp);
    EXPECT_EQ(log->tag, owner);
    // The converted log must pass isValid, and serializeToDictionary must put the typed properties
    // under "data" as plain values.
    EXPECT_TRUE(log->isValid());
    const auto json = log->serializeToDictionary();
    EXPECT_EQ(json["data"], ZEDEJson::parse(R"({"s":"v"})"));
    EXPECT_EQ(json["name"], "Exported");
}

// Dotted names become nested objects in data. Metadata mirrors the same path through "f" levels
// only for numbers and dates, so the string and boolean rows expect no metadata ("null").
TEST_F(ZEDEEventLogCommonSchemaTest, DottedNamesMakeTreesAndTypedValuesMetadata) {
    const struct {
        const char* what;
        std::function<void(ZEDEEventProperties&)> fill;
        const char* data;
        const char* metadata;
    } rows[] = {
        {"long under a.b", [](auto& p) { p.setInt64(5, "a.b"); }, R"({"a":{"b":5}})",
         R"({"f":{"a":{"f":{"b":4}}}})"},
        {"top-level double", [](auto& p) { p.setDouble(1.5, "x"); }, R"({"x":1.5})", R"({"f":{"x":6}})"},
        {"string", [](auto& p) { p.setString("v", "s"); }, R"({"s":"v"})", "null"},
        {"boolean", [](auto& p) { p.setBool(true, "b.c"); }, R"({"b":{"c":true}})", "null"},
        {"date-time", [](auto& p) { p.setDate(zedetest::utc(2020, 1, 2, 3, 4, 5, 6), "when"); },
         R"({"when":"2020-01-02T03:04:05.006Z"})", R"({"f":{"when":9}})"},
        {"siblings share levels",
         [](auto& p) { p.setInt64(1, "a.b.c").setDouble(2, "a.b.d").setString("t", "a.e").setInt64(3, "z"); },
         R"({"a":{"b":{"c":1,"d":2.0},"e":"t"},"z":3})",
         R"({"f":{"a":{"f":{"b":{"f":{"c":4,"d":6}}}},"z":4}})"},
        {"string beside typed values", [](auto& p) { p.setString("t", "a.s").setInt64(7, "a.n"); },
         R"({"a":{"n":7,"s":"t"}})", R"({"f":{"a":{"f":{"n":4}}}})"},
    };
    for (const auto& row : rows) {
        // Cleared per row so warnings() sees only this row's conversion; the row name labels any
        // failure.
        log.clear();
        const auto csLog = eventWith(row.fill)->toCommonSchemaLogForTargetToken(kToken, 0);
        EXPECT_EQ(dataOf(*csLog), ZEDEPropertyTree::parse(row.data)) << row.what;
        EXPECT_EQ(metadataOf(*csLog), ZEDEPropertyTree::parse(row.metadata)) << row.what;
        // None of these rows conflict, so no warning is allowed.
        EXPECT_THAT(warnings(), IsEmpty()) << row.what;
    }
}

// baseType and baseData are kept only together, with baseType a string and baseData an object;
// otherwise the offending entries are dropped. A number baseType with baseData drops both, leaving
// an empty tree, while a number baseType alone is dropped silently. The "start alike" row shows
// whole keys are matched, not prefixes. In the "baseData as a value" row the string is dropped and
// the object kept.
TEST_F(ZEDEEventLogCommonSchemaTest, BaseTypeAndBaseDataComeTogetherOrNotAtAll) {
    const struct {
        const char* what;
        std::function<void(ZEDEEventProperties&)> fill;
        const char* data;
        std::vector<std::string> warnings;
    } rows[] = {
        {"both kept",
         [](auto& p) { p.setString("T", "baseType").setInt64(1, "baseData.x"); },
         R"({"baseType":"T","baseData":{"x":1}})",
         {}},
        {"baseType alone",
         [](auto& p) { p.setString("T", "baseType").setInt64(1, "other"); },
         R"({"other":1})",
         {"baseType was set but baseData is missing."}},
        {"baseData alone",
         [](auto& p) { p.setInt64(1, "baseData.x").setInt64(2, "baseData.y").setBool(true, "k"); },
         R"({"k":true})",
         {"baseData was set but baseType is missing or invalid."}},
        {"baseType not a string",
         [](auto& p) { p.setInt64(3, "baseType").setString("v", "baseData.x"); },
         "null",
         {"baseData was set but baseType is missing or invalid."}},
        {"baseType not a string, no baseData",
         [](auto& p) { p.setInt64(3, "baseType").setInt64(1, "k"); },
         R"({"k":1})",
         {}},
        {"baseType as an object",
         [](auto& p) { p.setString("v", "baseType.y").setInt64(1, "k"); },
         R"({"k":1})",
         {"baseType must not be an object."}},
        {"baseData as a value",
         [](auto& p) { p.setString("T", "baseType").setString("v", "baseData").setInt64(1, "baseData.x"); },
         R"({"baseType":"T","baseData":{"x":1}})",
         {"baseData must be an object."}},
        {"names that only start alike",
         [](auto& p) { p.setInt64(1, "baseDataX").setInt64(2, "baseTypeY"); },
         R"({"baseDataX":1,"baseTypeY":2})",
         {}},
    };
    for (const auto& row : rows) {
        log.clear();
        const auto csLog = eventWith(row.fill)->toCommonSchemaLogForTargetToken(kToken, 0);
        EXPECT_EQ(dataOf(*csLog), ZEDEPropertyTree::parse(row.data)) << row.what;
        // Compares the whole warning list, so an extra, missing or reordered warning fails the
        // row.
        EXPECT_EQ(warnings(), row.warnings) << row.what;
    }
}

// Although "a" was set first, the data text must list baseType and then baseData ahead of other
// keys; comparing text rather than a parsed tree is what checks this order.
TEST_F(ZEDEEventLogCommonSchemaTest, BaseDataKeepsItsPlaceFirstInTheLine) {
    const auto csLog = eventWith([](auto& p) {
                           p.setInt64(1, "a").setString("T", "baseType").setDouble(0.5, "baseData.v");
                       })->toCommonSchemaLogForTargetToken(kToken, 0);
    EXPECT_EQ(ZEDEJsonText(csLog->serializeToDictionary()["data"]),
              R"({"baseType":"T","baseData":{"v":0.5},"a":1})");
}

// When a dotted name runs through a place already holding a value, the earlier value stays. The
// later one is dropped with one warning naming its last key segment and adds nothing to metadata.
// In the last row "A" and "a" are different keys, so only "c" is refused.
TEST_F(ZEDEEventLogCommonSchemaTest, AValueWhosePlaceIsTakenIsRefusedWithoutMetadata) {
    const struct {
        const char* what;
        std::function<void(ZEDEEventProperties&)> fill;
        const char* data;
        const char* metadata;
        const char* warning;
    } rows[] = {
        {"string a beside long a.b", [](auto& p) { p.setString("s", "a").setInt64(5, "a.b"); },
         R"({"a":"s"})", "null", "Property key 'b' already has a value, choosing one."},
        {"long a beside long a.b", [](auto& p) { p.setInt64(1, "a").setInt64(5, "a.b"); }, R"({"a":1})",
         R"({"f":{"a":4}})", "Property key 'b' already has a value, choosing one."},
        {"long a.b beside long a.b.c", [](auto& p) { p.setInt64(1, "a.b").setInt64(2, "a.b.c.d"); },
         R"({"a":{"b":1}})", R"({"f":{"a":{"f":{"b":4}}}})",
         "Property key 'd' already has a value, choosing one."},
        {"typed sibling already placed",
         [](auto& p) { p.setDouble(1, "A").setString("s", "a.b").setInt64(2, "a.b.c"); },
         R"({"A":1.0,"a":{"b":"s"}})", R"({"f":{"A":6}})",
         "Property key 'c' already has a value, choosing one."},
    };
    for (const auto& row : rows) {
        log.clear();
        const auto csLog = eventWith(row.fill)->toCommonSchemaLogForTargetToken(kToken, 0);
        EXPECT_EQ(dataOf(*csLog), ZEDEPropertyTree::parse(row.data)) << row.what;
        EXPECT_EQ(metadataOf(*csLog), ZEDEPropertyTree::parse(row.metadata)) << row.what;
        EXPECT_THAT(warnings(), ElementsAre(row.warning)) << row.what;
    }
}

// Conversion drops the baseType.x clash, yet the caller's typed properties must serialize the same
// afterwards, across two conversions with different tokens.
TEST_F(ZEDEEventLogCommonSchemaTest, TheCallersPropertiesStayAsTheyWere) {
    auto event =
        eventWith([](auto& p) { p.setString("T", "baseType").setInt64(1, "baseType.x").setInt64(2, "k"); });
    const auto before = event->typedProperties->serializeToArray();
    event->toCommonSchemaLogForTargetToken(kToken, 0);
    event->toCommonSchemaLogForTargetToken("other-token", 0);
    EXPECT_EQ(event->typedProperties->serializeToArray(), before);
}

// An empty container and no container must both give no data, no metadata extension and no "data"
// key, while ext still exists. The loop tests the empty container first, then resets it on the
// same event.
TEST_F(ZEDEEventLogCommonSchemaTest, NoTypedPropertiesGiveNoDataAndNoMetadata) {
    auto event = eventWith([](auto&) {});
    for (const bool withContainer : {true, false}) {
        if (!withContainer) {
            event->typedProperties.reset();
        }
        const auto csLog = event->toCommonSchemaLogForTargetToken(kToken, 0);
        EXPECT_FALSE(csLog->data) << withContainer;
        ASSERT_TRUE(csLog->ext) << withContainer;
        EXPECT_FALSE(csLog->ext->metadataExt) << withContainer;
        EXPECT_FALSE(csLog->serializeToDictionary().contains("data")) << withContainer;
    }
}

TEST_F(ZEDEEventLogCommonSchemaTest, EachTargetGetsItsOwnLog) {
    auto event = eventWith([](auto& p) { p.setInt64(1, "n"); });
    // The tokens come from a std::set, ordered "aaa-1" before "bbb-2". The logs must follow that
    // order, each iKey built from the token part before the dash.
    event->setTransmissionTargetTokens(std::set<std::string>{"aaa-1", "bbb-2"});
    const auto logs = event->toCommonSchemaLogsWithFlags(1);
    ASSERT_TRUE(logs);
    ASSERT_EQ(logs->size(), 2U);
    EXPECT_EQ((*logs)[0]->iKey, "o:aaa");
    EXPECT_EQ((*logs)[1]->iKey, "o:bbb");
    // Every target gets the same data and metadata.
    for (const auto& csLog : *logs) {
        EXPECT_EQ(dataOf(*csLog), ZEDEPropertyTree::parse(R"({"n":1})"));
        EXPECT_EQ(metadataOf(*csLog), ZEDEPropertyTree::parse(R"({"f":{"n":4}})"));
    }
}

}  // namespace
