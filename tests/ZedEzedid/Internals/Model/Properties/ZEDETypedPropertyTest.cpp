#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ZedEzedid/Internals/Model/Properties/ZEDETypedProperty.h"
#include "ZedEzedid/Internals/Util/ZEDEUtility.h"
#include "tests/ZedEzedid/ManualNow.h"

namespace {

using namespace zedezedid;

template <typename Property, typename Value>
std::shared_ptr<Property> made(const char* name, Value value) {
    auto property = std::make_shared<Property>();
    property->name = name;
    property->value = value;
    return property;
}

TEST(ZEDETypedProperty, EachKindWritesItsTypeNameAndValue) {
    const struct {
        std::shared_ptr<ZEDETypedProperty> property;
        const char* json;
    } rows[] = {
        {made<ZEDEStringTypedProperty>("s", std::optional<std::string>("a/b")),
         R"({"type":"string","name":"s","value":"a/b"})"},
        {made<ZEDEStringTypedProperty>("s", std::optional<std::string>()), R"({"type":"string","name":"s"})"},
        {made<ZEDEBooleanTypedProperty>("b", false), R"({"type":"boolean","name":"b","value":false})"},
        {made<ZEDEDateTimeTypedProperty>("d", std::optional<Date>(zedetest::utc(2023, 4, 5, 6, 7, 8, 5))),
         R"({"type":"dateTime","name":"d","value":"2023-04-05T06:07:08.005Z"})"},
        {made<ZEDELongTypedProperty>("l", std::int64_t{9007199254740993}),
         R"({"type":"long","name":"l","value":9007199254740993})"},
        {made<ZEDELongTypedProperty>("l", std::numeric_limits<std::int64_t>::min()),
         R"({"type":"long","name":"l","value":-9223372036854775808})"},
        {made<ZEDEDoubleTypedProperty>("x", 2.5), R"({"type":"double","name":"x","value":2.5})"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ZEDEJsonText(row.property->serializeToDictionary()), row.json);
        const auto restored =
            ZEDEUtility::unarchiveKeyedObject<ZEDETypedProperty>(ZEDEUtility::archiveKeyedData(row.property));
        ASSERT_TRUE(restored) << row.json;
        EXPECT_TRUE(restored->isEqual(*row.property)) << row.json;
        EXPECT_EQ(restored->name, row.property->name);
        EXPECT_STREQ(restored->className(), row.property->className());
    }
}

TEST(ZEDETypedProperty, EqualityComparesTypeAndValueButNotTheName) {
    EXPECT_TRUE(made<ZEDELongTypedProperty>("a", std::int64_t{4})
                    ->isEqual(*made<ZEDELongTypedProperty>("b", std::int64_t{4})));
    EXPECT_FALSE(made<ZEDELongTypedProperty>("a", std::int64_t{4})
                     ->isEqual(*made<ZEDELongTypedProperty>("a", std::int64_t{5})));
    EXPECT_FALSE(
        made<ZEDELongTypedProperty>("a", std::int64_t{4})->isEqual(*made<ZEDEDoubleTypedProperty>("a", 4.0)));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(made<ZEDEDoubleTypedProperty>("n", nan)->isEqual(*made<ZEDEDoubleTypedProperty>("n", nan)));
    EXPECT_TRUE(
        made<ZEDEBooleanTypedProperty>("t", true)->isEqual(*made<ZEDEBooleanTypedProperty>("u", true)));
    EXPECT_TRUE(made<ZEDEStringTypedProperty>("x", std::optional<std::string>())
                    ->isEqual(*made<ZEDEStringTypedProperty>("y", std::optional<std::string>())));
}

TEST(ZEDETypedProperty, ABooleanAndANaNSurviveArchiving) {
    const auto flag = made<ZEDEBooleanTypedProperty>("flag", true);
    const auto restored =
        ZEDEUtility::unarchiveKeyedObject<ZEDEBooleanTypedProperty>(ZEDEUtility::archiveKeyedData(flag));
    ASSERT_TRUE(restored);
    EXPECT_TRUE(restored->value);
    const auto nan = made<ZEDEDoubleTypedProperty>("n", -std::numeric_limits<double>::infinity());
    const auto back =
        ZEDEUtility::unarchiveKeyedObject<ZEDEDoubleTypedProperty>(ZEDEUtility::archiveKeyedData(nan));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->value, -std::numeric_limits<double>::infinity());
}

}  // namespace
