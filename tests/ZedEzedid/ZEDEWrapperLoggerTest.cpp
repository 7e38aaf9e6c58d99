/*
 * Checks that the wrapper logger goes through the same level filter and the same handler as the
 * client's own logging, passing its tag and level through unchanged.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ZedEzedid/ZEDEWrapperLogger.h"
#include "tests/ZedEzedid/LoggerFixture.h"

namespace zedetest {
namespace {

using zedezedid::ZEDELogLevel;
using zedezedid::ZEDEWrapperLogger;

class ZEDEWrapperLoggerTest : public LoggerFixture {};

TEST_F(ZEDEWrapperLoggerTest, PassesTheSameLevelFilterAsTheClient) {
    zedezedid::ZEDELogger::setCurrentLogLevel(ZEDELogLevel::Warning);
    int built = 0;
    // At Warning the Debug line is dropped before its message is built, so the counter ends at 1
    // and the kept line reads loud 1.
    ZEDEWrapperLogger::ZEDEWrapperLog([&] { return "quiet " + std::to_string(++built); }, "Wrapper",
                                      ZEDELogLevel::Debug);
    ZEDEWrapperLogger::ZEDEWrapperLog([&] { return "loud " + std::to_string(++built); }, "Wrapper",
                                      ZEDELogLevel::Error);
    // The message of a dropped line is never built.
    EXPECT_EQ(built, 1);
    EXPECT_TRUE(log.containing("quiet").empty());
    const auto lines = log.containing("loud 1");
    ASSERT_EQ(lines.size(), 1u);
    // The line shows the wrapper's tag in brackets followed by the level name.
    EXPECT_THAT(lines[0], ::testing::HasSubstr("[Wrapper] ERROR"));
}

TEST_F(ZEDEWrapperLoggerTest, HandsTagAndLevelToAReplacedHandler) {
    std::vector<std::pair<std::string, ZEDELogLevel>> seen;
    // The handler receives the message as a callable and builds the text by calling it, so the
    // recorded entry pairs the tag with the built text.
    zedezedid::ZEDELogger::setLogHandler(
        [&](const auto& message, ZEDELogLevel level, const std::string& tag, const char*, const char*,
            std::uint32_t) { seen.emplace_back(tag + ":" + message(), level); });
    ZEDEWrapperLogger::ZEDEWrapperLog([] { return std::string("hello"); }, "Wrapper", ZEDELogLevel::Verbose);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first, "Wrapper:hello");
    EXPECT_EQ(seen[0].second, ZEDELogLevel::Verbose);
}

}  // namespace
}  // namespace zedetest
