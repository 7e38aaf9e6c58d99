/*
 * Checks what ZEDEUtility reports about the application given to registerApplication. It covers
 * the defaults before any registration and the state derived from the isHidden callback and the
 * calling thread. It also covers URL opening, which runs on the main dispatch queue and reports
 * back through a callback.
 */
#include <gtest/gtest.h>

#include <future>

#include "Platform/Foundation/Dispatch.h"
#include "ZedEzedid/Internals/Util/ZEDEUtility.h"

namespace {

using zedezedid::ZEDEUtility;

class ZEDEUtilityApplication : public ::testing::Test {
protected:
    // Registering an empty Application after each test restores the unregistered defaults for the
    // next.
    ~ZEDEUtilityApplication() override { ZEDEUtility::registerApplication({}); }
};

TEST_F(ZEDEUtilityApplication, StateFollowsWhatTheApplicationReports) {
    EXPECT_EQ(ZEDEUtility::currentAppEnvironment(), 99);
    EXPECT_FALSE(ZEDEUtility::hasEmbeddedMobileProvision());
    EXPECT_FALSE(ZEDEUtility::isAppStoreReceiptSandbox());
    EXPECT_EQ(ZEDEUtility::applicationState(), 0);
    bool hidden = false;
    ZEDEUtility::Application reported;
    reported.isHidden = [&hidden] { return hidden; };
    ZEDEUtility::registerApplication(reported);
    // With isHidden returning false the state stays 0; it becomes 2 once the callback returns
    // true.
    EXPECT_EQ(ZEDEUtility::applicationState(), 0);
    hidden = true;
    EXPECT_EQ(ZEDEUtility::applicationState(), 2);
    // Asked from another thread, the same registration gives 3, so the value depends on the
    // calling thread.
    EXPECT_EQ(std::async(std::launch::async, [] { return ZEDEUtility::applicationState(); }).get(), 3);
}

TEST_F(ZEDEUtilityApplication, OpensUrlsOnTheMainQueueThroughTheRegisteredOpener) {
    std::vector<std::string> opened;
    std::optional<bool> outcome;
    ZEDEUtility::sharedAppOpenUrl("https://example.org", [&outcome](bool ok) { outcome = ok; });
    // The callback has not run yet, because opening waits on the main queue until it is drained.
    EXPECT_FALSE(outcome);
    platform::Dispatch::drainMain();
    // With no opener registered, the outcome is false.
    EXPECT_EQ(outcome, false);

    auto app = std::make_shared<int>(1);
    ZEDEUtility::Application reported;
    reported.openUrl = [&opened](const std::string& url) {
        opened.push_back(url);
        return true;
    };
    reported.object = app;
    ZEDEUtility::registerApplication(reported);
    EXPECT_EQ(ZEDEUtility::sharedApp(), app);
    // Only object was set, so there is no delegate.
    EXPECT_EQ(ZEDEUtility::sharedAppDelegate(), nullptr);
    ZEDEUtility::sharedAppOpenUrl("https://example.org/a", [&outcome](bool ok) { outcome = ok; });
    platform::Dispatch::drainMain();
    EXPECT_EQ(outcome, true);
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/a"});
}

}  // namespace
