/*
 * Exercises the Dev Ozederiro channel delegate on the channel fixture's group. For each ordinary
 * group the delegate adds a twin unit whose ID ends in "/one", and it moves logs that carry
 * transmission targets onto that twin. It numbers Common Schema logs by key with a sequence and an
 * epoch, copies pause and enable changes from a unit to its twin, and checks log names. The
 * fixture registers the delegate before any unit is added and reads stored rows back on the logs
 * queue.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "ZedEzedid/Internals/Channel/ZEDEDevOzederiroChannelDelegate.h"
#include "ZedEzedid/Internals/Ingestion/ZEDEDevOzederiroIngestion.h"
#include "ZedEzedid/Internals/Model/CommonSchema/ZEDECSExtensions.h"
#include "tests/ZedEzedid/Internals/Channel/ChannelFixture.h"
#include "tests/ZedEzedid/Internals/Channel/NamedEventLog.h"

namespace {

using namespace zedezedid;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// Install ID that each stamped log is expected to carry unchanged.
constexpr char kInstallId[] = "00112233-4455-6677-8899-AABBCCDDEEFF";

// The group of the fixture with the Dev Ozederiro delegate registered. Its
// ingestion has no endpoint, so the twins keep what they receive in the store,
// where the test reads it back.
class ZEDEDevOzederiroChannelDelegateTest : public zedetest::ChannelFixture {
protected:
    // Registered in the constructor so that the delegate sees every unit the tests add.
    ZEDEDevOzederiroChannelDelegateTest() { group->addDelegate(devOzederiro); }

    // Loads up to 1000 stored rows of one group, running on the logs queue so that it waits for
    // queued saves.
    ZEDELogs storedLogs(const std::string& groupId) {
        return onQueue([&] {
            ZEDELogs logs;
            group->storage()->loadLogsWithGroupId(groupId, 1000, {},
                                                  [&](const ZEDELogs& read, const auto&) { logs = read; });
            return logs;
        });
    }
    // Only for Common Schema logs: for any other type dynamic_pointer_cast yields null.
    static std::shared_ptr<ZEDESDKExtension> sdkOf(const std::shared_ptr<ZEDEAbstractLog>& log) {
        return std::dynamic_pointer_cast<ZEDECommonSchemaLog>(log)->ext->sdkExt;
    }

    std::shared_ptr<ZEDEDevOzederiroChannelDelegate> devOzederiro =
        std::make_shared<ZEDEDevOzederiroChannelDelegate>(nullptr, kInstallId, std::nullopt);
};

// "Analytics" gets the twin "Analytics/one", which keeps its flush interval of 7 and uses batches
// of 50, 3 pending batches, priority 1 and the delegate's own ingestion. "Direct/one" already has
// the twin form of ID, so it gets no twin and there is none for "Direct".
TEST_F(ZEDEDevOzederiroChannelDelegateTest, EveryOrdinaryGroupGetsOneTwin) {
    const auto analytics = addUnit(ZEDEChannelUnitConfiguration("Analytics", 7));
    addUnit(ZEDEChannelUnitConfiguration("Direct/one"));

    std::vector<std::string> ids;
    for (const auto& unit : group->channels()) {
        ids.push_back(unit->configuration().groupId);
    }
    EXPECT_THAT(ids, ElementsAre("Analytics", "Analytics/one", "Direct/one"));
    const auto twin = devOzederiro->devOzederiroChannelForGroupId("Analytics");
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(twin, group->channelUnitForGroupId("Analytics/one"));
    const auto& config = twin->configuration();
    EXPECT_EQ(config.flushInterval, 7u);
    EXPECT_EQ(config.batchSizeLimit, 50u);
    EXPECT_EQ(config.pendingBatchesLimit, 3u);
    EXPECT_EQ(config.priority, 1);
    EXPECT_EQ(std::dynamic_pointer_cast<ZEDEChannelUnitDefault>(twin)->ingestion(),
              devOzederiro->devOzederiroIngestion());
    EXPECT_EQ(devOzederiro->devOzederiroChannelForGroupId("Direct"), nullptr);
}

// Routing table: a log without a target stays on Analytics. A named event goes to the twin once
// per target and leaves Analytics, so two targets give two twin rows. A bad Common Schema name or
// an unnamed event is stored nowhere.
TEST_F(ZEDEDevOzederiroChannelDelegateTest, LogsGoWhereTheirTargetsSay) {
    struct Case {
        const char* name;
        std::function<std::shared_ptr<ZEDEAbstractLog>()> make;
        std::size_t onAnalytics;
        std::size_t onTwin;
    };
    const Case cases[] = {
        {"no target", [] { return sampleLog(); }, 1, 0},
        {"two targets",
         [] {
             return zedetest::namedEvent("app.open", {"keyone-s1", "keytwo-s2"});
         },
         0, 2},
        {"Common Schema form", [] { return zedetest::commonSchemaLog("app.open", "keyone-s1"); }, 0, 1},
        {"invalid Common Schema name", [] { return zedetest::commonSchemaLog("a..bc", "keyone-s1"); }, 0, 0},
        {"targets, unnamed form", [] { return zedetest::namedEvent("", {"keyone-s1"}); }, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With no endpoint nothing is sent, so every routed log can still be read back from the
        // store.
        ingestion->endpoint = false;
        relaunchWithEmptyStore();
        // The relaunch makes a new group, so the delegate must be registered on it again.
        group->addDelegate(devOzederiro);
        const auto analytics = addUnit(ZEDEChannelUnitConfiguration("Analytics"));
        analytics->enqueueItem(c.make(), 1);
        drain();
        EXPECT_THAT(storedLogs("Analytics"), SizeIs(c.onAnalytics));
        EXPECT_THAT(storedLogs("Analytics/one"), SizeIs(c.onTwin));
    }
}

// Tokens with the same part before the dash share a counter: keyone logs get 1, 2 and 3 under one
// epoch, while keytwo starts again at 1 under a different epoch. The stamp set on the log object
// is also the one that is stored.
TEST_F(ZEDEDevOzederiroChannelDelegateTest, EachKeyNumbersItsLogsUnderItsOwnEpoch) {
    const auto analytics = addUnit(ZEDEChannelUnitConfiguration("Analytics"));
    std::vector<std::shared_ptr<ZEDEAbstractLog>> logs;
    for (const char* token : {"keyone-a", "keyone-b", "keytwo-c", "keyone-d"}) {
        logs.push_back(zedetest::commonSchemaLog("app.open", token));
        analytics->enqueueItem(logs.back(), 1);
    }
    drain();

    EXPECT_EQ(sdkOf(logs[0])->seq, 1);
    EXPECT_EQ(sdkOf(logs[1])->seq, 2);
    EXPECT_EQ(sdkOf(logs[2])->seq, 1);
    EXPECT_EQ(sdkOf(logs[3])->seq, 3);
    EXPECT_EQ(sdkOf(logs[1])->epoch, sdkOf(logs[0])->epoch);
    EXPECT_NE(sdkOf(logs[2])->epoch, sdkOf(logs[0])->epoch);
    EXPECT_EQ(sdkOf(logs[0])->installId, kInstallId);
    const auto stored = storedLogs("Analytics/one");
    ASSERT_THAT(stored, SizeIs(4));
    EXPECT_EQ(sdkOf(stored[3])->seq, 3) << "the stamp is stored with the log";

    // Disabling with deletion and then re-enabling resets the numbering: the next keyone log gets
    // 1 under a new epoch.
    group->setEnabled(false, true);
    group->setEnabled(true, false);
    drain();
    const auto after = zedetest::commonSchemaLog("app.open", "keyone-e");
    analytics->enqueueItem(after, 1);
    EXPECT_EQ(sdkOf(after)->seq, 1);
    EXPECT_NE(sdkOf(after)->epoch, sdkOf(logs[0])->epoch);
}

// Four threads each enqueue 25 logs on one key at the same time. 100 distinct numbers whose
// largest is 100 means the numbers are exactly 1 to 100, with no gaps and no repeats.
TEST_F(ZEDEDevOzederiroChannelDelegateTest, ThreadsEnqueueingAtOnceNeverShareANumber) {
    const auto analytics = addUnit(ZEDEChannelUnitConfiguration("Analytics"));
    constexpr int kThreads = 4;
    constexpr int kEach = 25;
    std::vector<std::vector<std::shared_ptr<ZEDEAbstractLog>>> made(kThreads);
    {
        // jthreads join when this scope ends, so all enqueues have been made before drain.
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                for (int i = 0; i < kEach; ++i) {
                    made[t].push_back(zedetest::commonSchemaLog("app.open", "keyone-s"));
                    analytics->enqueueItem(made[t].back(), 1);
                }
            });
        }
    }
    drain();
    std::set<std::int64_t> seqs;
    for (const auto& logs : made) {
        for (const auto& log : logs) {
            seqs.insert(sdkOf(log)->seq);
        }
    }
    EXPECT_EQ(seqs.size(), std::size_t{kThreads * kEach});
    EXPECT_EQ(*seqs.rbegin(), kThreads * kEach);
}

// Pausing, resuming, disabling with deletion (which turns on discarding) and re-enabling the unit
// are copied to its twin. Disabling the twin leaves the unit as it was.
TEST_F(ZEDEDevOzederiroChannelDelegateTest, TheTwinFollowsItsUnit) {
    const auto analytics = addUnit(ZEDEChannelUnitConfiguration("Analytics"));
    const auto twin = std::dynamic_pointer_cast<ZEDEChannelUnitDefault>(
        devOzederiro->devOzederiroChannelForGroupId("Analytics"));
    const auto holder = std::make_shared<int>(1);

    analytics->pauseWithIdentifyingObject(holder);
    drain();
    EXPECT_TRUE(onQueue([&] { return twin->isPaused(); }));
    analytics->resumeWithIdentifyingObject(holder);
    drain();
    EXPECT_FALSE(onQueue([&] { return twin->isPaused(); }));

    analytics->setEnabled(false, true);
    drain();
    EXPECT_FALSE(onQueue([&] { return twin->isEnabled(); }));
    EXPECT_TRUE(onQueue([&] { return twin->discardLogs(); }));
    analytics->setEnabled(true, false);
    drain();
    EXPECT_TRUE(onQueue([&] { return twin->isEnabled(); }));
    EXPECT_FALSE(onQueue([&] { return twin->isPaused(); }));

    twin->setEnabled(false, false);
    drain();
    EXPECT_TRUE(onQueue([&] { return analytics->isEnabled(); })) << "a twin mirrors nothing back";
}

// Case by case: 4 to 100 characters, so "abc" and a 101-character name fail. The first character
// may not be an underscore. Dots may not be doubled or trailing, and spaces and non-ASCII
// characters are refused. An empty or missing name has its own message, and each failure is logged
// exactly once.
TEST_F(ZEDEDevOzederiroChannelDelegateTest, LogNamesAreChecked) {
    struct Case {
        std::optional<std::string> name;
        bool valid;
        const char* message;
    };
    const std::string longest = "a" + std::string(99, 'b');
    const Case cases[] = {
        {"abcd", true, ""},
        {"a.b_c1", true, ""},
        {"9to5.x", true, ""},
        {longest, true, ""},
        {longest + "c", false, "Name must match"},
        {"abc", false, "Name must match"},
        {"a..bc", false, "Name must match"},
        {"abcd.", false, "Name must match"},
        {"_abcd", false, "Name must match"},
        {"ab cd", false, "Name must match"},
        {"abcdé", false, "Name must match"},
        {"", false, "Log validation failed. Name must not be nil or empty."},
        {std::nullopt, false, "Log validation failed. Name must not be nil or empty."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.value_or("(none)"));
        log.clear();
        EXPECT_EQ(ZEDEDevOzederiroChannelDelegate::validateLogName(c.name), c.valid);
        if (c.valid) {
            EXPECT_THAT(log.texts(), IsEmpty());
        } else {
            EXPECT_THAT(log.containing(c.message), SizeIs(1));
        }
    }
    log.clear();
    // Checks the full text of the failure message, which quotes the pattern and the rejected name.
    ZEDEDevOzederiroChannelDelegate::validateLogName("a..bc");
    EXPECT_THAT(
        log.containing("Log validation failed. Name must match '" +
                       std::string(ZEDEDevOzederiroChannelDelegate::kLogNamePattern) + "' but was 'a..bc'"),
        SizeIs(1));
}

// A delegate built without a base URL leaves the twins' ingestion without an endpoint and logs no
// URL-update failure. setLogUrl adds the "/DevOzederiro/1.0" path to the send URL but leaves
// baseUrl empty.
TEST_F(ZEDEDevOzederiroChannelDelegateTest, WithoutABaseUrlTheTwinsHaveNoEndpointUntilOneIsSet) {
    EXPECT_FALSE(devOzederiro->devOzederiroIngestion()->hasEndpoint());
    EXPECT_THAT(log.containing("Failed to update HTTP URL"), IsEmpty());
    devOzederiro->setLogUrl("https://events.example.org");
    EXPECT_EQ(devOzederiro->devOzederiroIngestion()->sendURL(),
              "https://events.example.org/DevOzederiro/1.0");
    EXPECT_EQ(devOzederiro->baseUrl(), "");
}

}  // namespace
