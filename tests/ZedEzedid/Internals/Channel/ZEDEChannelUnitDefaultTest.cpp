/*
 * Exercises the default channel unit's batching, flush timing, stored-row recovery and handling of
 * server answers, using the fixture's adjustable clock `now`, its recording ingestion and
 * delegate, and its captured `log` output. Each test makes a unit with addUnit, enqueues logs,
 * advances `now` and calls drain so that queued work and due timers run. It then checks what
 * ingestion sent, how many rows the store keeps, and what the delegate and log recorded.
 * Table-driven tests reset between cases with relaunchWithEmptyStore or makeGroup, and name the
 * case with SCOPED_TRACE. The grouped-saves subclass blocks the logs dispatch queue with a promise
 * so that many enqueues pile up and are committed together.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "ZedEzedid/Internals/Model/CommonSchema/ZEDECommonSchemaLog.h"
#include "ZedEzedid/Internals/Model/Util/ZEDEZedEzedidUserDefaults.h"
#include "tests/ZedEzedid/Internals/Channel/ChannelFixture.h"
#include "tests/ZedEzedid/Internals/Storage/StoreObserver.h"
#include "tests/support/SleepingTime.h"

namespace {

using namespace zedezedid;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

class ZEDEChannelUnitDefaultTest : public zedetest::ChannelFixture {
protected:
    // Gives only the group ID, so the unit takes the default configuration; the tests below rely
    // on its batches of 50, its 3-second flush and its limit of three batches in flight.
    std::shared_ptr<ZEDEChannelUnitDefault> defaultUnit() {
        return addUnit(ZEDEChannelUnitConfiguration("Analytics"));
    }
    // Reads the oldest-pending-log start that the unit keeps in the shared user defaults under its
    // own key; gives nullopt when the key is missing or holds something other than a Date.
    std::optional<Date> storedStart(const ZEDEChannelUnitDefault& unit) {
        const auto value =
            ZEDEZedEzedidUserDefaults::shared().objectForKey(unit.oldestPendingLogTimestampKey());
        return value && value->get<Date>() ? std::optional<Date>(*value->get<Date>()) : std::nullopt;
    }
};

// The first 49 logs only reach the store; the 50th fills a batch, so all 50 go at once without
// waiting for the timer, and each is announced to willSend.
TEST_F(ZEDEChannelUnitDefaultTest, FiftyLogsGoAsOneBatchAtTheFiftieth) {
    const auto unit = defaultUnit();
    enqueue(*unit, 49);
    EXPECT_THAT(ingestion->sent(), IsEmpty());
    EXPECT_EQ(storedRows(), 49u);

    enqueue(*unit, 1);

    EXPECT_THAT(ingestion->batchSizes(), ElementsAre(50u));
    EXPECT_EQ(delegate->count("willSend"), 50u);
}

TEST_F(ZEDEChannelUnitDefaultTest, FewerLogsGoThreeSecondsAfterTheLast) {
    const auto unit = defaultUnit();
    enqueue(*unit, 48);
    now.advance(2);
    enqueue(*unit, 1);

    now.advance(2.9);
    drain();
    EXPECT_THAT(ingestion->sent(), IsEmpty()) << "each new log pushes the flush back";

    now.advance(0.1);
    drain();
    EXPECT_THAT(ingestion->batchSizes(), ElementsAre(49u));
}

// Rows an earlier run left wait for no new log of their group: a crash
// report that met a dead server would otherwise wait for the next crash.
TEST_F(ZEDEChannelUnitDefaultTest, LogsAnEarlierRunLeftGoWithoutWaitingForANewOne) {
    // One row of the table: the configuration, how many rows of its own group were stored before
    // the unit was made, and what is expected to go out.
    struct Case {
        const char* name;
        ZEDEChannelUnitConfiguration config;
        int ownRows;
        // Batch sizes sent as the unit is made, the logs it then counts as
        // pending, and the batch sizes sent one flush interval later.
        std::vector<std::size_t> atOnce;
        std::uint64_t pending;
        std::vector<std::size_t> afterInterval;
    };
    // The crash cases expect two stored rows to leave as two batches of one log each, so this
    // configuration holds one log per batch.
    const ZEDEChannelUnitConfiguration crashes("Crashes", 2, 1, 1, 3);
    const ZEDEChannelUnitConfiguration analytics("Analytics");
    const Case cases[] = {
        {"crash logs, one a batch", crashes, 2, {}, 2, {1, 1}},
        {"fewer events than a batch", analytics, 3, {}, 3, {3}},
        {"more events than a batch", analytics, 60, {50, 10}, 0, {}},
        {"only another group's", crashes, 0, {}, 0, {}},
    };
    // Each case saves rows straight into storage before the group and unit exist, so the unit
    // finds them as leftovers when it is made.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        relaunchWithEmptyStore();
        onQueue([&] {
            for (int i = 0; i < c.ownRows; ++i) {
                group->storage()->saveLog(sampleLog(i), c.config.groupId, 2);
            }
            // The single row in group "Other" shows that a unit counts and sends only the rows of
            // its own group; the "only another group's" case expects nothing at all.
            return group->storage()->saveLog(sampleLog(), "Other", 1);
        });
        makeGroup();
        // Batches sent before the unit exists are not counted; sentSince gives only the batch
        // sizes sent after a given count.
        const auto before = static_cast<std::ptrdiff_t>(ingestion->sent().size());
        const auto sentSince = [&](std::ptrdiff_t start) {
            const auto sizes = ingestion->batchSizes();
            return std::vector<std::size_t>(sizes.begin() + start, sizes.end());
        };

        // Making the unit sends every full batch of leftovers at once: 60 rows leave as 50 and 10
        // with nothing pending, while 3 rows stay pending until the timer.
        const auto unit = addUnit(c.config);
        EXPECT_EQ(sentSince(before), c.atOnce);
        EXPECT_EQ(onQueue([&] { return unit->itemsCount(); }), c.pending);
        const auto made = static_cast<std::ptrdiff_t>(ingestion->sent().size());
        // Half a second before the flush interval ends nothing has gone; at the full interval the
        // leftovers go out.
        now.advance(static_cast<double>(c.config.flushInterval) - 0.5);
        drain();
        EXPECT_THAT(sentSince(made), IsEmpty());
        now.advance(0.5);
        drain();
        EXPECT_EQ(sentSince(made), c.afterInterval);
    }
}

// SleepingTime lets 61 seconds pass as machine sleep, past the 60-second interval; waitFor polls
// until the single log is sent as one batch, so a flush that fell due during sleep must run on
// waking.
TEST_F(ZEDEChannelUnitDefaultTest, LogsDueWhileTheMachineSleptGoOutOnWaking) {
    const auto unit = addUnit(ZEDEChannelUnitConfiguration("Crashes", 60));
    support::SleepingTime time;
    enqueue(*unit, 1);
    time.sleep(61);
    EXPECT_TRUE(zedetest::waitFor([&] { return ingestion->batchSizes() == std::vector<std::size_t>{1}; }));
}

// The log without a timestamp is stamped with the current time before it is checked. The null log
// and the log with no type are dropped, so only one row is stored and only one completed callback
// is heard.
TEST_F(ZEDEChannelUnitDefaultTest, LogsAreCompletedBeforeTheyAreChecked) {
    const auto unit = defaultUnit();
    auto bare = std::make_shared<ZEDEStartServiceLog>();
    bare->device = zedetest::sampleDevice();
    unit->enqueueItem(bare, 1);
    unit->enqueueItem(nullptr, 1);
    auto invalid = std::make_shared<ZEDEStartServiceLog>();
    invalid->type.reset();
    invalid->device = zedetest::sampleDevice();
    unit->enqueueItem(invalid, 1);
    drain();

    EXPECT_EQ(bare->timestamp, now.now());
    EXPECT_EQ(storedRows(), 1u);
    EXPECT_EQ(delegate->count("completed"), 1u) << "invalid logs reach no delegate";
    EXPECT_THAT(log.containing("Log is not valid."), Not(IsEmpty()));
}

// Three ways a log can be left out of the store (a delegate filters it, ingestion is not ready,
// there is no ingestion). Each must still give exactly one completed callback and log its reason.
TEST_F(ZEDEChannelUnitDefaultTest, LogsThatAreNotStoredStillCompleteTheirEnqueueing) {
    struct Case {
        const char* name;
        bool filter;
        bool ready;
        bool withIngestion;
        const char* message;
    };
    for (const auto& c :
         {Case{"filtered", true, true, true, "was filtered out by delegate(s)"},
          Case{"not ready", false, false, true, "but ingestion is not ready to send it."},
          Case{"no ingestion", false, true, false, "but ingestion is not ready to send it."}}) {
        SCOPED_TRACE(c.name);
        log.clear();
        makeGroup(c.withIngestion);
        delegate->filter = c.filter;
        ingestion->ready = c.ready;
        const auto unit = defaultUnit();
        const auto before = delegate->count("completed");
        enqueue(*unit, 1);
        EXPECT_EQ(storedRows(), 0u);
        EXPECT_EQ(delegate->count("completed"), before + 1);
        EXPECT_THAT(log.containing(c.message), Not(IsEmpty()));
    }
}

// The completion is called exactly once per log, with true only when a row was written; the
// stored-row count must agree with that answer.
TEST_F(ZEDEChannelUnitDefaultTest, TheEnqueueCompletionSaysWhetherTheStoreKeptTheLog) {
    struct Case {
        const char* name;
        bool filter;
        bool ready;
        bool disabled;
        bool valid;
        bool stored;
    };
    for (const auto& c :
         {Case{"stored", false, true, false, true, true}, Case{"filtered", true, true, false, true, false},
          Case{"not ready", false, false, false, true, false},
          Case{"discarded", false, true, true, true, false},
          Case{"not valid", false, true, false, false, false}}) {
        SCOPED_TRACE(c.name);
        relaunchWithEmptyStore();
        delegate->filter = c.filter;
        ingestion->ready = c.ready;
        const auto unit = defaultUnit();
        if (c.disabled) {
            // Disabling with deletion puts the unit in log-discarding mode, so the log that
            // follows is refused.
            unit->setEnabled(false, true);
        }
        const auto log = sampleLog();
        if (!c.valid) {
            log->type.reset();
        }
        std::vector<bool> answers;
        unit->enqueueItem(log, 1, [&answers](bool stored) { answers.push_back(stored); });
        drain();
        EXPECT_THAT(answers, ElementsAre(c.stored));
        EXPECT_EQ(storedRows(), c.stored ? 1u : 0u);
    }
}

// Answer table: 200 and 204 delete the 50 rows. 503 and 429 keep them and leave the unit enabled.
// 400 and 302 keep them but disable the unit. Every answer takes the batch ID out of
// pendingBatchIds and leaves discardLogs off.
TEST_F(ZEDEChannelUnitDefaultTest, AnswersDecideWhatHappensToTheRows) {
    struct Case {
        long status;
        std::uint64_t rowsLeft;
        bool enabledAfter;
        const char* message;
    };
    for (const auto& c :
         {Case{200, 0, true, "Log(s) sent with success"}, Case{204, 0, true, "Log(s) sent with success"},
          Case{503, 50, true, "status code:503"}, Case{429, 50, true, "status code:429"},
          Case{400, 50, false, "Fatal error encountered; shutting down channel unit with group ID Analytics"},
          Case{302, 50, false, "status code:302"}}) {
        SCOPED_TRACE(c.status);
        relaunchWithEmptyStore();
        const auto sentBefore = ingestion->sent().size();
        const auto unit = defaultUnit();
        enqueue(*unit, 50);
        // ASSERT rather than EXPECT, because the answer below is addressed by the index of this
        // batch.
        ASSERT_EQ(ingestion->sent().size(), sentBefore + 1);

        ingestion->answer(sentBefore, c.status);
        drain();

        EXPECT_EQ(storedRows(), c.rowsLeft);
        EXPECT_EQ(onQueue([&] { return unit->isEnabled(); }), c.enabledAfter);
        EXPECT_THAT(onQueue([&] { return unit->pendingBatchIds(); }), IsEmpty());
        EXPECT_THAT(log.containing(c.message), Not(IsEmpty()));
        EXPECT_FALSE(onQueue([&] { return unit->discardLogs(); })) << "no answer switches on log discarding";
    }
}

// Trace: a 503 fails the first batch's 50 logs to the delegate, but their rows stay. The next 50
// logs form a batch of their own rather than re-reading the failed rows. A fresh unit reads all
// 150 stored rows, giving five batches of 50 in all.
TEST_F(ZEDEChannelUnitDefaultTest, AFailedBatchIsNotReadAgainInTheSameRun) {
    const auto unit = defaultUnit();
    enqueue(*unit, 50);
    ingestion->answer(0, 503);
    drain();
    EXPECT_EQ(delegate->count("failed -"), 50u);

    enqueue(*unit, 50);
    ASSERT_EQ(ingestion->sent().size(), 2u);
    EXPECT_EQ(ingestion->sent()[1].container->logs.size(), 50u);

    makeGroup();
    const auto relaunched = defaultUnit();
    enqueue(*relaunched, 50);
    EXPECT_THAT(ingestion->batchSizes(), ElementsAre(50u, 50u, 50u, 50u, 50u))
        << "the next launch reads every stored row again, three batches at once";
}

// After a 400 the unit stops sending but keeps storing: 50 old and 60 new rows remain. Unlike
// disabling with deletion, the new logs get no failure callback.
TEST_F(ZEDEChannelUnitDefaultTest, ARefusedBatchStopsTheUnitButNewLogsAreStillKept) {
    const auto unit = defaultUnit();
    enqueue(*unit, 50);
    ingestion->answer(0, 400);
    drain();

    enqueue(*unit, 60);

    EXPECT_EQ(storedRows(), 110u);
    EXPECT_EQ(ingestion->sent().size(), 1u);
    EXPECT_EQ(delegate->count("failed 100"), 0u);
}

// Calls the real batch's completion with a batch ID the unit never sent. This only logs a message:
// the rows stay and the real batch remains pending.
TEST_F(ZEDEChannelUnitDefaultTest, AnAnswerForAnUnknownBatchIsIgnored) {
    const auto unit = defaultUnit();
    enqueue(*unit, 50);
    const auto sent = ingestion->sent().at(0);
    // Status 200 with an empty body and no headers or error, so only the unknown batch ID can make
    // the unit ignore it.
    sent.completion(std::string("not-a-batch"), ZEDEHttpResponse{"", 200, {}}, std::nullopt, std::nullopt);
    drain();

    EXPECT_THAT(log.containing("Batch Id not-a-batch not expected, ignore."), Not(IsEmpty()));
    EXPECT_EQ(storedRows(), 50u);
    EXPECT_EQ(onQueue([&] { return unit->pendingBatchIds().size(); }), 1u);
}

// 200 logs would make four batches of 50, but only three may be in flight and the pending queue
// reports full. Once the first batch is answered, a 200 lets the fourth batch go, while after a
// 503 no fourth batch is sent.
TEST_F(ZEDEChannelUnitDefaultTest, AtMostThreeBatchesAreInFlight) {
    struct Case {
        long firstAnswer;
        std::size_t batches;
    };
    for (const auto& c : {Case{200, 4}, Case{503, 3}}) {
        SCOPED_TRACE(c.firstAnswer);
        relaunchWithEmptyStore();
        const auto before = ingestion->sent().size();
        const auto unit = defaultUnit();
        enqueue(*unit, 200);
        EXPECT_EQ(ingestion->sent().size(), before + 3);
        EXPECT_TRUE(onQueue([&] { return unit->pendingBatchQueueFull(); }));

        ingestion->answer(before, c.firstAnswer);
        drain();

        EXPECT_EQ(ingestion->sent().size(), before + c.batches);
    }
}

// With a 60-second interval the unit stores when its oldest pending log arrived, so the wait
// survives a relaunch. A restart 70 s later finds the start overdue and sends both rows at once; a
// restart 20 s later arms the timer for the remaining 40 s.
TEST_F(ZEDEChannelUnitDefaultTest, ALongIntervalKeepsItsStartAcrossLaunches) {
    const ZEDEChannelUnitConfiguration config("Crashes", 60);
    struct Case {
        double restartAfter;
        std::size_t sentAtOnce;
        double armed;
    };
    for (const auto& c : {Case{70, 1, 0}, Case{20, 0, 40}}) {
        SCOPED_TRACE(c.restartAfter);
        relaunchWithEmptyStore();
        const auto before = ingestion->sent().size();
        auto unit = addUnit(config);
        const Date firstLog = now.now();
        enqueue(*unit, 1);
        EXPECT_EQ(storedStart(*unit), firstLog);

        unit.reset();
        makeGroup();
        now.advance(c.restartAfter);
        unit = addUnit(config);
        enqueue(*unit, 1);
        EXPECT_EQ(ingestion->sent().size(), before + c.sentAtOnce);
        // An overdue start clears the stored key as soon as the batch goes out, and that batch
        // holds both the old row and the new one.
        if (c.sentAtOnce) {
            EXPECT_EQ(storedStart(*unit), std::nullopt);
            EXPECT_EQ(ingestion->sent().back().container->logs.size(), 2u);
            continue;
        }
        now.advance(c.armed - 0.5);
        drain();
        EXPECT_EQ(ingestion->sent().size(), before);
        now.advance(0.5);
        drain();
        EXPECT_EQ(ingestion->sent().size(), before + 1);
        EXPECT_EQ(storedStart(*unit), std::nullopt) << "the timer removes the key when it fires";
    }
}

// A stored start an hour ahead is replaced with the current time on the next enqueue, so the flush
// comes after the full 60 seconds instead of waiting for the future start.
TEST_F(ZEDEChannelUnitDefaultTest, AStartInTheFutureIsReplacedWithNow) {
    const auto unit = addUnit(ZEDEChannelUnitConfiguration("Crashes", 60));
    ZEDEZedEzedidUserDefaults::shared().setObject(platform::PlistValue(now.now() + std::chrono::hours(1)),
                                                  unit->oldestPendingLogTimestampKey());
    enqueue(*unit, 1);
    EXPECT_EQ(storedStart(*unit), now.now());

    now.advance(59.5);
    drain();
    EXPECT_THAT(ingestion->sent(), IsEmpty());
    now.advance(0.5);
    drain();
    EXPECT_EQ(ingestion->sent().size(), 1u);
}

// Pausing is counted per identifying object: the unit stays paused until every object that paused
// it has resumed. The 50 logs, a full batch, wait in the store and go as one batch only on the
// last resume.
TEST_F(ZEDEChannelUnitDefaultTest, TheUnitStaysPausedWhileAnyObjectPausesIt) {
    const auto unit = defaultUnit();
    const auto first = std::make_shared<int>(1);
    const auto second = std::make_shared<int>(2);
    unit->pauseWithIdentifyingObject(first);
    unit->pauseWithIdentifyingObject(second);
    enqueue(*unit, 50);
    now.advance(10);
    drain();

    unit->resumeWithIdentifyingObject(first);
    drain();
    EXPECT_TRUE(onQueue([&] { return unit->isPaused(); }));
    EXPECT_THAT(ingestion->sent(), IsEmpty());

    unit->resumeWithIdentifyingObject(second);
    drain();
    EXPECT_FALSE(onQueue([&] { return unit->isPaused(); }));
    EXPECT_THAT(ingestion->batchSizes(), ElementsAre(50u));
}

// Pausing a transmission target token keeps that token's logs stored but out of batches. Only the
// three free-token logs are sent, and after their 200 the three held rows remain. Resuming the
// token lets them go on the next flush.
TEST_F(ZEDEChannelUnitDefaultTest, LogsOfAPausedTargetStayInTheStore) {
    const auto unit = defaultUnit();
    // Builds a Common Schema log (version 3.0) carrying a single transmission target token.
    const auto targetLog = [](const std::string& token) {
        auto log = std::make_shared<ZEDECommonSchemaLog>();
        log->ver = "3.0";
        log->name = "app.event";
        log->device = zedetest::sampleDevice();
        log->addTransmissionTargetToken(token);
        return log;
    };
    unit->pauseSendingLogsWithToken("held-token");
    for (int i = 0; i < 3; ++i) {
        unit->enqueueItem(targetLog("held-token"), 1);
        unit->enqueueItem(targetLog("free-token"), 1);
    }
    drain();
    now.advance(3);
    drain();
    ASSERT_THAT(ingestion->batchSizes(), ElementsAre(3u));
    ingestion->answer(0, 200);
    drain();
    EXPECT_EQ(storedRows(), 3u);

    unit->resumeSendingLogsWithToken("held-token");
    drain();
    now.advance(3);
    drain();
    EXPECT_THAT(ingestion->batchSizes(), ElementsAre(3u, 3u));
}

// Disabling with deletion deletes the five stored rows, and each is reported to willSend and then
// to failure. A new log is then discarded with a failure and a message. Re-enabling with false
// stores again and leaves the unit unpaused.
TEST_F(ZEDEChannelUnitDefaultTest, DisablingWithDeletionFailsEveryLogAndDiscardsNewOnes) {
    const auto unit = defaultUnit();
    enqueue(*unit, 5);

    unit->setEnabled(false, true);
    drain();
    EXPECT_EQ(storedRows(), 0u);
    EXPECT_EQ(delegate->count("willSend"), 5u);
    EXPECT_EQ(delegate->count("failed 100"), 5u);

    enqueue(*unit, 1);
    EXPECT_EQ(storedRows(), 0u);
    EXPECT_EQ(delegate->count("failed 100"), 6u);
    EXPECT_THAT(log.containing("Channel Analytics disabled in log discarding mode, discard this log."),
                Not(IsEmpty()));

    unit->setEnabled(true, false);
    enqueue(*unit, 1);
    EXPECT_EQ(storedRows(), 1u);
    EXPECT_FALSE(onQueue([&] { return unit->isPaused(); }));
}

// When ingestion reports no endpoint nothing is sent, even past the batch size and the flush
// interval, and all 120 rows stay stored.
TEST_F(ZEDEChannelUnitDefaultTest, WithoutAnEndpointLogsWaitInTheStore) {
    ingestion->endpoint = false;
    const auto unit = defaultUnit();
    enqueue(*unit, 120);
    now.advance(10);
    drain();

    EXPECT_EQ(storedRows(), 120u);
    EXPECT_THAT(ingestion->sent(), IsEmpty());
}

}  // namespace

// Adds a way to hold the logs dispatch queue, so that saves enqueued meanwhile run back to back
// and can share commits.
class ZEDEChannelUnitGroupedSavesTest : public ZEDEChannelUnitDefaultTest {
protected:
    // Holds the log queue until release(), so that what the test enqueues
    // meanwhile waits on it together, as under a burst of logs.
    void holdQueue() {
        // A promise can be set only once, so each hold starts a new one; this lets holdQueue be
        // used again after release.
        released_ = std::promise<void>();
        // The blocking task owns a shared future and waits on it on the queue's thread; every task
        // queued after it waits too.
        group->logsDispatchQueue()->async([held = released_.get_future().share()] { held.wait(); });
    }
    void release() {
        // Setting the value wakes the blocking task, and drain then runs all the work queued
        // behind it.
        released_.set_value();
        drain();
    }

    // Path of the log database file, so StoreObserver can count its rows and commits.
    static std::filesystem::path file() {
        return ZEDEUtility::zedEzedidDirectoryURL() / ZEDELogDBStorage::kFileName;
    }

private:
    // Set by release to unblock the task that holdQueue queued.
    std::promise<void> released_;
};

// 120 saves queued behind the hold are committed in three transactions (50, 50, 20). Each answer
// comes only after its row can be seen in the file, together with that log's completed callback.
// The two full groups become two batches of 50.
TEST_F(ZEDEChannelUnitGroupedSavesTest, QueuedSavesShareCommitsAndAreAnsweredOnlyOnceCommitted) {
    const auto unit = defaultUnit();
    const zedetest::StoreObserver observer(file());
    struct Answer {
        bool stored;
        std::int64_t visibleRows;
        std::size_t completedBefore;
    };
    std::vector<Answer> answers;
    holdQueue();
    for (int i = 0; i < 120; ++i) {
        // Records, at the moment of the answer, the stored flag, the rows visible in the file and
        // the number of completed callbacks so far.
        unit->enqueueItem(sampleLog(i), 1, [&](bool stored) {
            answers.push_back({stored, observer.rows(), delegate->count("completed")});
        });
    }
    release();

    ASSERT_EQ(answers.size(), 120u);
    for (std::size_t i = 0; i < answers.size(); ++i) {
        EXPECT_TRUE(answers[i].stored) << i;
        EXPECT_GE(answers[i].visibleRows, static_cast<std::int64_t>(i + 1))
            << "answer " << i << " before its commit";
        EXPECT_EQ(answers[i].completedBefore, i + 1) << "delegates hear of a log with its answer";
    }
    EXPECT_EQ(observer.commits(), 3u) << "120 logs in groups of at most 50";
    EXPECT_THAT(ingestion->batchSizes(), ElementsAre(50u, 50u));
    EXPECT_EQ(storedRows(), 120u);
}

// Work queued between two sets of five saves runs only after the first five are stored and
// answered. A read of the store sees 5 rows. Disabling with deletion makes the later five be
// refused and leaves no rows.
TEST_F(ZEDEChannelUnitGroupedSavesTest, WorkQueuedBetweenSavesFindsTheEarlierOnesStoredAndAnswered) {
    struct Case {
        const char* name;
        std::function<void(ZEDEChannelUnitDefault&, std::vector<std::string>&)> between;
        std::vector<std::string> events;
        std::uint64_t rowsAfter;
    };
    const std::vector<std::string> five(5, "stored");
    // Joins two expected event lists, first then second.
    const auto then = [](std::vector<std::string> first, const std::vector<std::string>& second) {
        first.insert(first.end(), second.begin(), second.end());
        return first;
    };
    const std::vector<Case> cases = {
        {"a read of the store",
         [this](ZEDEChannelUnitDefault&, std::vector<std::string>& events) {
             // Queued on the logs queue behind the first five saves and ahead of the second five,
             // so it must count exactly 5.
             group->logsDispatchQueue()->async([this, &events] {
                 events.push_back("read " + std::to_string(group->storage()->countLogs()));
             });
         },
         then(then(five, {"read 5"}), five), 10},
        {"disabling with deletion",
         [](ZEDEChannelUnitDefault& unit, std::vector<std::string>&) { unit.setEnabled(false, true); },
         then(five, std::vector<std::string>(5, "refused")), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        relaunchWithEmptyStore();
        const auto unit = defaultUnit();
        std::vector<std::string> events;
        const auto enqueueFive = [&] {
            for (int i = 0; i < 5; ++i) {
                unit->enqueueItem(sampleLog(i), 1, [&events](bool stored) {
                    events.push_back(stored ? "stored" : "refused");
                });
            }
        };
        holdQueue();
        enqueueFive();
        c.between(*unit, events);
        enqueueFive();
        release();

        EXPECT_EQ(events, c.events);
        EXPECT_EQ(storedRows(), c.rowsAfter);
    }
}

// Thirty logs are stored first, then thirty more are committed together. When the 50th log is
// answered a batch of 50 goes out, and only ten remain counted by itemsCount even though all 60
// rows are stored.
TEST_F(ZEDEChannelUnitGroupedSavesTest, ABatchDueInTheMiddleOfACommitTakesOnlyTheLogsAnsweredSoFar) {
    const auto unit = defaultUnit();
    enqueue(*unit, 30);
    holdQueue();
    for (int i = 30; i < 60; ++i) {
        unit->enqueueItem(sampleLog(i), 1);
    }
    release();

    // The 50th answer sends a batch; the ten logs committed with it but not
    // yet answered wait for the next one.
    EXPECT_THAT(ingestion->batchSizes(), ElementsAre(50u));
    EXPECT_EQ(storedRows(), 60u);
    EXPECT_EQ(onQueue([&] { return unit->itemsCount(); }), 10u);
}
