/*
 * Tests how the session tracker gives session ids to logs enqueued on an analytics channel unit,
 * and when it starts a new session. The fixture registers an application whose hidden state the
 * test controls and adds one unit. It makes the tracker a delegate of the group, so the tracker
 * sees each enqueued log, and gives it SendingDelegate, which records each start-session log and
 * enqueues it on the same unit. Tests drive time with now.advance and application state by posting
 * resign and become-active notifications. They then read the current id from the shared
 * ZEDESessionContext, which is reset on setup and teardown so no session leaks between tests.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <vector>

#include "Platform/Foundation/ApplicationNotifications.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "ZedEzedid/Internals/Context/Session/ZEDESessionContext.h"
#include "ZedEzedid/Internals/Model/Util/ZEDEZedEzedidUserDefaults.h"
#include "ZedEzedid/Internals/Model/ZEDENoAutoAssignSessionIdLog.h"
#include "ZedEzedid/Internals/Util/ZEDEUuid.h"
#include "ZedEzedidAnalytics/Internals/Model/ZEDEEventLog.h"
#include "ZedEzedidAnalytics/Internals/Model/ZEDEStartSessionLog.h"
#include "ZedEzedidAnalytics/Internals/Session/ZEDESessionTracker.h"
#include "tests/ZedEzedid/Internals/Channel/ChannelFixture.h"

namespace {

using namespace zedezedid;
using ::testing::SizeIs;

// Keeps the start-session logs and sends each to the normal unit, as the
// analytics service does.
class SendingDelegate : public ZEDESessionTrackerDelegate {
public:
    // Called for each start-session log the tracker emits; enqueueing it sends it down the same
    // group path as event logs.
    void sessionTrackerProcessLog(ZEDESessionTracker&,
                                  const std::shared_ptr<ZEDEStartSessionLog>& log) override {
        logs.push_back(log);
        if (unit) {
            unit->enqueueItem(log, 1);
        }
    }
    std::shared_ptr<ZEDEChannelUnitProtocol> unit;
    std::vector<std::shared_ptr<ZEDEStartSessionLog>> logs;
};

// A log of an earlier run that keeps its own session.
class EarlierRunLog : public ZEDEEventLog, public ZEDENoAutoAssignSessionIdLog {};

class ZEDESessionTrackerTest : public zedetest::ChannelFixture {
protected:
    ZEDESessionTrackerTest() {
        ZEDESessionContext::resetSharedInstance();
        ZEDEUtility::Application app;
        // Reads the fixture's hidden flag on each call, so a test can change it after start.
        app.isHidden = [this] { return hidden; };
        ZEDEUtility::registerApplication(app);
        sessions->unit = addUnit(zedezedid::ZEDEChannelUnitConfiguration("Analytics"));
        tracker = std::make_shared<ZEDESessionTracker>();
        tracker->setDelegate(sessions);
        // The tracker only sees enqueued logs, and can only set their sid, as a delegate of the
        // group.
        group->addDelegate(tracker);
    }
    ~ZEDESessionTrackerTest() override {
        // The queue's pending items hold the unit; let them finish while the
        // store is still there.
        drain();
        group->removeDelegate(tracker);
        tracker.reset();
        ZEDEUtility::registerApplication({});
        ZEDESessionContext::resetSharedInstance();
    }

    // Clears the stamped sid, so any id on the returned log was set during enqueueItem; tests read
    // it right after the call returns.
    std::shared_ptr<ZEDEEventLog> track() {
        auto log = zedetest::stamped(std::make_shared<ZEDEEventLog>());
        log->sid.reset();
        log->name = "e";
        log->eventId = ZEDEMakeUuidString();
        sessions->unit->enqueueItem(log, 1);
        return log;
    }
    static void post(const char* name) { platform::NotificationCenter::defaultCenter().post(name, nullptr); }
    static void resign() { post(platform::kApplicationDidResignActiveNotification); }
    static void activate() { post(platform::kApplicationWillBecomeActiveNotification); }
    static std::optional<std::string> currentSession() {
        return ZEDESessionContext::sharedInstance()->sessionId();
    }

    bool hidden = false;
    std::shared_ptr<SendingDelegate> sessions = std::make_shared<SendingDelegate>();
    std::shared_ptr<ZEDESessionTracker> tracker;
};

// A second start must not emit another log. The id must be a UUID, shared by the context and the
// next tracked log, and appear in exactly one "New session ID" line.
TEST_F(ZEDESessionTrackerTest, TheFirstStartMakesOneSessionAndASecondDoesNothing) {
    EXPECT_FALSE(tracker->isStarted());
    tracker->start();
    tracker->start();
    EXPECT_TRUE(tracker->isStarted());
    ASSERT_THAT(sessions->logs, SizeIs(1));
    const auto sid = sessions->logs[0]->sid;
    ASSERT_TRUE(sid);
    EXPECT_TRUE(ZEDEIsUuidString(*sid));
    EXPECT_EQ(currentSession(), sid);
    EXPECT_EQ(track()->sid, sid);
    EXPECT_THAT(log.containing("New session ID: " + *sid), SizeIs(1));
}

// Rows around the 20-second limit: 19.9 seconds away keeps the session, and exactly 20 starts a
// new one. A new session emits a second start-session log whose sid becomes current. Each row
// stops and restarts the tracker to begin fresh.
TEST_F(ZEDESessionTrackerTest, ReturningBeforeTheTimeoutKeepsTheSessionAndAfterItStartsANewOne) {
    const struct {
        double awaySeconds;
        bool newSession;
    } rows[] = {{10, false}, {19.9, false}, {20, true}, {25, true}};
    for (const auto& row : rows) {
        tracker->stop();
        sessions->logs.clear();
        tracker->start();
        const auto first = currentSession();
        now.advance(30);  // the start-up log is long past
        resign();
        now.advance(row.awaySeconds);
        activate();
        EXPECT_EQ(sessions->logs.size(), row.newSession ? 2U : 1U) << row.awaySeconds;
        EXPECT_EQ(currentSession() != first, row.newSession) << row.awaySeconds;
        EXPECT_EQ(track()->sid, currentSession()) << row.awaySeconds;
        if (row.newSession) {
            EXPECT_EQ(sessions->logs.back()->sid, currentSession()) << row.awaySeconds;
        }
    }
}

// Logs tracked every 6 seconds while away keep the session across 30 seconds of absence. Later, 21
// seconds active and then one second away must also keep it, so time spent active does not count
// toward the limit.
TEST_F(ZEDESessionTrackerTest, LogsMadeWhileAwayKeepTheSession) {
    tracker->start();
    const auto first = currentSession();
    resign();
    for (int i = 0; i < 5; ++i) {
        now.advance(6);
        track();
    }
    activate();
    EXPECT_EQ(currentSession(), first);
    EXPECT_THAT(sessions->logs, SizeIs(1));
    now.advance(21);
    resign();
    now.advance(1);
    activate();
    EXPECT_EQ(currentSession(), first) << "away for only a second";
}

// While hidden, start creates no session and logs get no sid. The become-active notification, with
// hidden now false, creates the first session.
TEST_F(ZEDESessionTrackerTest, AStartWhileHiddenWaitsForTheApplicationToBecomeActive) {
    hidden = true;
    tracker->start();
    EXPECT_FALSE(currentSession());
    EXPECT_TRUE(sessions->logs.empty());
    EXPECT_FALSE(track()->sid);
    hidden = false;
    activate();
    ASSERT_THAT(sessions->logs, SizeIs(1));
    EXPECT_TRUE(currentSession());
    EXPECT_EQ(track()->sid, currentSession());
}

// A start from a worker thread must not create a session before become-active arrives.
TEST_F(ZEDESessionTrackerTest, AStartOffTheMainThreadWaitsForTheApplicationToBecomeActive) {
    std::async(std::launch::async, [this] { tracker->start(); }).get();
    EXPECT_FALSE(currentSession());
    activate();
    EXPECT_TRUE(currentSession());
}

// After stop the context has no id, new logs get none, and notifications start no session even
// after 60 seconds away; only the first start-session log remains.
TEST_F(ZEDESessionTrackerTest, AfterStopLogsCarryNoSessionAndNotificationsAreIgnored) {
    tracker->start();
    tracker->stop();
    EXPECT_FALSE(tracker->isStarted());
    EXPECT_FALSE(currentSession());
    EXPECT_FALSE(track()->sid);
    now.advance(60);
    resign();
    now.advance(60);
    activate();
    EXPECT_FALSE(currentSession());
    EXPECT_THAT(sessions->logs, SizeIs(1));
}

// A log of a ZEDENoAutoAssignSessionIdLog type keeps its own sid, and the sample log's preset sid
// must also survive enqueueing.
TEST_F(ZEDESessionTrackerTest, LogsThatKeepTheirOwnSessionKeepIt) {
    tracker->start();
    auto earlier = zedetest::stamped(std::make_shared<EarlierRunLog>());
    earlier->sid = "earlier-run";
    earlier->name = "crash";
    earlier->eventId = "id";
    sessions->unit->enqueueItem(earlier, 1);
    EXPECT_EQ(earlier->sid, "earlier-run");
    auto service = sampleLog();
    service->sid = "set-by-start-up";
    sessions->unit->enqueueItem(service, 1);
    EXPECT_EQ(service->sid, "set-by-start-up");
}

// Away 15 + 10 = 25 seconds with the sample log enqueued in between still gives a new session, so
// that log does not reset the away time.
TEST_F(ZEDESessionTrackerTest, StartServiceLogsDoNotCountAsActivity) {
    tracker->start();
    const auto first = currentSession();
    resign();
    now.advance(15);
    sessions->unit->enqueueItem(sampleLog(), 1);
    now.advance(10);
    activate();
    EXPECT_NE(currentSession(), first);
}

// With the delegate cleared no start-session logs are recorded, yet a session id is still created
// and assigned.
TEST_F(ZEDESessionTrackerTest, WithoutADelegateANewSessionStillGetsItsId) {
    tracker->setDelegate({});
    tracker->start();
    ASSERT_TRUE(currentSession());
    EXPECT_TRUE(sessions->logs.empty());
    EXPECT_EQ(track()->sid, currentSession());
}

// Constructing any tracker must remove the "PastSessions" user-defaults key, whatever it held.
TEST_F(ZEDESessionTrackerTest, CreatingATrackerRemovesTheObsoleteSessionList) {
    ZEDEZedEzedidUserDefaults::shared().setObject(platform::PlistValue(std::string("old")), "PastSessions");
    ZEDESessionTracker other;
    EXPECT_FALSE(ZEDEZedEzedidUserDefaults::shared().objectForKey("PastSessions"));
}

// Eight threads enqueue twelve logs each while the main thread flips between resign and
// become-active twenty times. Because now never advances, no absence reaches the limit, so every
// log must carry the single current session id.
TEST_F(ZEDESessionTrackerTest, ManyThreadsEnqueueWhileTheApplicationComesAndGoes) {
    tracker->start();
    std::vector<std::thread> threads;
    std::vector<std::vector<std::shared_ptr<ZEDEEventLog>>> made(8);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 12; ++i) {
                made[t].push_back(track());
            }
        });
    }
    for (int i = 0; i < 20; ++i) {
        resign();
        activate();
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (const auto& logs : made) {
        for (const auto& log : logs) {
            EXPECT_EQ(log->sid, currentSession());
        }
    }
}

}  // namespace
