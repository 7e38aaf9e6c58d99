/*
 * Launches the application with its telemetry ingestion URL pointed at a local HTTP server, forces
 * the channel units to send at once, and checks the start logs that server received. It also
 * records the application's resign and become-active notifications while the main window is hidden
 * and shown. The notification observers are removed inside the run, so the notifications posted
 * when the application ends are not recorded.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QWidget>
#include <map>
#include <string>
#include <vector>

#include "Application/Shell/TelemetryStart.h"
#include "Platform/Foundation/ApplicationNotifications.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/UserDefaults.h"
#include "ZedEzedid/Internals/Channel/ZEDEChannelGroupDefault.h"
#include "ZedEzedid/Internals/Channel/ZEDEChannelUnitDefault.h"
#include "ZedEzedid/Internals/Util/ZEDETypes.h"
#include "tests/Application/Shell/TelemetryLaunchFixture.h"
#include "tests/support/LocalHttpServer.h"

namespace {

// The stored name, which users' settings files already hold.
constexpr const char* kTelemetryIngestionURLSetting = "telemetryIngestionURL";

using zedezedid::ZEDEZedEzedid;
using AnalyticsLaunch = shelltest::TelemetryLaunchFixture;

// What a launch with analytics sent and posted.
struct AnalyticsLaunchOutcome {
    std::vector<zedezedid::ZEDEJson> logs;
    std::vector<std::string> posted;
};

// Every log in the bodies the server received.
std::vector<zedezedid::ZEDEJson> receivedLogs(const support::LocalHttpServer& server) {
    std::vector<zedezedid::ZEDEJson> logs;
    for (const auto& request : server.requests()) {
        // A body that does not parse as an object holding "logs" is skipped rather than failing
        // the test.
        const auto body = zedezedid::ZEDEJson::parse(request.decodedBody(), nullptr, false);
        if (body.is_object() && body.contains("logs")) {
            // One request can carry several logs. All of them are appended in the order the
            // requests arrived.
            logs.insert(logs.end(), body["logs"].begin(), body["logs"].end());
        }
    }
    return logs;
}

TEST_F(AnalyticsLaunch, SendsItsStartLogsWithALinuxDeviceAndFollowsTheMainWindow) {
    storeSecret();
    support::LocalHttpServer server;
    // Every request to /logs is answered with status 200 and an empty body.
    server.setHandler("/logs", support::LocalHttpServer::Reply{200, {}, ""});
    platform::UserDefaults::standard().setValue(platform::PlistValue(server.url("")),
                                                kTelemetryIngestionURLSetting);
    AnalyticsLaunchOutcome outcome;
    auto& center = platform::NotificationCenter::defaultCenter();
    // Each observed notification's name is appended to outcome.posted. Both observers share this
    // one recorder, so the list keeps their relative order.
    const auto record = [&outcome](const platform::NotificationCenter::Notification& n) {
        outcome.posted.push_back(n.name);
    };
    const auto resigned =
        center.addObserver(platform::kApplicationDidResignActiveNotification, nullptr, record);
    const auto activated =
        center.addObserver(platform::kApplicationWillBecomeActiveNotification, nullptr, record);
    EXPECT_EQ(shelltest::runApplication([&](scrivloom::AppDelegate&, scrivloom::MainWindow& mainWindow) {
                  const auto group = ZEDEZedEzedid::sharedInstance()->channelGroup();
                  ASSERT_TRUE(group);
                  ASSERT_TRUE(waitForSession());
                  // Sends now instead of at the units' next flush.
                  group->logsDispatchQueue()->sync([&] {
                      for (const auto& unit : group->channels()) {
                          unit->flushQueue();
                      }
                  });
                  QElapsedTimer waited;
                  waited.start();
                  // Waits for at least two logs, the expected startService and startSession, for
                  // up to 60000 ms, pumping events in 50 ms slices. receivedLogs parses every
                  // request again on each pass.
                  while (receivedLogs(server).size() < 2 && waited.elapsed() < 60000) {
                      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
                  }
                  outcome.logs = receivedLogs(server);
                  // Drops whatever was posted during the launch, so only the hide and the show
                  // below are counted.
                  outcome.posted.clear();
                  QWidget& window = mainWindow.windowController();
                  window.hide();
                  QCoreApplication::processEvents();
                  window.show();
                  window.activateWindow();
                  QCoreApplication::processEvents();
                  // The application's end closes the window as well, which
                  // the application rightly posts as resigning: only the
                  // hide and the show are watched here.
                  center.removeObserver(resigned);
                  center.removeObserver(activated);
              }),
              0);

    // Logs are keyed by their "type" field. A later log of the same type replaces an earlier one,
    // and logs without a type all fall under the empty key.
    std::map<std::string, zedezedid::ZEDEJson> byType;
    for (const auto& log : outcome.logs) {
        byType[log.value("type", "")] = log;
    }
    // On failure, the message shows how many logs arrived, which tells a missing log apart from no
    // logs at all.
    ASSERT_TRUE(byType.contains("startService")) << outcome.logs.size();
    // Started highest priority first: crashes before analytics.
    EXPECT_EQ(byType["startService"]["services"], zedezedid::ZEDEJson::parse(R"(["Crashes","Analytics"])"));
    ASSERT_TRUE(byType.contains("startSession"));
    EXPECT_TRUE(byType["startSession"].contains("sid"));
    EXPECT_EQ(byType["startSession"]["device"]["osName"], "Linux");
    // Exactly two notifications are expected, in order: resign from the hide, then become active
    // from the show.
    EXPECT_EQ(outcome.posted, (std::vector<std::string>{platform::kApplicationDidResignActiveNotification,
                                                        platform::kApplicationWillBecomeActiveNotification}));
}

}  // namespace
