/*
 * Tests the channel group over the real store and a recording ingestion: the units it creates, how
 * delegates hear of and filter logs, and how enabling, pausing and the store size reach the units
 * and the ingestion. Each test starts from an empty store file and a new group.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "tests/ZedEzedid/Internals/Channel/ChannelFixture.h"

namespace {

using namespace zedezedid;
using ::testing::ElementsAre;
using ::testing::Pair;
using ::testing::UnorderedElementsAre;

class ZEDEChannelGroupDefaultTest : public zedetest::ChannelFixture {};

// Adds a copy of every unit it is told about, from inside the announcement,
// as the Dev Ozederiro channel delegate does.
class CopyingDelegate : public ZEDEChannelDelegate {
public:
    void channelGroupDidAddChannelUnit(ZEDEChannelGroupProtocol& group,
                                       const std::shared_ptr<ZEDEChannelUnitProtocol>& unit) override {
        const auto& id = unit->configuration().groupId;
        announced.push_back(id);
        // Without this check the copy's own announcement would add a copy of the copy, and so on;
        // an id that already ends in "/one" stops it after one level.
        if (!id.ends_with("/one")) {
            group.addChannelUnitWithConfiguration(
                ZEDEChannelUnitConfiguration(id + "/one", unit->configuration().flushInterval));
        }
    }
    std::vector<std::string> announced;
};

TEST_F(ZEDEChannelGroupDefaultTest, ADelegateMayAddAUnitWhileBeingToldOfOne) {
    const auto copying = std::make_shared<CopyingDelegate>();
    group->addDelegate(copying);

    const auto analytics = group->addChannelUnitWithConfiguration(ZEDEChannelUnitConfiguration("Analytics"));

    std::vector<std::string> ids;
    for (const auto& unit : group->channels()) {
        ids.push_back(unit->configuration().groupId);
    }
    // The copy was added from inside the group's own add, yet it still lands after the unit that
    // caused it.
    EXPECT_THAT(ids, ElementsAre("Analytics", "Analytics/one"));
    EXPECT_THAT(copying->announced, ElementsAre("Analytics", "Analytics/one"));
    EXPECT_EQ(group->channelUnitForGroupId("Analytics"), analytics);
    EXPECT_EQ(group->channelUnitForGroupId("Analytics/one")->configuration().groupId, "Analytics/one");
    // Lookup is by the whole id, not by prefix.
    EXPECT_EQ(group->channelUnitForGroupId("Analytics/"), nullptr);
}

TEST_F(ZEDEChannelGroupDefaultTest, UnitsReportThroughTheGroup) {
    const auto unit = addUnit(ZEDEChannelUnitConfiguration("Analytics"));
    // 50 logs make one full batch, so a container is already waiting at index 0; the 200 answer
    // lets the unit delete all 50 rows.
    enqueue(*unit, 50);
    ingestion->answer(0, 200);
    drain();

    EXPECT_EQ(delegate->count("completed"), 50u);
    EXPECT_EQ(delegate->count("willSend"), 50u);
    EXPECT_EQ(delegate->count("succeeded"), 50u);
    EXPECT_EQ(storedRows(), 0u);
}

TEST_F(ZEDEChannelGroupDefaultTest, ALogEnqueuedBeforeTheQueueRunsIsPreparedByTheGroupsDelegates) {
    // The log queue is held busy, as under load, while a unit is made and
    // takes its first log on this thread.
    std::promise<void> release;
    // The blocking task sits first on the queue, so whatever the add and the enqueue post behind
    // it cannot run until the release.
    group->logsDispatchQueue()->async([held = release.get_future().share()] { held.wait(); });
    const auto unit = group->addChannelUnitWithConfiguration(ZEDEChannelUnitConfiguration("Analytics"));
    unit->enqueueItem(sampleLog(), 1);
    // Read before the queue is released, so this count shows the preparation already happened on
    // this thread.
    const auto preparedWhileBusy = delegate->count("prepared");
    release.set_value();
    drain();

    EXPECT_EQ(preparedWhileBusy, 1u);
    EXPECT_EQ(delegate->count("completed"), 1u);
    EXPECT_EQ(storedRows(), 1u);
}

TEST_F(ZEDEChannelGroupDefaultTest, AnyFilteringDelegateDropsTheLog) {
    const auto second = std::make_shared<zedetest::RecordingChannelDelegate>();
    const auto third = std::make_shared<zedetest::RecordingChannelDelegate>();
    group->addDelegate(second);
    group->addDelegate(third);
    second->filter = true;
    const auto unit = addUnit(ZEDEChannelUnitConfiguration("Analytics"));
    enqueue(*unit, 1);

    EXPECT_EQ(delegate->count("asked"), 1u);
    EXPECT_EQ(second->count("asked"), 1u);
    EXPECT_EQ(third->count("asked"), 0u) << "no one is asked after the first yes";
    EXPECT_EQ(storedRows(), 0u);
}

TEST_F(ZEDEChannelGroupDefaultTest, DisablingWithDeletionReachesEveryUnitThenTheDelegates) {
    const auto copying = std::make_shared<CopyingDelegate>();
    group->addDelegate(copying);
    const auto analytics = addUnit(ZEDEChannelUnitConfiguration("Analytics"));
    const auto copy =
        std::dynamic_pointer_cast<ZEDEChannelUnitDefault>(group->channelUnitForGroupId("Analytics/one"));
    enqueue(*analytics, 2);
    enqueue(*copy, 3);

    // With 2 logs in one unit and 3 in its copy, all 5 are reported failed with code 100, their
    // rows are deleted and the ingestion is switched off once.
    group->setEnabled(false, true);
    drain();

    EXPECT_THAT(ingestion->enabledCalls(), ElementsAre(Pair(false, true)));
    EXPECT_EQ(storedRows(), 0u);
    EXPECT_EQ(delegate->count("failed 100"), 5u);
    // The copy is still discarding new logs after the call.
    EXPECT_TRUE(onQueue([&] { return copy->discardLogs(); }));
    EXPECT_THAT(delegate->enabledChannels(),
                UnorderedElementsAre(static_cast<const ZEDEChannelProtocol*>(group.get()),
                                     static_cast<const ZEDEChannelProtocol*>(analytics.get()),
                                     static_cast<const ZEDEChannelProtocol*>(copy.get())));
}

TEST_F(ZEDEChannelGroupDefaultTest, AnyResumeSwitchesTheIngestionOnWhileUnitsStayPaused) {
    const auto unit = addUnit(ZEDEChannelUnitConfiguration("Analytics"));
    const auto first = std::make_shared<int>(1);
    const auto second = std::make_shared<int>(2);
    group->pauseWithIdentifyingObject(first);
    group->pauseWithIdentifyingObject(second);
    group->resumeWithIdentifyingObject(first);
    drain();

    // Every pause switches the ingestion off, and any single resume switches it back on, though
    // the second object still keeps the unit paused.
    EXPECT_THAT(ingestion->enabledCalls(),
                ElementsAre(Pair(false, false), Pair(false, false), Pair(true, false)));
    EXPECT_TRUE(onQueue([&] { return unit->isPaused(); }));
}

TEST_F(ZEDEChannelGroupDefaultTest, TheStoreSizeIsSetOnTheLogQueue) {
    std::atomic<int> answers{0};
    std::atomic<bool> onLogQueue{false};
    group->setMaxStorageSize(24 * 1024, [&](bool success) {
        onLogQueue = group->logsDispatchQueue()->isCurrent();
        // A failure adds 100, so a result of 1 proves exactly one successful answer.
        answers += success ? 1 : 100;
    });
    drain();

    EXPECT_EQ(answers, 1);
    EXPECT_TRUE(onLogQueue);
}

}  // namespace
