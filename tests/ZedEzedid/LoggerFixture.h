#pragma once

#include <gtest/gtest.h>

#include "ZedEzedid/Internals/Util/ZEDELogger.h"
#include "tests/support/CapturingLogSink.h"

namespace zedetest {

// Captures the platform log and puts the logger back to its state at start
// (level Assert, default handler, level not user-defined) before and after
// each test, so tests can change both freely. Verbose logging is switched on
// by tests that check messages.
class LoggerFixture : public ::testing::Test {
protected:
    LoggerFixture() { reset(); }
    ~LoggerFixture() override { reset(); }

    static void reset() {
        zedezedid::ZEDELogger::setLogHandler(zedezedid::ZEDELogger::defaultHandler());
        zedezedid::ZEDELogger::setCurrentLogLevel(zedezedid::ZEDELogLevel::Assert);
        zedezedid::ZEDELogger::setIsUserDefinedLogLevel(false);
    }
    static void logEverything() {
        zedezedid::ZEDELogger::setCurrentLogLevel(zedezedid::ZEDELogLevel::Verbose);
    }

    support::CapturingLogSink log;
};

}  // namespace zedetest
