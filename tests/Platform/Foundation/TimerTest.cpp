/*
 * Exercises dispatch timers and delayed work, mostly under a manual clock that tests move with
 * advance, and in a few tests on real time. Timers come from scheduleTimer, which arms them at
 * once, or makeTimer, which leaves them suspended until resume. They repeat or fire once, and stop
 * through cancel, through dropping the last reference, or when their serial queue is destroyed.
 * advance moves the dispatch clock and runs what falls due on the main queue, while runUntil
 * waits, with a timeout, for a condition that worker threads bring about. The tests pin down
 * ordering by deadline then posting order, a repeating timer's fixed grid, switching clocks
 * mid-wait, and wall-clock against uptime timers across a sleep.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Foundation/Dispatch.h"
#include "tests/support/ManualTime.h"
#include "tests/support/SleepingTime.h"

namespace {

using platform::Dispatch::main;
using platform::MainLoop::advance;
using platform::MainLoop::runUntil;

// Its clock is the one dispatch uses while each test runs, as the setClock check below confirms.
class ManualTimers : public ::testing::Test {
protected:
    support::ManualTime time;
};

TEST_F(ManualTimers, OneShotFiresOnceWhenItsTimeComes) {
    int fired = 0;
    auto timer = platform::Dispatch::scheduleTimer(main(), 3.0, false, [&] { ++fired; });
    advance(2.9);
    EXPECT_EQ(fired, 0);
    // Due at exactly 3.0: 2.9 plus 0.1 reaches the deadline.
    advance(0.1);
    EXPECT_EQ(fired, 1);
    advance(100.0);
    EXPECT_EQ(fired, 1);
    // A one-shot that has fired is not thereby cancelled.
    EXPECT_FALSE(timer->isCancelled());
}

TEST_F(ManualTimers, RepeatingTimerFiresOncePerIntervalPassed) {
    struct Case {
        double interval;
        double step;
        int steps;
        int expected;
    };
    // In the later rows, one 29 s step stays short of 30; ten 0.25 s steps reach 2.5, past
    // deadlines 1 and 2; one 10 s step over a 0.5 s interval passes 20 deadlines.
    const Case cases[] = {
        {30.0, 90.0, 1, 3},  // one jump walks through every deadline
        {30.0, 7.5, 12, 3},  // small steps reach the same count
        {30.0, 29.0, 1, 0}, {1.0, 0.25, 10, 2}, {0.5, 10.0, 1, 20},
    };
    for (const auto& c : cases) {
        int fired = 0;
        auto timer = platform::Dispatch::scheduleTimer(main(), c.interval, true, [&] { ++fired; });
        for (int i = 0; i < c.steps; ++i) {
            advance(c.step);
        }
        EXPECT_EQ(fired, c.expected) << "interval " << c.interval << ", " << c.steps << " x " << c.step;
        // The timer is cancelled before fired goes out of scope at the end of the iteration, since
        // the handler holds fired by reference and the clock keeps running into the next row.
        timer->cancel();
    }
}

TEST_F(ManualTimers, TimerIsSuspendedUntilResumed) {
    int fired = 0;
    // makeTimer does not arm the timer: ten seconds pass with no fire, and the 5 s countdown
    // starts only at resume.
    auto timer = platform::Dispatch::makeTimer(main(), 5.0, false, [&] { ++fired; });
    advance(10.0);
    EXPECT_EQ(fired, 0);
    timer->resume();
    advance(4.9);
    EXPECT_EQ(fired, 0);
    advance(0.1);
    EXPECT_EQ(fired, 1);
    timer->resume();  // a fired one-shot is not armed again
    advance(10.0);
    EXPECT_EQ(fired, 1);
}

TEST_F(ManualTimers, ResumingTwiceArmsOnce) {
    int fired = 0;
    auto timer = platform::Dispatch::makeTimer(main(), 2.0, true, [&] { ++fired; });
    timer->resume();
    advance(1.0);
    // A second resume one second in does not restart the countdown: the fire still lands 2 s after
    // the first resume, and the next one 2 s later.
    timer->resume();
    advance(1.0);
    EXPECT_EQ(fired, 1);
    advance(2.0);
    EXPECT_EQ(fired, 2);
}

TEST_F(ManualTimers, CancelledTimerNeverFiresAgain) {
    int fired = 0;
    auto timer = platform::Dispatch::scheduleTimer(main(), 1.0, true, [&] { ++fired; });
    // By 2.5 the deadlines at 1 and 2 have passed, so there are two fires.
    advance(2.5);
    EXPECT_EQ(fired, 2);
    timer->cancel();
    EXPECT_TRUE(timer->isCancelled());
    advance(10.0);
    EXPECT_EQ(fired, 2);
    // Resume does not bring a cancelled timer back.
    timer->resume();
    advance(10.0);
    EXPECT_EQ(fired, 2);
}

TEST_F(ManualTimers, ReleasingTheLastReferenceStopsTheTimer) {
    int fired = 0;
    auto timer = platform::Dispatch::scheduleTimer(main(), 1.0, true, [&] { ++fired; });
    advance(1.0);
    EXPECT_EQ(fired, 1);
    timer.reset();
    advance(10.0);
    EXPECT_EQ(fired, 1);
    // A negative value means the main queue has no deadline left, so the released timer is gone
    // from it.
    EXPECT_LT(platform::Dispatch::nextMainDeadline(), 0.0);
}

TEST_F(ManualTimers, HandlerMayCancelItsOwnTimer) {
    int fired = 0;
    std::shared_ptr<platform::TimerSource> timer;
    // The lambda holds timer by reference; the first fire comes at 1.0, after the assignment has
    // completed. Without the cancel, advance(10.0) would give ten fires.
    timer = platform::Dispatch::scheduleTimer(main(), 1.0, true, [&] {
        if (++fired == 2) {
            timer->cancel();
        }
    });
    advance(10.0);
    EXPECT_EQ(fired, 2);
    EXPECT_TRUE(timer->isCancelled());
}

TEST_F(ManualTimers, FireHandedOverButNotYetRunIsDroppedByCancel) {
    int fired = 0;
    auto timer = platform::Dispatch::scheduleTimer(main(), 1.0, false, [&] { ++fired; });
    time.clock().advance(1.0);  // due and handed to the main queue, which has not run yet
    timer->cancel();
    // A zero advance runs the main queue without moving the clock, and the fire queued before the
    // cancel is dropped there.
    advance(0.0);
    EXPECT_EQ(fired, 0);
}

TEST_F(ManualTimers, RepeatingTimerKeepsItsGridWhenItRunsLate) {
    std::vector<double> firedAt;
    auto timer = platform::Dispatch::scheduleTimer(
        main(), 10.0, true, [&] { firedAt.push_back(platform::Dispatch::clock().now()); });
    // The clock alone moves past two deadlines; the main queue gets to them later.
    time.clock().advance(25.0);
    // Deadlines stay on the 10 s grid from the start: after the two late fires at 25, the next is
    // due at 30, not 35, so 4.9 s more brings none and 0.1 s more brings the third.
    advance(0.0);
    ASSERT_EQ(firedAt.size(), 2U);
    advance(4.9);
    EXPECT_EQ(firedAt.size(), 2U);
    advance(0.1);
    ASSERT_EQ(firedAt.size(), 3U);
    EXPECT_DOUBLE_EQ(firedAt[2], 30.0);
}

TEST_F(ManualTimers, DelayedMainItemsRunByDeadlineThenPostingOrder) {
    std::vector<std::string> ran;
    main().asyncAfter(2.0, [&] { ran.push_back("b"); });
    main().asyncAfter(1.0, [&] { ran.push_back("a"); });
    main().asyncAfter(2.0, [&] { ran.push_back("c"); });
    main().asyncAfter(1.0, [&] { ran.push_back("a2"); });
    advance(0.5);
    EXPECT_TRUE(ran.empty());
    advance(5.0);
    // Both 1.0 items run before both 2.0 items, and within a deadline the earlier post runs first,
    // whatever order the deadlines were posted in.
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "a2", "b", "c"}));
}

TEST_F(ManualTimers, WorkPostedByATimerRunsBeforeLaterDeadlines) {
    std::vector<std::string> ran;
    auto timer = platform::Dispatch::scheduleTimer(main(), 1.0, false, [&] {
        ran.push_back("timer@" + std::to_string(platform::Dispatch::clock().now()));
        main().async([&] { ran.push_back("posted"); });
        main().asyncAfter(
            0.5, [&] { ran.push_back("later@" + std::to_string(platform::Dispatch::clock().now())); });
    });
    main().asyncAfter(1.2,
                      [&] { ran.push_back("other@" + std::to_string(platform::Dispatch::clock().now())); });
    advance(3.0);
    // Work the timer posts without delay runs at 1.0, before the item due at 1.2, and its 0.5 s
    // delay counts from the fire, giving 1.5. advance still leaves the clock at its full target of
    // 3.0.
    EXPECT_EQ(ran,
              (std::vector<std::string>{"timer@1.000000", "posted", "other@1.200000", "later@1.500000"}));
    EXPECT_DOUBLE_EQ(platform::Dispatch::clock().now(), 3.0);
}

TEST_F(ManualTimers, ImmediateAsyncAfterRunsLikeAsync) {
    std::vector<int> ran;
    main().async([&] { ran.push_back(1); });
    main().asyncAfter(0.0, [&] { ran.push_back(2); });
    main().asyncAfter(-1.0, [&] { ran.push_back(3); });
    main().async([&] { ran.push_back(4); });
    advance(0.0);
    // Zero and negative delays join the immediate queue in posting order, alongside plain async
    // items.
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(ManualTimers, NothingIsDueWhileTheClockStandsStill) {
    bool ran = false;
    main().asyncAfter(1.0, [&] { ran = true; });
    // Real waiting does not move a manual clock, so runUntil gives up after its 0.02 s timeout.
    EXPECT_FALSE(runUntil([&] { return ran; }, 0.02));
    // The value is the time left to the earliest main-queue deadline; the clock-switch test below
    // reads 6.0 on a clock standing at 1000.
    EXPECT_DOUBLE_EQ(platform::Dispatch::nextMainDeadline(), 1.0);
    advance(1.0);
    EXPECT_TRUE(ran);
}

TEST_F(ManualTimers, TimersOnWorkerQueuesFireOnTheirOwnThreads) {
    auto serial = platform::Dispatch::makeSerialQueue("timer-test");
    std::atomic<int> serialFires{0};
    std::atomic<bool> ranOnSerial{true};
    auto serialTimer = platform::Dispatch::scheduleTimer(*serial, 1.0, true, [&] {
        ranOnSerial = ranOnSerial && serial->isCurrent();
        ++serialFires;
    });
    std::atomic<int> globalRuns{0};
    platform::Dispatch::global().asyncAfter(2.0, [&] { ++globalRuns; });

    // Fires on worker queues run on their own threads, so runUntil waits for them to catch up with
    // the clock.
    advance(1.5);
    // At 1.5 s only the serial deadline at 1.0 has passed; the global item is due at 2.0.
    ASSERT_TRUE(runUntil([&] { return serialFires == 1; }));
    EXPECT_EQ(globalRuns, 0);
    advance(1.5);
    // At 3.0 s the serial timer has passed 1, 2 and 3, and the global item has passed its 2.0
    // deadline.
    ASSERT_TRUE(runUntil([&] { return serialFires == 3 && globalRuns == 1; }));
    EXPECT_TRUE(ranOnSerial);
    serialTimer->cancel();
    serial->sync([] {});  // lets any fire already handed over finish before the counters go
}

TEST_F(ManualTimers, TimerOnADestroyedSerialQueueIsCancelled) {
    auto serial = platform::Dispatch::makeSerialQueue("short-lived");
    std::atomic<int> fired{0};
    auto timer = platform::Dispatch::scheduleTimer(*serial, 1.0, true, [&] { ++fired; });
    bool delayedRan = false;
    serial->asyncAfter(1.0, [&] { delayedRan = true; });
    // Destroying the queue cancels its timer and drops its pending delayed item before either is
    // due.
    serial.reset();
    advance(3.0);
    EXPECT_TRUE(timer->isCancelled());
    EXPECT_EQ(fired, 0);
    EXPECT_FALSE(delayedRan);
}

TEST_F(ManualTimers, SwitchingClocksKeepsTheTimeLeft) {
    bool ran = false;
    main().asyncAfter(10.0, [&] { ran = true; });
    advance(4.0);
    auto other = std::make_shared<platform::ManualClock>(1000.0);
    // The previous clock is returned so it can be restored at the end, and the 6 s left of the 10
    // s delay carry over to the new clock.
    auto previous = platform::Dispatch::setClock(other);
    EXPECT_EQ(previous.get(), &time.clock());
    EXPECT_DOUBLE_EQ(platform::Dispatch::nextMainDeadline(), 6.0);
    advance(5.9);
    EXPECT_FALSE(ran);
    advance(0.1);
    // The total advance on the new clock now reaches 6.0, the time that was left.
    EXPECT_TRUE(ran);
    platform::Dispatch::setClock(previous);
}

TEST_F(ManualTimers, ReplacedManualClockNoLongerFiresAnything) {
    bool ran = false;
    main().asyncAfter(1.0, [&] { ran = true; });
    auto replaced = platform::Dispatch::setClock(std::make_shared<platform::ManualClock>());
    // Moving the replaced clock reaches nothing, and drainMain runs only what is already due.
    time.clock().advance(5.0);  // not the dispatch clock any more
    platform::Dispatch::drainMain();
    EXPECT_FALSE(ran);
    // advance moves the clock now in use, on which the 1 s delay still counts in full.
    advance(1.0);
    EXPECT_TRUE(ran);
    platform::Dispatch::setClock(replaced);
}

TEST_F(ManualTimers, WallClockTimersFireAsTheClockAdvancesOnAnyQueue) {
    using platform::TimerTime;
    auto serial = platform::Dispatch::makeSerialQueue("wall-timers");
    int mainFires = 0;
    std::atomic<int> serialFires{0};
    std::atomic<int> cancelledFires{0};
    auto mainTimer = platform::Dispatch::scheduleTimer(
        main(), 2.0, false, [&] { ++mainFires; }, TimerTime::Wall);
    auto serialTimer = platform::Dispatch::scheduleTimer(
        *serial, 1.0, true, [&] { ++serialFires; }, TimerTime::Wall);
    auto cancelled = platform::Dispatch::scheduleTimer(
        *serial, 1.0, false, [&] { ++cancelledFires; }, TimerTime::Wall);
    // Cancelled before the clock moves, so it never fires.
    cancelled->cancel();

    advance(1.5);
    ASSERT_TRUE(runUntil([&] { return serialFires == 1; }));
    EXPECT_EQ(mainFires, 0);
    advance(1.5);
    // At 3.0 the serial timer has fired for 1, 2 and 3, and the main one-shot at 2.
    ASSERT_TRUE(runUntil([&] { return serialFires == 3 && mainFires == 1; }));
    advance(10.0);
    // Ten more seconds give ten more serial fires, 13 in all, while the one-shot stays at one.
    ASSERT_TRUE(runUntil([&] { return serialFires == 13; }));
    EXPECT_EQ(mainFires, 1);
    EXPECT_EQ(cancelledFires, 0);
    serialTimer->cancel();
    serial->sync([] {});
}

TEST(RealTimeTimers, AWallClockTimerDueDuringASleepFiresOnWakingWhileAnUptimeTimerWaits) {
    support::SleepingTime time;
    auto serial = platform::Dispatch::makeSerialQueue("sleeping");
    // The flags are held by shared pointers captured by value, so a fire on the serial queue never
    // touches a destroyed local.
    auto wallFired = std::make_shared<std::atomic<bool>>(false);
    auto uptimeFired = std::make_shared<std::atomic<bool>>(false);
    auto wall = platform::Dispatch::scheduleTimer(
        *serial, 30.0, false, [wallFired] { *wallFired = true; }, platform::TimerTime::Wall);
    auto uptime =
        platform::Dispatch::scheduleTimer(*serial, 30.0, false, [uptimeFired] { *uptimeFired = true; });

    // The 31 s sleep passes the 30 s wall-clock deadline but, as the check below expects, not the
    // uptime one.
    time.sleep(31.0);
    EXPECT_TRUE(runUntil([&] { return wallFired->load(); }, 10.0));
    // Lets anything already queued on the serial queue finish, so that an uptime fire cannot slip
    // in after the check.
    serial->sync([] {});
    EXPECT_FALSE(uptimeFired->load());
    wall->cancel();
    uptime->cancel();
}

// Real time, kept to a few milliseconds: the scheduler thread and the timed wait
// of runUntil are what meet deadlines on the system clock.
TEST(RealTimeTimers, DelaysFireOnEveryKindOfQueue) {
    // These checks need real time, so a manual clock left installed would make them meaningless.
    ASSERT_FALSE(platform::Dispatch::clock().isManual());
    auto serial = platform::Dispatch::makeSerialQueue("real-time");
    bool mainRan = false;
    std::atomic<bool> serialRan{false};
    std::atomic<bool> globalRan{false};
    const double start = platform::Dispatch::clock().now();
    double mainRanAt = 0;
    main().asyncAfter(0.02, [&] {
        mainRanAt = platform::Dispatch::clock().now();
        mainRan = true;
    });
    serial->asyncAfter(0.01, [&] { serialRan = true; });
    platform::Dispatch::global().asyncAfter(0.01, [&] { globalRan = true; });
    ASSERT_TRUE(runUntil([&] { return mainRan && serialRan && globalRan; }));
    // The main item ran no earlier than its 0.02 s delay on the real clock.
    EXPECT_GE(mainRanAt - start, 0.02);
}

TEST(RealTimeTimers, RepeatingTimerKeepsFiring) {
    // Shared, because a pool thread may still be finishing a fire after cancel.
    auto fired = std::make_shared<std::atomic<int>>(0);
    auto timer =
        platform::Dispatch::scheduleTimer(platform::Dispatch::global(), 0.005, true, [fired] { ++*fired; });
    int mainFired = 0;
    auto mainTimer = platform::Dispatch::scheduleTimer(main(), 0.005, true, [&] { ++mainFired; });
    // Three fires each show that both timers re-arm, on a pool thread and on the main queue alike.
    EXPECT_TRUE(runUntil([&] { return *fired >= 3 && mainFired >= 3; }));
    timer->cancel();
    mainTimer->cancel();
}

}  // namespace
