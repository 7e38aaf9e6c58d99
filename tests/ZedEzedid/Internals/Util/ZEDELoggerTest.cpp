/*
 * Checks ZEDELogger, which hands each message to one handler as a lazily called provider together
 * with level, tag, file, function and line. The default handler prints "[tag] LEVEL: function/line
 * message" to the captured sink at a matching syslog priority. It prints only messages at least as
 * severe as the current level, and nothing at None. A custom handler receives every level, and
 * setting a level or a handler marks the level as user-chosen. The handler and level may be
 * replaced while other threads log.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <syslog.h>

#include <atomic>
#include <source_location>
#include <thread>
#include <vector>

#include "ZedEzedid/Internals/Util/ZEDELogger.h"
#include "tests/ZedEzedid/LoggerFixture.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using zedezedid::ZEDELogger;
using zedezedid::ZEDELogLevel;

class ZEDELoggerTest : public zedetest::LoggerFixture {
protected:
    static void logAt(ZEDELogLevel level, const std::string& text = "message") {
        // Every message uses the same file, function and line, so the expected text differs only
        // in level and message.
        ZEDELogger::logMessage([text] { return text; }, level, "ZedEzedid", "file.cpp", "f", 1);
    }
};

TEST_F(ZEDELoggerTest, PrintsTagLevelFunctionLineAndMessage) {
    ZEDELogger::setCurrentLogLevel(ZEDELogLevel::Info);
    ZEDELogger::logMessage([] { return std::string("Enabled."); }, ZEDELogLevel::Info, "ZedEzedid",
                           "/src/ZEDEZedEzedid.cpp", "-[ZEDEZedEzedid setEnabled:]", 600);
    // Only the function name and line appear; the file path passed in is not printed.
    EXPECT_THAT(log.lines(), ElementsAre(support::CapturingLogSink::Line{
                                 LOG_INFO, "[ZedEzedid] INFO: -[ZEDEZedEzedid setEnabled:]/600 Enabled."}));
}

TEST_F(ZEDELoggerTest, TheHelpersPassTheirCallSite) {
    logEverything();
    const auto here = std::source_location::current();
    zedezedid::ZEDELogWarning("Tag", [] { return std::string("careful"); });
    // The line is line() + 1 because the warning call sits on the line after
    // source_location::current().
    const std::string expected = std::string("[Tag] WARNING: ") + here.function_name() + "/" +
                                 std::to_string(here.line() + 1) + " careful";
    EXPECT_THAT(log.texts(), ElementsAre(expected));
}

TEST_F(ZEDELoggerTest, EachLevelPrintsItsNameAtItsPriority) {
    logEverything();
    const struct {
        ZEDELogLevel level;
        const char* name;
        int priority;
    } rows[] = {{ZEDELogLevel::Verbose, "VERBOSE", LOG_DEBUG},
                {ZEDELogLevel::Debug, "DEBUG", LOG_DEBUG},
                {ZEDELogLevel::Info, "INFO", LOG_INFO},
                {ZEDELogLevel::Warning, "WARNING", LOG_WARNING},
                {ZEDELogLevel::Error, "ERROR", LOG_ERR},
                {ZEDELogLevel::Assert, "ASSERT", LOG_CRIT},
                {static_cast<ZEDELogLevel>(50), "(null)", LOG_CRIT}};
    for (const auto& row : rows) {
        log.clear();
        logAt(row.level);
        EXPECT_THAT(log.lines(), ElementsAre(support::CapturingLogSink::Line{
                                     row.priority, std::string("[ZedEzedid] ") + row.name + ": f/1 message"}))
            << row.name;
    }
}

TEST_F(ZEDELoggerTest, TheLevelDecidesWhatTheDefaultHandlerPrints) {
    // Before start-up the level is Assert: an error stays silent.
    EXPECT_EQ(ZEDELogger::currentLogLevel(), ZEDELogLevel::Assert);
    logAt(ZEDELogLevel::Error, "error");
    logAt(ZEDELogLevel::Assert, "assert");
    EXPECT_THAT(log.texts(), ElementsAre("[ZedEzedid] ASSERT: f/1 assert"));

    log.clear();
    ZEDELogger::setCurrentLogLevel(ZEDELogLevel::Warning);
    logAt(ZEDELogLevel::Info, "info");
    logAt(ZEDELogLevel::Warning, "warning");
    EXPECT_THAT(log.texts(), ElementsAre("[ZedEzedid] WARNING: f/1 warning"));

    log.clear();
    // None prints nothing, not even Assert or a message logged at None itself.
    ZEDELogger::setCurrentLogLevel(ZEDELogLevel::None);
    logAt(ZEDELogLevel::Assert);
    logAt(ZEDELogLevel::None);
    EXPECT_THAT(log.texts(), IsEmpty());
}

TEST_F(ZEDELoggerTest, TheMessageIsBuiltOnlyWhenPrinted) {
    int built = 0;
    const auto message = [&built] {
        ++built;
        return std::string("text");
    };
    // Debug is below the start-up level of Assert, so the provider is never called.
    ZEDELogger::logMessage(message, ZEDELogLevel::Debug, "ZedEzedid", "f", "f", 1);
    EXPECT_EQ(built, 0);
    ZEDELogger::logMessage(message, ZEDELogLevel::Assert, "ZedEzedid", "f", "f", 1);
    EXPECT_EQ(built, 1);
    // The count stays at one, from the Assert line above: an empty provider adds no line.
    ZEDELogger::logMessage(nullptr, ZEDELogLevel::Assert, "ZedEzedid", "f", "f", 1);
    EXPECT_EQ(log.texts().size(), 1U);
}

TEST_F(ZEDELoggerTest, ACustomHandlerGetsEveryLevelAndMarksTheLevelAsChosen) {
    EXPECT_FALSE(ZEDELogger::isUserDefinedLogLevel());
    std::vector<std::string> seen;
    ZEDELogger::setLogHandler([&seen](const zedezedid::ZEDELogMessageProvider& message, ZEDELogLevel level,
                                      const std::string& tag, const char* file, const char* function,
                                      std::uint32_t line) {
        // The level is printed as its number, so Verbose shows as 2.
        seen.push_back(tag + " " + std::to_string(static_cast<unsigned>(level)) + " " + file + " " +
                       function + " " + std::to_string(line) + " " + message());
    });
    EXPECT_TRUE(ZEDELogger::isUserDefinedLogLevel());
    ZEDELogger::logMessage([] { return std::string("quiet"); }, ZEDELogLevel::Verbose, "T", "a.cpp", "g", 7);
    EXPECT_THAT(seen, ElementsAre("T 2 a.cpp g 7 quiet"));
    // The custom handler replaces the default one, so the sink receives nothing.
    EXPECT_THAT(log.texts(), IsEmpty());
}

TEST_F(ZEDELoggerTest, AnEmptyHandlerSilencesTheLogger) {
    ZEDELogger::setLogHandler(nullptr);
    // logHandler reports the empty handler as false.
    EXPECT_FALSE(ZEDELogger::logHandler());
    logAt(ZEDELogLevel::Assert);
    EXPECT_THAT(log.texts(), IsEmpty());
}

TEST_F(ZEDELoggerTest, SettingTheLevelMarksItAsChosen) {
    ZEDELogger::setCurrentLogLevel(ZEDELogLevel::Debug);
    EXPECT_TRUE(ZEDELogger::isUserDefinedLogLevel());
    // Clearing the flag leaves the chosen level in place.
    ZEDELogger::setIsUserDefinedLogLevel(false);
    EXPECT_FALSE(ZEDELogger::isUserDefinedLogLevel());
    EXPECT_EQ(ZEDELogger::currentLogLevel(), ZEDELogLevel::Debug);
}

// Eight threads log while the main thread keeps replacing the handler and the
// level; every message reaches exactly one handler (run under the thread
// sanitizer to catch a handler read while it is replaced).
TEST_F(ZEDELoggerTest, HandlersCanBeSwappedWhileThreadsLog) {
    constexpr int kThreads = 8;
    constexpr int kMessages = 2000;
    std::atomic<int> counted{0};
    const auto counting = [&counted](const zedezedid::ZEDELogMessageProvider& message, ZEDELogLevel,
                                     const std::string&, const char*, const char*, std::uint32_t) {
        // Only one-character messages are counted, which is what each worker sends.
        if (message().size() == 1) {
            ++counted;
        }
    };
    ZEDELogger::setLogHandler(counting);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&go] {
            // Spinning until go is set starts all workers together, so their logging overlaps the
            // swaps below.
            while (!go.load()) {
            }
            for (int i = 0; i < kMessages; ++i) {
                zedezedid::ZEDELogDebug("T", [] { return std::string("m"); });
            }
        });
    }
    go = true;
    for (int i = 0; i < 500; ++i) {
        ZEDELogger::setLogHandler(counting);
        // The level alternates between Verbose and Assert, but the custom handler gets every
        // level, so no message may be dropped.
        ZEDELogger::setCurrentLogLevel(i % 2 ? ZEDELogLevel::Verbose : ZEDELogLevel::Assert);
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // 8 × 2000 = 16,000 counted messages.
    EXPECT_EQ(counted.load(), kThreads * kMessages);
}

}  // namespace
