/*
 * Tests the user id context: its delegates, its history across launches, and the static rules that
 * check and prefix user ids. The fixture resets the shared context around each test, and
 * relaunch() reloads the settings as a new start would. ProbingDelegate reads the context from a
 * second thread inside each notification, so a notification sent while the context still held its
 * lock would keep that read from finishing.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

#include "ZedEzedid/Internals/Context/UserId/ZEDEUserIdContext.h"
#include "tests/ZedEzedid/FreshSettings.h"
#include "tests/ZedEzedid/LoggerFixture.h"
#include "tests/ZedEzedid/ManualNow.h"

namespace {

using namespace zedezedid;
using std::chrono::seconds;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class ZEDEUserIdContextTest : public zedetest::LoggerFixture {
protected:
    ZEDEUserIdContextTest() {
        logEverything();
        ZEDEUserIdContext::resetSharedInstance();
    }
    ~ZEDEUserIdContextTest() override { ZEDEUserIdContext::resetSharedInstance(); }

    static std::shared_ptr<ZEDEUserIdContext> relaunch() {
        ZEDEUserIdContext::resetSharedInstance();
        zedetest::FreshSettings::relaunch();
        return ZEDEUserIdContext::sharedInstance();
    }

    zedetest::ManualNow now;
    zedetest::FreshSettings settings;
};

// Writes down each user id it is told of, after reading the context from
// another thread: that only finishes when the context's lock is free.
class ProbingDelegate : public ZEDEUserIdContextDelegate {
public:
    void userIdContextDidUpdateUserId(ZEDEUserIdContext& context,
                                      const std::optional<std::string>& userId) override {
        // The read runs on a second thread, so it finishes only when the context's lock is free;
        // lockFree records whether it did within ten seconds.
        auto other = std::async(std::launch::async, [&context] { return context.userIdHistory().size(); });
        lockFree.push_back(other.wait_for(seconds(10)) == std::future_status::ready);
        told.push_back(userId.value_or("(nil)"));
    }
    std::vector<std::string> told;
    std::vector<bool> lockFree;
};

TEST_F(ZEDEUserIdContextTest, DelegatesAreToldOfEachChangeOnceOutsideTheLock) {
    const auto context = ZEDEUserIdContext::sharedInstance();
    const auto delegate = std::make_shared<ProbingDelegate>();
    context->addDelegate(delegate);

    // nil to nil and alice to alice are no change, so of these four calls only the second and the
    // fourth notify.
    context->setUserId(std::nullopt);
    context->setUserId("alice");
    context->setUserId("alice");
    context->setUserId(std::nullopt);

    EXPECT_THAT(delegate->told, ElementsAre("alice", "(nil)"));
    EXPECT_THAT(delegate->lockFree, ElementsAre(true, true));

    context->removeDelegate(delegate);
    // After removal the delegate hears nothing more, so told stays at two.
    context->setUserId("bob");
    EXPECT_EQ(delegate->told.size(), 2u);
}

TEST_F(ZEDEUserIdContextTest, LookupsSpanLaunchesAndTheHistoryIsCapped) {
    // alice is stamped five seconds after first; the later launches set no id, each adding an
    // entry of its own.
    const Date first = now.now();
    now.advance(5);
    ZEDEUserIdContext::sharedInstance()->setUserId("alice");
    for (int launch = 0; launch < 3; ++launch) {
        now.advance(60);
        relaunch();
    }
    const auto context = ZEDEUserIdContext::sharedInstance();
    EXPECT_EQ(context->userIdAt(first + seconds(30)), "alice");
    EXPECT_EQ(context->userIdAt(now.now() + seconds(1)), std::nullopt) << "this launch set none";
    // An entry stamped exactly at first would not count, and none is earlier, so no id answers.
    EXPECT_EQ(context->userIdAt(first), std::nullopt);

    // Twelve more launches push the count past the cap.
    for (int launch = 0; launch < 12; ++launch) {
        now.advance(60);
        relaunch();
    }
    EXPECT_EQ(ZEDEUserIdContext::sharedInstance()->userIdHistory().size(),
              ZEDEHistory<ZEDEUserIdHistoryInfo>::kMaxCount);

    ZEDEUserIdContext::sharedInstance()->clearUserIdHistory();
    // Clearing leaves one entry and the relaunch adds its own, giving two.
    EXPECT_EQ(relaunch()->userIdHistory().size(), 2u);
}

TEST_F(ZEDEUserIdContextTest, UserIdRules) {
    struct Case {
        std::optional<std::string> userId;
        bool forZedEzedid;
        bool forDevOzederiro;
        const char* message;
    };
    // Each row gives the id, whether each rule accepts it, and the one log message expected, or
    // none. The length limit fails only the ZedEzedid rule: 256 characters pass, while 257, or 256
    // x's followed by more bytes, fail. The empty, 'c:' and 'd:' rows fail only the DevOzederiro
    // rule.
    const std::vector<Case> cases{
        {std::nullopt, true, true, nullptr},
        {std::string(256, 'x'), true, true, nullptr},
        {std::string(257, 'x'), false, true, "userId is limited to 256 characters."},
        {std::string(256, 'x') + "\xC3\xA9", false, true, "userId is limited to 256 characters."},
        {"", true, false, "userId must not be empty."},
        {"c:", true, false, "userId must not be empty."},
        {"d:x", true, false, "userId prefix must be 'c', 'd' is not supported."},
        {"c:alice", true, true, nullptr},
        {"alice", true, true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.userId.value_or("(nil)"));
        // A sink made for each row catches only that row's messages.
        support::CapturingLogSink lines;
        EXPECT_EQ(ZEDEUserIdContext::isUserIdValidForZedEzedid(c.userId), c.forZedEzedid);
        EXPECT_EQ(ZEDEUserIdContext::isUserIdValidForDevOzederiro(c.userId), c.forDevOzederiro);
        if (c.message) {
            EXPECT_EQ(lines.containing(c.message).size(), 1u);
        } else {
            // Ids that pass both rules log nothing that mentions userId.
            EXPECT_THAT(lines.containing("userId"), IsEmpty());
        }
    }
    // An unprefixed id gets 'c:'; an id already carrying a prefix, even the unsupported 'd:', is
    // left as it is.
    EXPECT_EQ(ZEDEUserIdContext::prefixedUserIdFromUserId("alice"), "c:alice");
    EXPECT_EQ(ZEDEUserIdContext::prefixedUserIdFromUserId("d:alice"), "d:alice");
}

}  // namespace
