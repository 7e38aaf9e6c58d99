/*
 * Tests GlobalSpinner, a process-wide busy count that drives every registered busy indicator.
 * start(true) starts the indicators at once, and start(false) starts them only if work is still
 * going five seconds later. stop lowers the count and stops the indicators when it reaches zero.
 * Fake indicators record their starts and stops, and platform::MainLoop::advance moves time
 * forward so delayed starts fire. SetUp and TearDown reset shared command state so counts and
 * pending delayed starts do not carry over between tests.
 */
#include <gtest/gtest.h>

#include "Application/Commands/GlobalSpinner.h"
#include "Platform/Foundation/Dispatch.h"
#include "tests/support/CommandRunner.h"
#include "tests/support/FakeBusyIndicator.h"
#include "tests/support/ManualTime.h"

namespace {

using scrivloom::GlobalSpinner;
using support::FakeBusyIndicator;

class GlobalSpinnerTest : public ::testing::Test {
protected:
    void SetUp() override { support::resetCommandState(); }
    void TearDown() override { support::resetCommandState(); }

    support::ManualTime time;
};

TEST_F(GlobalSpinnerTest, ImmediateStartStartsEveryIndicatorAtOnce) {
    const auto first = FakeBusyIndicator::registered();
    const auto second = FakeBusyIndicator::registered();

    GlobalSpinner::start(true);

    EXPECT_EQ(GlobalSpinner::busyCount(), 1);
    EXPECT_TRUE(first->isAnimating());
    EXPECT_TRUE(second->isAnimating());
}

TEST_F(GlobalSpinnerTest, DelayedStartShowsTheIndicatorsAfterFiveSecondsWhileStillBusy) {
    const auto indicator = FakeBusyIndicator::registered();

    GlobalSpinner::start(false);
    platform::Dispatch::drainMain();
    EXPECT_FALSE(indicator->isAnimating());
    // At 4.99 seconds the delay has not run out. The 0.01 below brings the total to exactly 5.0.
    platform::MainLoop::advance(4.99);
    EXPECT_FALSE(indicator->isAnimating());
    platform::MainLoop::advance(0.01);

    EXPECT_TRUE(indicator->isAnimating());
    EXPECT_EQ(indicator->starts(), 1);
}

// The stop at 2 seconds brings the count to zero, so the start due at 5 seconds finds nothing
// busy.
TEST_F(GlobalSpinnerTest, DelayedStartDoesNothingWhenTheWorkEndedBefore) {
    const auto indicator = FakeBusyIndicator::registered();

    GlobalSpinner::start(false);
    platform::MainLoop::advance(2.0);
    GlobalSpinner::stop();
    platform::MainLoop::advance(10.0);

    EXPECT_EQ(indicator->starts(), 0);
    EXPECT_FALSE(indicator->isAnimating());
}

// The first start is at 0, the stop at 1, the second start at 2 and the check at 5. The first
// start's delay ends at 5 while the second run is still busy, so the indicator shows before the
// second's own delay would end at 7.
TEST_F(GlobalSpinnerTest, AnEarlierDelayedStartShowsALaterRunThatIsStillBusy) {
    const auto indicator = FakeBusyIndicator::registered();

    GlobalSpinner::start(false);
    platform::MainLoop::advance(1.0);
    GlobalSpinner::stop();
    platform::MainLoop::advance(1.0);
    GlobalSpinner::start(false);
    platform::MainLoop::advance(3.0);

    EXPECT_TRUE(indicator->isAnimating());
}

// Two starts make the count 2. The first stop leaves 1 and stops no indicator, and the second
// reaches zero and stops both. A third stop keeps the count at 0 instead of going negative but
// still stops each indicator again, which is why first->stops() ends at 2.
TEST_F(GlobalSpinnerTest, StopLowersTheCountAndStopsEveryIndicatorAtZero) {
    const auto first = FakeBusyIndicator::registered();
    const auto second = FakeBusyIndicator::registered();
    GlobalSpinner::start(true);
    GlobalSpinner::start(true);

    GlobalSpinner::stop();
    EXPECT_EQ(GlobalSpinner::busyCount(), 1);
    EXPECT_TRUE(first->isAnimating());
    EXPECT_EQ(first->stops(), 0);

    GlobalSpinner::stop();
    EXPECT_EQ(GlobalSpinner::busyCount(), 0);
    EXPECT_FALSE(first->isAnimating());
    EXPECT_FALSE(second->isAnimating());

    GlobalSpinner::stop();
    EXPECT_EQ(GlobalSpinner::busyCount(), 0);
    EXPECT_EQ(first->stops(), 2);
}

// Registration must not keep an indicator alive. Once its only strong reference goes, start
// reaches only the indicator that remains.
TEST_F(GlobalSpinnerTest, DestroyedIndicatorsAreSkipped) {
    auto gone = FakeBusyIndicator::registered();
    const auto kept = FakeBusyIndicator::registered();
    const std::weak_ptr<FakeBusyIndicator> watch = gone;
    gone.reset();

    GlobalSpinner::start(true);

    EXPECT_TRUE(watch.expired());
    EXPECT_TRUE(kept->isAnimating());
}

// reset zeroes the count and drops both pending starts. Only the later start(false) fires, five
// seconds after it was made, so starts() is exactly 1.
TEST_F(GlobalSpinnerTest, ResetDropsDelayedStartsAndIdles) {
    const auto indicator = FakeBusyIndicator::registered();
    GlobalSpinner::start(false);
    GlobalSpinner::start(false);

    GlobalSpinner::reset();
    EXPECT_EQ(GlobalSpinner::busyCount(), 0);
    GlobalSpinner::start(false);
    platform::MainLoop::advance(4.0);
    EXPECT_FALSE(indicator->isAnimating());
    platform::MainLoop::advance(1.0);

    EXPECT_EQ(indicator->starts(), 1);
}

}  // namespace
