/*
 * Tests the session context, which records each session id with the time it was set, in a history
 * that survives relaunches through the settings. relaunch() resets the shared context and reloads
 * the settings, as a new process start would, and each launch brings an entry with no session. The
 * tests check that lookups give the session set strictly before a date, that a nil session is
 * itself an answer, that the history keeps ten entries, and that clearing can keep or drop the
 * current session.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "ZedEzedid/Internals/Context/Session/ZEDESessionContext.h"
#include "tests/ZedEzedid/FreshSettings.h"
#include "tests/ZedEzedid/LoggerFixture.h"
#include "tests/ZedEzedid/ManualNow.h"

namespace {

using namespace zedezedid;
using std::chrono::seconds;

class ZEDESessionContextTest : public zedetest::LoggerFixture {
protected:
    ZEDESessionContextTest() {
        logEverything();
        ZEDESessionContext::resetSharedInstance();
    }
    ~ZEDESessionContextTest() override { ZEDESessionContext::resetSharedInstance(); }

    // Ends this launch: the next context reads what the settings file holds.
    static std::shared_ptr<ZEDESessionContext> relaunch() {
        ZEDESessionContext::resetSharedInstance();
        zedetest::FreshSettings::relaunch();
        return ZEDESessionContext::sharedInstance();
    }

    zedetest::ManualNow now;
    zedetest::FreshSettings settings;
};

TEST_F(ZEDESessionContextTest, LookupsFindTheSessionSetLastStrictlyBefore) {
    // t1 is taken ahead of the advance, so it equals the time A is stamped with.
    const Date t1 = now.now() + seconds(10);
    now.advance(10);
    ZEDESessionContext::sharedInstance()->setSessionId("A");

    now.advance(100);
    auto context = relaunch();
    // Setting nil and then B ten seconds later leaves one entry for this launch, because B
    // replaces the nil entry.
    context->setSessionId(std::nullopt);
    now.advance(10);
    const Date t3 = now.now();
    context->setSessionId("B");

    EXPECT_EQ(context->sessionIdAt(t1 + seconds(5)), "A");
    EXPECT_EQ(context->sessionIdAt(t3 + seconds(1)), "B");
    // At t3 itself B does not count yet, since only strictly earlier entries match, so the
    // previous entry, A, answers.
    EXPECT_EQ(context->sessionIdAt(t3), "A") << "the launch's nil entry was replaced by B at t3";
    EXPECT_EQ(context->sessionIdAt(t1), std::nullopt) << "an entry stamped at the date itself does not count";
    ASSERT_EQ(context->sessionHistory().size(), 2u);
    EXPECT_EQ(context->sessionHistory().back(), context->currentSessionInfo());
}

TEST_F(ZEDESessionContextTest, ANilSessionIsTheAnswerNotAStepFurtherBack) {
    ZEDESessionContext::sharedInstance()->setSessionId("A");
    now.advance(60);
    auto context = relaunch();
    context->setSessionId(std::nullopt);
    now.advance(1);

    // The nil entry set a second ago answers with no session; the lookup does not step back past
    // it to A.
    EXPECT_EQ(context->sessionIdAt(now.now()), std::nullopt);
    // Thirty seconds back lies before this launch's entry, so A from the first launch answers.
    EXPECT_EQ(context->sessionIdAt(now.now() - seconds(30)), "A");
}

TEST_F(ZEDESessionContextTest, TheHistoryKeepsTheNewestTenLaunches) {
    for (int launch = 0; launch < 14; ++launch) {
        relaunch()->setSessionId("S" + std::to_string(launch));
        now.advance(60);
    }
    const auto history = relaunch()->sessionHistory();
    // Fifteen launches in all exceed kMaxCount; with S5 at the front, S13 at index 8 and this
    // launch's entry last, ten are kept.
    ASSERT_EQ(history.size(), ZEDEHistory<ZEDESessionHistoryInfo>::kMaxCount);
    EXPECT_EQ(history.front()->sessionId, "S5");
    EXPECT_EQ(history[8]->sessionId, "S13");
    EXPECT_EQ(history.back()->sessionId, std::nullopt) << "this launch's entry";
}

TEST_F(ZEDESessionContextTest, ClearingCanDropTheCurrentSessionToo) {
    const auto context = ZEDESessionContext::sharedInstance();
    context->setSessionId("A");
    now.advance(1);

    // true keeps the current session entry, so after the relaunch it and the new launch's entry
    // make two.
    context->clearSessionHistoryAndKeepCurrentSession(true);
    EXPECT_EQ(relaunch()->sessionHistory().size(), 2u)
        << "the kept entry was written, and this launch's added";

    const auto next = ZEDESessionContext::sharedInstance();
    // false drops the current entry too, so no session answers a lookup and the next launch holds
    // only its own entry.
    next->clearSessionHistoryAndKeepCurrentSession(false);
    EXPECT_EQ(next->sessionIdAt(now.now() + seconds(1)), std::nullopt);
    EXPECT_EQ(relaunch()->sessionHistory().size(), 1u);
}

}  // namespace
