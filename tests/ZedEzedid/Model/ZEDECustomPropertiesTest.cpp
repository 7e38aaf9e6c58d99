/*
 * Tests ZEDECustomProperties, which checks each key and value before storing it and logs one line
 * for each refusal or override. Also tests ZEDECustomPropertiesLog, which serializes a copy of the
 * stored map and survives a keyed archive round trip. The fixture turns on verbose logging, and
 * onlyLine reads and clears the log after each call, so every check expects exactly one line or
 * none.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

#include "ZedEzedid/Internals/Model/ZEDECustomPropertiesLog.h"
#include "ZedEzedid/Internals/Util/ZEDEUtility.h"
#include "ZedEzedid/Model/ZEDECustomProperties.h"
#include "tests/ZedEzedid/Internals/Model/ModelSamples.h"
#include "tests/ZedEzedid/LoggerFixture.h"

namespace {

using namespace zedezedid;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class ZEDECustomPropertiesTest : public zedetest::LoggerFixture {
protected:
    ZEDECustomPropertiesTest() { logEverything(); }

    // The one line the last call logged, or "" when it logged nothing.
    std::string onlyLine() {
        const auto texts = log.texts();
        log.clear();
        return texts.size() == 1 ? texts[0] : texts.empty() ? "" : "(several lines)";
    }

    ZEDECustomProperties properties;
};

// A key must start with an ASCII letter, continue with ASCII letters or digits, and be at most 128
// long. So 128 k's pass, 129 fail with the length message, and é fails the pattern.
TEST_F(ZEDECustomPropertiesTest, KeysFollowThePatternAndTheLengthLimit) {
    const struct {
        std::string key;
        bool accepted;
        const char* message;
    } rows[] = {
        {"abc1", true, ""},
        {"1abc", false, R"(ERROR: )"},
        {"a-b", false, R"(Custom property "a-b" must match "^[a-zA-Z][a-zA-Z0-9]*$")"},
        {"", false, R"(Custom property "" must match)"},
        {"a\xc3\xa9", false, "must match"},
        {std::string(128, 'k'), true, ""},
        {std::string(129, 'k'), false, "length cannot be longer than \"128\" characters."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(properties.isValidKey(row.key), row.accepted);
        const auto line = onlyLine();
        if (*row.message) {
            EXPECT_THAT(line, HasSubstr(row.message));
        } else {
            EXPECT_EQ(line, "");
        }
    }
    // An absent key fails the pattern check and is shown as (null) in the message.
    EXPECT_FALSE(properties.isValidKey(std::nullopt));
    EXPECT_THAT(onlyLine(), HasSubstr("Custom property \"(null)\" must match"));
}

// Sixty keys fill the map. A sixty-first new key is refused with an error, checked once for the
// level and once for the text. Setting or clearing a key already present still succeeds, with a
// warning that it will be overridden.
TEST_F(ZEDECustomPropertiesTest, SixtyKeysAtMostButAKnownKeyMayBeSetAgain) {
    for (int i = 0; i < 60; ++i) {
        properties.setNumber(i, "k" + std::to_string(i));
    }
    log.clear();
    properties.setString("x", "k60");
    EXPECT_THAT(onlyLine(), HasSubstr(R"(ERROR: )"));
    properties.setString("x", "k60");
    EXPECT_THAT(onlyLine(), HasSubstr(R"(Custom properties cannot contain more than "60" items.)"));
    properties.setString("x", "k3");
    EXPECT_THAT(onlyLine(), HasSubstr(R"(WARNING: )"));
    properties.clearPropertyForKey("k4");
    EXPECT_THAT(onlyLine(),
                HasSubstr(R"(Custom property "k4" is already set or cleared and will be overridden.)"));
    // The copy shows k3 replaced by the string, k4 holding the clear marker and k60 absent.
    const auto copy = properties.propertiesImmutableCopy();
    EXPECT_EQ(copy.size(), 60U);
    EXPECT_EQ(copy.at("k3"), ZEDECustomPropertyValue(std::string("x")));
    EXPECT_EQ(copy.at("k4"), ZEDECustomPropertyValue(ZEDECustomPropertyClear{}));
    EXPECT_FALSE(copy.contains("k60"));
}

TEST_F(ZEDECustomPropertiesTest, ValuesMustBePresentFiniteAndShort) {
    // NaN, infinities and absent values are refused before storing; for an absent value the
    // message points to clearing instead.
    properties.setNumber(std::numeric_limits<double>::quiet_NaN(), "nan");
    EXPECT_THAT(onlyLine(), HasSubstr("Custom property value cannot be NaN or infinite."));
    properties.setNumber(-std::numeric_limits<double>::infinity(), "inf");
    EXPECT_THAT(onlyLine(), HasSubstr("Custom property value cannot be NaN or infinite."));
    properties.setNumber(std::nullopt, "none");
    EXPECT_THAT(onlyLine(), HasSubstr("Custom property value cannot be null, did you mean to call clear?"));
    properties.setString(std::nullopt, "none");
    EXPECT_THAT(onlyLine(), HasSubstr("did you mean to call clear?"));
    properties.setDate(std::nullopt, "none");
    EXPECT_THAT(onlyLine(), HasSubstr("did you mean to call clear?"));
    properties.setString(std::string(129, 's'), "long");
    EXPECT_THAT(onlyLine(),
                HasSubstr("Custom property value length cannot be longer than \"128\" characters."));
    // 128 UTF-16 units: 64 characters outside the basic plane.
    std::string astral;
    // Each of these four-byte characters counts as two UTF-16 units, so 64 of them reach exactly
    // 128, and one more ASCII letter makes 129.
    for (int i = 0; i < 64; ++i) {
        astral += "\xf0\x9f\x98\x80";
    }
    // Of the chained calls only emojiPlus is refused, so one line is logged, and the 128-unit
    // string and the empty string are kept.
    properties.setString(astral, "emoji").setString(astral + "a", "emojiPlus").setString("", "empty");
    EXPECT_THAT(log.texts(), ElementsAre(HasSubstr("cannot be longer than")));
    log.clear();
    // A refused key does not look at the value.
    properties.setNumber(std::numeric_limits<double>::quiet_NaN(), "1bad");
    EXPECT_THAT(onlyLine(), HasSubstr("must match"));
    // Only emoji and empty survived all the refusals above.
    EXPECT_EQ(properties.propertiesImmutableCopy().size(), 2U);
}

TEST_F(ZEDECustomPropertiesTest, TheLogListsEachValueWithItsKind) {
    // Entries are written sorted by name, each with its type, and the clear entry has no value.
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so its exact digits show it stayed
    // an integer. The date uses the ISO 8601 form with milliseconds.
    properties.setBool(true, "flag")
        .setNumber(1, "one")
        .setNumber(2.5, "half")
        .setNumber(9007199254740993LL, "big")
        .setDate(zedetest::utc(2023, 4, 5, 6, 7, 8, 5), "when")
        .setString("a/b", "text")
        .clearPropertyForKey("gone");
    auto log = zedetest::stamped(std::make_shared<ZEDECustomPropertiesLog>());
    log->properties = properties.propertiesImmutableCopy();
    EXPECT_EQ(log->type, "customProperties");
    EXPECT_EQ(ZEDEJsonText(log->serializeToDictionary()["properties"]),
              R"([{"type":"number","value":9007199254740993,"name":"big"},)"
              R"({"type":"boolean","value":true,"name":"flag"},)"
              R"({"type":"clear","name":"gone"},)"
              R"({"type":"number","value":2.5,"name":"half"},)"
              R"({"type":"number","value":1,"name":"one"},)"
              R"({"type":"string","value":"a/b","name":"text"},)"
              R"({"type":"dateTime","value":"2023-04-05T06:07:08.005Z","name":"when"}])");
    EXPECT_TRUE(log->isValid());

    // After the archive round trip, 1 comes back as std::int64_t and 2.5 as double, so integer and
    // floating values keep their kinds.
    const auto restored =
        ZEDEUtility::unarchiveKeyedObject<ZEDECustomPropertiesLog>(ZEDEUtility::archiveKeyedData(log));
    ASSERT_TRUE(restored);
    EXPECT_TRUE(restored->isEqual(*log));
    EXPECT_EQ(restored->type, "customProperties");
    EXPECT_EQ(std::get<bool>(restored->properties->at("flag")), true);
    EXPECT_EQ(std::get<std::int64_t>(restored->properties->at("one")), 1);
    EXPECT_EQ(std::get<double>(restored->properties->at("half")), 2.5);
}

// An empty map is invalid and logs which field failed; with no map at all, the dictionary leaves
// the properties key out.
TEST_F(ZEDECustomPropertiesTest, ALogWithoutPropertiesIsNotValid) {
    auto log = zedetest::stamped(std::make_shared<ZEDECustomPropertiesLog>());
    log->properties = ZEDECustomPropertyMap{};
    EXPECT_FALSE(log->isValid());
    EXPECT_THAT(onlyLine(), HasSubstr(R"(ZEDECustomPropertiesLog: "properties" is not valid.)"));
    log->properties.reset();
    EXPECT_FALSE(log->isValid());
    EXPECT_FALSE(log->serializeToDictionary().contains("properties"));
}

// Four threads set ten distinct keys each, forty in all and below the sixty limit, so every key
// must appear in the copy.
TEST_F(ZEDECustomPropertiesTest, SettersFromManyThreadsNeverLoseAValue) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([this, t] {
            for (int i = 0; i < 10; ++i) {
                properties.setNumber(i, "t" + std::to_string(t) + "n" + std::to_string(i));
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(properties.propertiesImmutableCopy().size(), 40U);
}

}  // namespace
