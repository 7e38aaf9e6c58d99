#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Foundation/Dispatch.h"
#include "ZedEzedidAnalytics/ZEDEAnalytics.h"
#include "tests/ZedEzedid/ClientFixture.h"
#include "tests/ZedEzedid/Inflated.h"
#include "tests/support/LocalHttpServer.h"

namespace {

using namespace zedezedid;
using support::LocalHttpServer;

// The client started with analytics over the real store and HTTP client,
// sending to a loopback server on the manual clock.
class ZEDEAnalyticsEndToEndTest : public zedetest::ClientFixture {
protected:
    ZEDEAnalyticsEndToEndTest() {
        ZEDEAnalytics::resetSharedInstance();
        server.setHandler("/logs", LocalHttpServer::Reply{200, {}, ""});
        ZEDEZedEzedid::setLogUrl(server.url(""));
        ZEDEZedEzedid::start("secret", ZEDEServiceList{{ZEDEAnalytics::serviceClass()}});
    }
    ~ZEDEAnalyticsEndToEndTest() override {
        drain();
        ZEDEAnalytics::resetSharedInstance();
    }

    // Every log the server received so far, in order.
    std::vector<ZEDEJson> sentLogs() {
        std::vector<ZEDEJson> logs;
        for (const auto& request : server.requests()) {
            const auto body = request.header("Content-Encoding") == "gzip" ? zedetest::inflated(request.body)
                                                                           : request.body;
            const auto container = ZEDEJson::parse(body);
            logs.insert(logs.end(), container["logs"].begin(), container["logs"].end());
        }
        return logs;
    }
    // Lets the units' flush timers fire and waits for the server to get `count` logs.
    std::vector<ZEDEJson> flushUntil(std::size_t count) {
        drain();
        now.advance(3);
        platform::MainLoop::runUntil([&] { return sentLogs().size() >= count; }, 20);
        return sentLogs();
    }

    LocalHttpServer server;
};

TEST_F(ZEDEAnalyticsEndToEndTest, StartSendsTheServiceAndSessionLogsAndEventsCarryTheSessionAndTypes) {
    auto properties = std::make_shared<ZEDEEventProperties>();
    properties->setInt64(5, "count").setBool(true, "fresh");
    ZEDEAnalytics::trackEventWithTypedProperties("opened", properties);
    const auto logs = flushUntil(3);
    ASSERT_EQ(logs.size(), 3U);
    std::vector<std::string> types;
    std::optional<std::string> sid;
    for (const auto& log : logs) {
        types.push_back(log["type"]);
        if (log["type"] == "startService") {
            EXPECT_EQ(log["services"], ZEDEJson::parse(R"(["Analytics"])"));
            EXPECT_FALSE(log.contains("sid"));
        } else if (log["type"] == "startSession") {
            sid = log["sid"];
        }
    }
    EXPECT_THAT(types, ::testing::UnorderedElementsAre("startService", "startSession", "event"));
    ASSERT_TRUE(sid);
    for (const auto& log : logs) {
        if (log["type"] == "event") {
            EXPECT_EQ(log["sid"], *sid);
            EXPECT_EQ(log["typedProperties"], ZEDEJson::parse(R"([
                {"type":"long","name":"count","value":5},{"type":"boolean","name":"fresh","value":true}])"));
            EXPECT_EQ(log["device"]["osName"], "Linux");
        }
    }
    for (const auto& request : server.requests()) {
        EXPECT_EQ(request.path, "/logs");
    }
}

}  // namespace
