#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ZedEzedid/Internals/Model/ZEDELogContainer.h"
#include "ZedEzedid/Internals/Model/ZEDELogWithProperties.h"
#include "tests/ZedEzedid/Internals/Model/ModelSamples.h"
#include "tests/ZedEzedid/LoggerFixture.h"

namespace {

using namespace zedezedid;
using ::testing::HasSubstr;

class ZEDELogContainerTest : public zedetest::LoggerFixture {
protected:
    ZEDELogContainerTest() { logEverything(); }
};

TEST_F(ZEDELogContainerTest, AnEmptyContainerIsInvalidAndSerialisesToAnEmptyList) {
    ZEDELogContainer container("batch", {});
    EXPECT_EQ(container.serializeLog(), R"({"logs":[]})");
    EXPECT_FALSE(container.isValid());
    EXPECT_THAT(log.texts(),
                ::testing::ElementsAre(HasSubstr("ZEDELogContainer: there are no logs in container.")));
}

TEST_F(ZEDELogContainerTest, SlashesComeBackExactly) {
    auto first = zedetest::stamped(std::make_shared<ZEDELogWithProperties>());
    first->properties = ZEDEStringDictionary{{"url", "a/b"}, {"escaped", "a\\/b"}};
    ZEDELogContainer container("batch", {first});
    const auto text = *container.serializeLog();
    EXPECT_THAT(text, HasSubstr(R"("properties":{"escaped":"a\\/b","url":"a/b"})"));
    const auto parsed = ZEDEJson::parse(text);
    EXPECT_EQ(parsed["logs"][0]["properties"]["url"], "a/b");
    EXPECT_EQ(parsed["logs"][0]["properties"]["escaped"], "a\\/b");
    EXPECT_FALSE(text.find("batch") != std::string::npos);
    EXPECT_EQ(*container.serializeLogWithPrettyPrinting(true), ZEDEJsonText(parsed, true));
}

TEST_F(ZEDELogContainerTest, OneInvalidLogMakesTheContainerInvalid) {
    auto valid = zedetest::stamped(std::make_shared<ZEDEAbstractLog>());
    auto invalid = zedetest::stamped(std::make_shared<ZEDEAbstractLog>());
    invalid->device.reset();
    EXPECT_TRUE(ZEDELogContainer("b", {valid, valid}).isValid());
    EXPECT_FALSE(ZEDELogContainer("b", {valid, invalid, valid}).isValid());
    EXPECT_EQ(log.containing("is not valid.").size(), 1U);
}

TEST_F(ZEDELogContainerTest, PropertiesLogsWriteOnlyNonEmptyProperties) {
    auto log = zedetest::stamped(std::make_shared<ZEDELogWithProperties>());
    log->properties = ZEDEStringDictionary{};
    EXPECT_FALSE(log->serializeToDictionary().contains("properties"));
    log->properties = ZEDEStringDictionary{{"k", "v"}};
    EXPECT_EQ(log->serializeToDictionary()["properties"], ZEDEJson::parse(R"({"k":"v"})"));
    auto other = zedetest::stamped(std::make_shared<ZEDELogWithProperties>());
    EXPECT_FALSE(log->isEqual(*other));
    other->properties = log->properties;
    EXPECT_TRUE(log->isEqual(*other));
}

}  // namespace
