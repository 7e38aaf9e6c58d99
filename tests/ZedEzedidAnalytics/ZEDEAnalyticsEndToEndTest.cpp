/*
 * End-to-end tests that start the client with Analytics against a loopback HTTP server and then
 * read back what the server received. The fixture points both the log URL and the Dev Ozederiro
 * base URL at the server, answers both paths, and starts the client with Analytics only. The
 * helpers unpack the requests: the logs endpoint gets JSON containers with a 'logs' array, while
 * Dev Ozederiro gets newline-separated Common Schema lines. flush drives the queues and the manual
 * clock, and flushUntil then runs the main loop until enough logs arrive. Teardown drains the
 * queues and clears the shared instance, the authentication provider, the base URL and the ticket
 * cache.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Utf8Check.h"
#include "ZedEzedid/Internals/HttpClient/ZEDETicketCache.h"
#include "ZedEzedid/ZEDEDependencyConfiguration.h"
#include "ZedEzedidAnalytics/ZEDEAnalytics.h"
#include "tests/ZedEzedid/ClientFixture.h"
#include "tests/support/LocalHttpServer.h"

namespace {

using namespace zedezedid;
using support::LocalHttpServer;

// The client started with analytics over the real store and HTTP client,
// sending to a loopback server on the manual clock.
class ZEDEAnalyticsEndToEndTest : public zedetest::ClientFixture {
protected:
    ZEDEAnalyticsEndToEndTest() {
        // The shared instance is reset before start so that a service left by an earlier test is
        // not reused.
        ZEDEAnalytics::resetSharedInstance();
        // Both handlers reply with status 200 and an empty body, so every send is answered with a
        // success status.
        server.setHandler("/logs", LocalHttpServer::Reply{200, {}, ""});
        server.setHandler("/DevOzederiro/1.0", LocalHttpServer::Reply{200, {}, ""});
        // url("") is the server's root, so the client's own '/logs' and '/DevOzederiro/1.0' paths
        // land on the two handlers.
        ZEDEDependencyConfiguration::setDevOzederiroBaseUrl(server.url(""));
        ZEDEZedEzedid::setLogUrl(server.url(""));
        ZEDEZedEzedid::start("secret", ZEDEServiceList{{ZEDEAnalytics::serviceClass()}});
    }
    ~ZEDEAnalyticsEndToEndTest() override {
        // Drains first so that nothing still queued runs after the global settings below have been
        // cleared.
        drain();
        ZEDEAnalytics::resetSharedInstance();
        ZEDEAnalyticsTransmissionTarget::setAuthenticationProvider(nullptr);
        ZEDEDependencyConfiguration::setDevOzederiroBaseUrl(std::nullopt);
        ZEDETicketCache::sharedInstance().clearCache();
    }

    // The bodies the server received for `path`, unpacked.
    std::vector<std::string> bodies(const std::string& path) {
        std::vector<std::string> found;
        for (const auto& request : server.requests()) {
            // Only exact path matches count; decodedBody gives each body unpacked.
            if (request.path == path) {
                found.push_back(request.decodedBody());
            }
        }
        return found;
    }
    // Every Common Schema line the Dev Ozederiro endpoint received.
    std::vector<ZEDEJson> devOzederiroLines() {
        std::vector<ZEDEJson> lines;
        for (const auto& body : bodies("/DevOzederiro/1.0")) {
            std::istringstream in(body);
            for (std::string line; std::getline(in, line);) {
                // Blank lines are skipped so that they are never parsed as JSON.
                if (!line.empty()) {
                    lines.push_back(ZEDEJson::parse(line));
                }
            }
        }
        return lines;
    }

    // Every log the logs endpoint received so far, in order.
    std::vector<ZEDEJson> sentLogs() {
        std::vector<ZEDEJson> logs;
        for (const auto& body : bodies("/logs")) {
            const auto container = ZEDEJson::parse(body);
            // Each request carries its logs under 'logs'; they are appended in request order.
            logs.insert(logs.end(), container["logs"].begin(), container["logs"].end());
        }
        return logs;
    }
    // Lets the units' flush timers fire. A unit's resume reaches its Dev
    // Ozederiro twin from the log queue itself, so the twin's share is queued
    // behind the first drain; it restarts the twin's flush timer, which has
    // to happen before the clock moves or that timer never comes due.
    void flush() {
        drain();
        drain();
        now.advance(3);
    }
    // Flushes and waits for the server to get `count` logs.
    std::vector<ZEDEJson> flushUntil(std::size_t count) {
        flush();
        // Polls the main loop until the count is reached, passing 20 as runUntil's limit. The
        // result may still be short, and the callers' size assertions catch that.
        platform::MainLoop::runUntil([&] { return sentLogs().size() >= count; }, 20);
        return sentLogs();
    }

    LocalHttpServer server;
};

// Expects three logs: startService with no sid, startSession carrying a sid, and the event with
// that same sid. The event's typed properties keep the order they were set in, and its device
// osName is 'Linux'. Every request went to /logs, so nothing reached Dev Ozederiro.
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
    // Unordered, because the test does not fix the order of the start logs within the sent
    // batches.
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

// Answers every token request at once with a token good for an hour.
class ImmediateTokens : public ZEDEAnalyticsAuthenticationProviderDelegate {
public:
    void authenticationProviderAcquireToken(ZEDEAnalyticsAuthenticationProvider&,
                                            ZEDEAnalyticsAuthenticationCompletion completion) override {
        // The expiry is one hour ahead on the client's clock, so the token is still valid when the
        // flush runs.
        completion("token", ZEDEUtility::now() + std::chrono::hours(1));
    }
};

// A target's event stays off the logs endpoint and goes to Dev Ozederiro as a single line. The
// token 'abcdef-target-token' gives iKey 'o:abcdef', and the dotted key 'a.b' becomes nested data,
// with metadata holding 4 at the same nesting. The ticket key is sent as its sha256, and the cache
// then holds 'p:' plus the token under that hash.
TEST_F(ZEDEAnalyticsEndToEndTest, ATargetsEventGoesToDevOzederiroAsOneCommonSchemaLineWithTheTicketKey) {
    const auto tokens = std::make_shared<ImmediateTokens>();
    ZEDEAnalyticsTransmissionTarget::addAuthenticationProvider(
        std::make_shared<ZEDEAnalyticsAuthenticationProvider>(0, "ticket-key", tokens));
    const auto target = ZEDEAnalytics::transmissionTargetForToken("abcdef-target-token");
    auto properties = std::make_shared<ZEDEEventProperties>();
    properties->setInt64(5, "a.b");
    target->trackEvent("opened", properties);
    flush();
    // flush does not wait for the server, so the main loop runs until a line has arrived.
    platform::MainLoop::runUntil([&] { return !devOzederiroLines().empty(); }, 20);

    const auto lines = devOzederiroLines();
    ASSERT_EQ(lines.size(), 1U);
    const auto& line = lines[0];
    EXPECT_EQ(line["name"], "opened");
    EXPECT_EQ(line["iKey"], "o:abcdef");
    EXPECT_EQ(line["data"], ZEDEJson::parse(R"({"a":{"b":5}})"));
    EXPECT_EQ(line["ext"]["metadata"], ZEDEJson::parse(R"({"f":{"a":{"f":{"b":4}}}})"));
    EXPECT_EQ(line["ext"]["protocol"]["ticketKeys"], ZEDEJson::array({ZEDEUtility::sha256("ticket-key")}));
    for (const auto& log : sentLogs()) {
        EXPECT_NE(log["type"], "event") << "the event itself stays off the logs endpoint";
    }
    EXPECT_EQ(ZEDETicketCache::sharedInstance().ticketFor(ZEDEUtility::sha256("ticket-key")), "p:token");
}

// A bad sequence in a name, a key and a value is replaced before sending, so every request body
// passes the UTF-8 check on both endpoints.
TEST_F(ZEDEAnalyticsEndToEndTest, IllFormedTextReachesBothEndpointsRepaired) {
    const std::string lone = "\xED\xA0\x80";  // U+D800 written on its own
    const std::string replaced = "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD";
    ZEDEAnalytics::trackEvent("opened" + lone, ZEDEStringDictionary{{"k" + lone, "v" + lone}});
    ZEDEAnalytics::transmissionTargetForToken("abcdef-target-token")
        ->trackEvent("opened", ZEDEStringDictionary{{"k", "v" + lone}});
    // Three logs are startService, startSession and the untargeted event; the target's event goes
    // only to Dev Ozederiro.
    flushUntil(3);
    platform::MainLoop::runUntil([&] { return !devOzederiroLines().empty(); }, 20);

    for (const auto& request : server.requests()) {
        EXPECT_TRUE(platform::isWellFormedUtf8(request.decodedBody())) << request.path;
    }
    std::vector<ZEDEJson> events;
    for (const auto& log : sentLogs()) {
        if (log["type"] == "event") {
            events.push_back(log);
        }
    }
    ASSERT_EQ(events.size(), 1U);
    EXPECT_EQ(events[0]["name"], "opened" + replaced);
    EXPECT_EQ(events[0]["typedProperties"],
              ZEDEJson::array({{{"type", "string"}, {"name", "k" + replaced}, {"value", "v" + replaced}}}));
    const auto lines = devOzederiroLines();
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(lines[0]["data"], ZEDEJson({{"k", "v" + replaced}}));
}

}  // namespace
