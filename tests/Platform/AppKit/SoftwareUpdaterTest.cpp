/*
 * Tests the update checker. It covers numeric comparison of dotted versions and picking the
 * highest version from a feed. It then checks each outcome of a check: no feed, newer, same and
 * failed. The fixture swaps in RecordingAlerts as the current alert presenter, so any alerts are
 * collected instead of shown. Its check helper runs the main loop until the callback delivers an
 * Outcome.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include "Platform/AppKit/Alert.h"
#include "Platform/AppKit/SoftwareUpdater.h"
#include "Platform/Foundation/Dispatch.h"
#include "tests/support/LocalHttpServer.h"

namespace {

using platform::SoftwareUpdater;
using Kind = SoftwareUpdater::Outcome::Kind;

// Records every alert and answers 0 at once, both for modal alerts and for sheets.
class RecordingAlerts : public platform::AlertPresenter {
public:
    int runModal(const platform::Alert& alert) override {
        shown.push_back(alert);
        return 0;
    }
    void beginSheet(const platform::Alert& alert, QWidget*, std::function<void(int)> completion) override {
        shown.push_back(alert);
        if (completion) {
            completion(0);
        }
    }
    // Answered at once: no sheet stays to be ended.
    void endSheet(QWidget*) override {}
    std::vector<platform::Alert> shown;
};

TEST(SoftwareUpdater, ComparesDottedVersionsNumberByNumber) {
    struct Case {
        const char* left;
        const char* right;
        int expected;
    };
    // Versions are compared number by number. 1.10 beats 1.9 since 10 > 9. 1.0 equals 1, so a
    // missing part counts as zero. 2 is below 10 numerically, though not as text.
    const Case cases[] = {{"1.10", "1.9", 1}, {"1.0", "1", 0}, {"0.1.0", "0.1.1", -1}, {"2", "10", -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(SoftwareUpdater::compareVersions(QString::fromUtf8(c.left), QString::fromUtf8(c.right)),
                  c.expected)
            << c.left << " vs " << c.right;
    }
}

TEST(SoftwareUpdater, TheFeedOffersItsHighestVersion) {
    // Versions come from version elements and from an enclosure's version attribute, trimmed of
    // spaces. The highest is taken numerically: 0.12 > 0.10 > 0.9.
    EXPECT_EQ(SoftwareUpdater::latestVersion("<rss><channel><item><version>0.9</version></item>"
                                             "<item><enclosure url='x' version='0.12'/></item>"
                                             "<item><version> 0.10 </version></item></channel></rss>"),
              QStringLiteral("0.12"));
    EXPECT_EQ(SoftwareUpdater::latestVersion("<rss><channel/></rss>"), std::nullopt);
    // A channel with no items and an unclosed document both give nullopt.
    EXPECT_EQ(SoftwareUpdater::latestVersion("<rss><item><version>1.0</version>"), std::nullopt);
}

class SoftwareUpdaterCheck : public ::testing::Test {
protected:
    // The presenter in place before the test is restored in TearDown, so later tests get it back.
    void SetUp() override { previous = platform::AlertPresenter::setCurrent(alerts); }
    void TearDown() override { platform::AlertPresenter::setCurrent(previous); }

    SoftwareUpdater::Outcome check(const std::string& address) {
        // The running version is 0.1.0, and the feed address comes from the supplied function.
        SoftwareUpdater updater(QStringLiteral("0.1.0"), [address] { return address; });
        std::optional<SoftwareUpdater::Outcome> outcome;
        updater.check([&outcome](SoftwareUpdater::Outcome answer) { outcome = answer; });
        EXPECT_TRUE(platform::MainLoop::runUntil([&outcome] { return outcome.has_value(); }));
        // If runUntil gives up, the default Outcome is returned and the EXPECT above has already
        // failed.
        return outcome.value_or(SoftwareUpdater::Outcome{});
    }

    std::shared_ptr<RecordingAlerts> alerts = std::make_shared<RecordingAlerts>();
    std::shared_ptr<platform::AlertPresenter> previous;
};

TEST_F(SoftwareUpdaterCheck, WithoutAFeedTheCheckSaysThePackageManagerUpdates) {
    // An empty feed address yields PackageManager without any request.
    EXPECT_EQ(check("").kind, Kind::PackageManager);

    SoftwareUpdater updater(QStringLiteral("0.1.0"), [] { return std::string(); });
    updater.checkForUpdatesInBackground();
    platform::Dispatch::drainMain();
    // The background check stays silent here. The user-started check below shows exactly one
    // alert.
    EXPECT_TRUE(alerts->shown.empty()) << "a background check only speaks of new versions";
    updater.checkForUpdates(nullptr);
    platform::Dispatch::drainMain();
    ASSERT_EQ(alerts->shown.size(), 1u);
    EXPECT_EQ(alerts->shown[0].messageText, QStringLiteral("Scrivloom is updated by your package manager."));
}

TEST_F(SoftwareUpdaterCheck, TheFeedDecidesBetweenNewerUpToDateAndFailed) {
    support::LocalHttpServer server;
    server.setHandler(
        "/newer", support::LocalHttpServer::Reply{200, {}, "<rss><item><version>0.2</version></item></rss>"});
    server.setHandler(
        "/same", support::LocalHttpServer::Reply{200, {}, "<rss><item><version>0.1</version></item></rss>"});
    server.setHandler("/broken", support::LocalHttpServer::Reply{500, {}, "oops"});

    const auto newer = check(server.url("/newer"));
    EXPECT_EQ(newer.kind, Kind::Available);
    EXPECT_EQ(newer.latestVersion, QStringLiteral("0.2"));
    // The feed's 0.1 equals 0.1.0, since missing parts count as zero, so the result is UpToDate. A
    // 500 status yields Failed.
    EXPECT_EQ(check(server.url("/same")).kind, Kind::UpToDate);
    EXPECT_EQ(check(server.url("/broken")).kind, Kind::Failed);
}

}  // namespace
