/*
 * Checks that a live CapturingLogSink receives Log::write lines with their syslog priority, that a
 * nested sink takes over and gives way on destruction, and that a '%' in the text comes through
 * unchanged.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <syslog.h>

#include "Platform/Foundation/Log.h"
#include "tests/support/CapturingLogSink.h"

namespace {

using ::testing::ElementsAre;

TEST(LogTest, LinesGoToTheInstalledSinkAndTheOldOneComesBack) {
    support::CapturingLogSink outer;
    {
        support::CapturingLogSink inner;
        platform::Log::write(LOG_ERR, "100% inner");
        EXPECT_THAT(inner.lines(), ElementsAre(support::CapturingLogSink::Line{LOG_ERR, "100% inner"}));
    }
    platform::Log::write(LOG_INFO, "outer");
    EXPECT_THAT(outer.texts(), ElementsAre("outer"));
}

}  // namespace
