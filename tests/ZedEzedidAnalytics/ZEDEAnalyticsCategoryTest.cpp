/*
 * Tests how ZEDEAnalyticsCategory turns a class name into a page name, and when an appearing view
 * reaches the page-tracking service. RecordingPageService records every tracked page name in order
 * and exposes its on and available switches as plain fields that the tests flip. The fixture
 * resets the category's static state, installs the service and activates the category before each
 * test, then resets again afterwards. A page seen while the service is unavailable is held as a
 * missed page name.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZedEzedidAnalytics/ZEDEAnalyticsCategory.h"

namespace {

using namespace zedezedid;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class RecordingPageService : public ZEDEPageTrackingService {
public:
    bool isPageTrackingOn() override { return tracking; }
    bool isPageTrackingAvailable() override { return available; }
    void trackAppearedPage(const std::string& name) override { pages.push_back(name); }

    // Both switches start true, so fixture tests track by default; the tests turn them off to
    // reach the skip and missed-page paths.
    bool tracking = true;
    bool available = true;
    std::vector<std::string> pages;
};

class ZEDEAnalyticsCategoryTest : public ::testing::Test {
protected:
    ZEDEAnalyticsCategoryTest() {
        // Reset comes first so that the category's shared service and activation from another test
        // never carry over.
        ZEDEAnalyticsCategory::reset();
        ZEDEAnalyticsCategory::setService(service);
        ZEDEAnalyticsCategory::activateCategory();
    }
    ~ZEDEAnalyticsCategoryTest() override { ZEDEAnalyticsCategory::reset(); }

    std::shared_ptr<RecordingPageService> service = std::make_shared<RecordingPageService>();
};

// The table traces the naming rule: the text after the last '.' or '::' loses a trailing
// 'ViewController' unless nothing would remain. For example, 'a::b.c::HistoryViewController' keeps
// 'HistoryViewController' and becomes 'History', while 'ViewController' alone and
// 'ViewControllerView' stay whole.
TEST(ZEDEAnalyticsCategoryPageNames, TheClassNameLosesItsScopeAndItsViewControllerEnding) {
    const struct {
        const char* className;
        const char* page;
    } rows[] = {
        {"M.SettingsViewController", "Settings"},
        {"scrivloom::SettingsViewController", "Settings"},
        {"a::b.c::HistoryViewController", "History"},
        {"ViewController", "ViewController"},
        {"scrivloom::ViewController", "ViewController"},
        {"Preferences", "Preferences"},
        {"scrivloom::MainTabViewController", "MainTab"},
        {"ViewControllerView", "ViewControllerView"},
        {"", ""},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ZEDEAnalyticsCategory::pageNameForClassName(row.className), row.page) << row.className;
    }
}

// The unscoped container names produce nothing, but the scoped subclasses are tracked in call
// order under their shortened names.
TEST_F(ZEDEAnalyticsCategoryTest, TheToolkitsOwnContainersAreIgnoredButTheirSubclassesAreTracked) {
    for (const char* className :
         {"QTabWidget", "QSplitter", "QStackedWidget", "scrivloom::MainTabViewController",
          "scrivloom::WindowSplitViewController"}) {
        ZEDEAnalyticsCategory::ms_viewWillAppear(className);
    }
    EXPECT_THAT(service->pages, ElementsAre("MainTab", "WindowSplit"));
}

// Checks both gates: before activateCategory nothing is tracked, and with tracking off even an
// unavailable service leaves no missed page name.
TEST_F(ZEDEAnalyticsCategoryTest, NothingIsTrackedBeforeActivationOrWithTrackingOff) {
    ZEDEAnalyticsCategory::reset();
    ZEDEAnalyticsCategory::setService(service);
    ZEDEAnalyticsCategory::ms_viewWillAppear("scrivloom::NoteInfoViewController");
    EXPECT_FALSE(ZEDEAnalyticsCategory::isActivated());
    ZEDEAnalyticsCategory::activateCategory();
    service->tracking = false;
    service->available = false;
    ZEDEAnalyticsCategory::ms_viewWillAppear("scrivloom::NoteInfoViewController");
    EXPECT_THAT(service->pages, IsEmpty());
    EXPECT_FALSE(ZEDEAnalyticsCategory::missedPageViewName());
}

// Only the latest page seen while unavailable is kept, so 'NoteInfo' replaces 'History'. Any
// tracked page clears it, even a different one.
TEST_F(ZEDEAnalyticsCategoryTest, TheLastPageSeenWhileUnavailableIsKeptUntilAPageIsTracked) {
    service->available = false;
    ZEDEAnalyticsCategory::ms_viewWillAppear("scrivloom::HistoryViewController");
    ZEDEAnalyticsCategory::ms_viewWillAppear("scrivloom::NoteInfoViewController");
    EXPECT_THAT(service->pages, IsEmpty());
    EXPECT_EQ(ZEDEAnalyticsCategory::missedPageViewName(), "NoteInfo");
    service->available = true;
    ZEDEAnalyticsCategory::ms_viewWillAppear("scrivloom::HistoryViewController");
    EXPECT_THAT(service->pages, ElementsAre("History"));
    EXPECT_FALSE(ZEDEAnalyticsCategory::missedPageViewName());
}

}  // namespace
