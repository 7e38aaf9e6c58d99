/*
 * Checks that a manual clock moves only when told to and never backward, and that advancing it
 * runs each due deadline from its scheduler at that deadline's time. It also checks that the
 * system clock gives positive readings that do not go down.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Platform/Foundation/Clock.h"

namespace {

TEST(ManualClock, StandsStillUntilAdvanced) {
    platform::ManualClock clock(5.0);
    EXPECT_TRUE(clock.isManual());
    EXPECT_DOUBLE_EQ(clock.now(), 5.0);
    clock.advance(2.5);
    EXPECT_DOUBLE_EQ(clock.now(), 7.5);
    // A negative step and a target in the past both leave the time at 7.5.
    clock.advance(-3.0);
    EXPECT_DOUBLE_EQ(clock.now(), 7.5);
    clock.advanceTo(6.0);
    EXPECT_DOUBLE_EQ(clock.now(), 7.5);
    clock.advanceTo(9.0);
    EXPECT_DOUBLE_EQ(clock.now(), 9.0);
}

TEST(ManualClock, WalksThroughEveryDeadlineInOrder) {
    platform::ManualClock clock;
    std::vector<double> pending{1.0, 2.5, 4.0};
    std::vector<double> firedAt;
    // The first function gives the next deadline, or -1 for none; the second is called with the
    // time it fires at.
    clock.setScheduler([&] { return pending.empty() ? -1.0 : pending.front(); },
                       [&](double now) {
                           firedAt.push_back(now);
                           while (!pending.empty() && pending.front() <= now) {
                               pending.erase(pending.begin());
                           }
                       });
    // Stops at 1.0 and then 2.5, then ends at 3.0 with 4.0 still ahead.
    clock.advance(3.0);
    EXPECT_EQ(firedAt, (std::vector<double>{1.0, 2.5}));
    EXPECT_DOUBLE_EQ(clock.now(), 3.0);
    clock.advance(1.0);
    EXPECT_EQ(firedAt, (std::vector<double>{1.0, 2.5, 4.0}));
    EXPECT_TRUE(pending.empty());
}

TEST(ManualClock, DeadlineReachedByDecimalStepsCountsAsDue) {
    platform::ManualClock clock;
    // 0.7 + 0.1 is a hair below 0.8 in binary floating point.
    double deadline = 0.8;
    int fired = 0;
    clock.setScheduler([&] { return deadline; },
                       [&](double) {
                           ++fired;
                           // Clearing the deadline keeps it from firing again.
                           deadline = -1.0;
                       });
    clock.advance(0.7);
    EXPECT_EQ(fired, 0);
    clock.advance(0.1);
    EXPECT_EQ(fired, 1);
}

TEST(SystemClock, IsRealTimeAndNeverGoesBack) {
    platform::SystemClock clock;
    EXPECT_FALSE(clock.isManual());
    const double first = clock.now();
    const double second = clock.now();
    EXPECT_GE(second, first);
    EXPECT_GT(first, 0.0);
}

}  // namespace
