/*
 * Drives ZEDEHttpClient end to end against loopback servers, raw TCP peers and a fake network
 * monitor, with the clock moved by hand. The tests trace how a call's outcome is chosen.
 * Recoverable statuses and secure-connection failures are retried on growing delays and then
 * completed, and a 400 cancels the other calls and disables the client. Other transport failures
 * complete at once with their codes, while a down network holds calls and pauses the client until
 * it is up. Strict Retry-After parsing, unfollowed cross-origin redirects and a completion that
 * sends again and drops the client are checked too.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>

#include "Platform/Foundation/UrlError.h"
#include "ZedEzedid/Internals/HttpClient/ZEDEHttpClient.h"
#include "tests/ZedEzedid/Internals/HttpClient/HttpClientFixture.h"
#include "tests/support/ClosedPort.h"
#include "tests/support/RawTcpPeer.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestCertificate.h"

namespace {

using namespace zedezedid;
using platform::MainLoop::advance;
using support::LocalHttpServer;
using Status = platform::Reachability::Status;

class ZEDEHttpClientTest : public zedetest::HttpClientFixture {
protected:
    // Every call posts the same two-byte body {}, and its completion goes to the fixture's shared
    // record.
    void send(const std::string& url, const ZEDEStringDictionary& headers = {}) {
        client->sendAsync(url, "POST", headers, Data{'{', '}'}, completions.handler());
    }
    // Waits until the server has taken at least count requests, which shows an attempt went out
    // even before it completes.
    bool requests(std::size_t count) {
        return waitFor([&] { return server.requestCount() >= count; });
    }
};

TEST_F(ZEDEHttpClientTest, RetryAfterIsHonouredAndTheFourth503PausesUntilItResumesByItself) {
    // Each answer asks for a 2500 ms wait, so attempts go out at 0, 2.5, 5 and 7.5 s; the fourth
    // 503 is the one that completes.
    server.setHandler("/logs", LocalHttpServer::Reply{503, {{"x-ms-retry-after-ms", "2500"}}, ""});
    makeClient();
    send(server.url("/logs"));
    ASSERT_TRUE(logged("Call attempt #0 failed with status code: 503, it will be retried in 2500 ms."));
    // At 2.4 s the retry is still 0.1 s away, so no second attempt may be announced.
    advance(2.4);
    EXPECT_TRUE(staysFalse([&] { return delegate.attempts >= 2; }));
    advance(0.1);
    ASSERT_TRUE(requests(2));
    ASSERT_TRUE(logged("Call attempt #1 failed with status code: 503, it will be retried in 2500 ms."));
    advance(2.5);
    ASSERT_TRUE(logged("Call attempt #2 failed with status code: 503, it will be retried in 2500 ms."));
    // Three failures have been retried and none has completed yet.
    EXPECT_EQ(completions.count(), 0u);
    advance(2.5);
    ASSERT_TRUE(waitFor([&] { return completions.count() == 1; }));
    EXPECT_EQ(server.requestCount(), 4u);
    const auto answer = completions.at(0);
    // A recoverable status that runs out of retries completes with its response and no error, and
    // it leaves the client paused.
    ASSERT_TRUE(answer.response);
    EXPECT_EQ(answer.response->statusCode, 503);
    EXPECT_FALSE(answer.error);
    EXPECT_TRUE(client->isPaused());

    // Paused: a new call waits, until the client resumes by itself.
    server.setHandler("/logs", LocalHttpServer::Reply{200, {}, "ok"});
    send(server.url("/logs"));
    // The pause lasts 1200 s from that completion. At 1199 s the held call is still waiting; one
    // more second releases it, it succeeds and the pause ends.
    advance(1199);
    EXPECT_TRUE(staysFalse([&] { return server.requestCount() > 4; }));
    advance(1);
    ASSERT_TRUE(waitFor([&] { return completions.count() == 2; }));
    EXPECT_EQ(completions.at(1).response->statusCode, 200);
    EXPECT_FALSE(client->isPaused());
}

TEST_F(ZEDEHttpClientTest, WithoutRetryAfterTheFirstRetryComesFiveToTenSecondsLater) {
    server.setHandler("/logs", LocalHttpServer::Reply{503, {}, ""});
    makeClient();
    send(server.url("/logs"));
    ASSERT_TRUE(logged("Call attempt #0 failed with status code: 503"));
    // The retry is answered with 204, so the call completes on its second attempt.
    server.setHandler("/logs", LocalHttpServer::Reply{204, {}, ""});
    // With no header the first delay is drawn between 5 and 10 s. 4.99 s is too early for any
    // draw, and the further 5.01 s brings the total to 10 s, past every draw.
    advance(4.99);
    EXPECT_TRUE(staysFalse([&] { return server.requestCount() > 1; }));
    advance(5.01);
    ASSERT_TRUE(waitFor([&] { return completions.count() == 1; }));
    EXPECT_EQ(completions.at(0).response->statusCode, 204);
}

TEST(ZEDEHttpClientRetryAfter, OnlyDigitsUpToTwentyMinutesCount) {
    struct Row {
        std::optional<std::string> text;
        std::optional<std::uint32_t> milliseconds;
    };
    // Only plain ASCII digits count, up to 1200000 ms; signs, spaces, decimals, empty text, larger
    // values and a missing header all give no delay.
    const Row rows[] = {{"2500", 2500},
                        {"0", 0},
                        {"1200000", 1200000},
                        {"1200001", std::nullopt},
                        {"abc", std::nullopt},
                        {"-5", std::nullopt},
                        {"99999999999", std::nullopt},
                        {"", std::nullopt},
                        {" 25", std::nullopt},
                        {"2.5", std::nullopt},
                        {std::nullopt, std::nullopt}};
    for (const auto& row : rows) {
        EXPECT_EQ(ZEDEHttpClient::retryAfterFromHeader(row.text), row.milliseconds)
            << row.text.value_or("(none)");
    }
}

TEST_F(ZEDEHttpClientTest, A400CompletesCancelsTheOthersAndDisables) {
    std::promise<void> release;
    auto released = release.get_future().share();
    // The handler blocks the first request until the test releases it, so that request is still in
    // flight when the 400 arrives.
    server.setHandler("/held", [released](const LocalHttpServer::Request&) {
        released.wait_for(std::chrono::seconds(10));
        return LocalHttpServer::Reply{200, {}, "late"};
    });
    server.setHandler("/bad", LocalHttpServer::Reply{400, {}, "bad request"});
    makeClient();
    send(server.url("/held"));
    ASSERT_TRUE(requests(1));
    send(server.url("/bad"));
    // The 400 call completes first with its response; the held call is then cancelled with code 2
    // in the client's own domain.
    ASSERT_TRUE(waitFor([&] { return completions.count() == 2; }));
    EXPECT_EQ(completions.at(0).response->statusCode, 400);
    const auto cancelled = completions.at(1);
    ASSERT_TRUE(cancelled.error);
    EXPECT_EQ(cancelled.error->domain, kZEDEErrorDomain);
    EXPECT_EQ(cancelled.error->code, 2);
    EXPECT_EQ(cancelled.error->localizedDescription, "The operation was canceled.");
    EXPECT_FALSE(client->isEnabled());

    release.set_value();
    // Once released, the held request's late 200 is dropped, since its call has already completed.
    EXPECT_TRUE(staysFalse([&] { return completions.count() > 2; }));
    send(server.url("/bad"));
    // While disabled, a send completes synchronously with code 3 and nothing reaches the server,
    // which still counts only the first two requests.
    ASSERT_EQ(completions.count(), 3u);  // at once, on this thread
    EXPECT_EQ(completions.at(2).error->code, 3);
    EXPECT_EQ(completions.at(2).error->localizedDescription, "The service is disabled.");
    EXPECT_EQ(server.requestCount(), 2u);
}

TEST_F(ZEDEHttpClientTest, AnAnswerForACancelledCallIsIgnored) {
    // The server holds its answer until the call is cancelled, so the answer
    // always comes after the cancellation.
    std::promise<void> release;
    auto released = release.get_future().share();
    server.setHandler("/logs", [released](const LocalHttpServer::Request&) {
        released.wait_for(std::chrono::seconds(10));
        return LocalHttpServer::Reply{200, {}, "ok"};
    });
    makeClient();
    send(server.url("/logs"));
    ASSERT_TRUE(requests(1));
    // Disabling with true as the second argument completes the in-flight call with code 2 before
    // returning, as the next line checks.
    client->setEnabled(false, true);
    ASSERT_EQ(completions.count(), 1u);
    ASSERT_TRUE(completions.at(0).error);
    EXPECT_EQ(completions.at(0).error->code, 2);
    release.set_value();
    EXPECT_TRUE(staysFalse([&] { return completions.count() > 1; }));
    // Re-enabled, the client sends normally again, so the earlier cancellation left it usable.
    client->setEnabled(true, false);
    send(server.url("/logs"));
    ASSERT_TRUE(waitFor([&] { return completions.count() == 2; }));
    EXPECT_EQ(completions.at(1).response->statusCode, 200);
}

TEST_F(ZEDEHttpClientTest, WhileTheMonitorIsDownACallWaitsAndGoesOnceItIsUp) {
    server.setHandler("/logs", LocalHttpServer::Reply{200, {}, "ok"});
    makeClient();
    // A down notification pauses the client; a call sent now neither reaches the server nor
    // completes.
    setNetwork(Status::notReachable);
    EXPECT_TRUE(client->isPaused());
    send(server.url("/logs"));
    EXPECT_TRUE(staysFalse([&] { return server.requestCount() > 0 || completions.count() > 0; }));
    // The up notification releases the held call, which is sent exactly once.
    setNetwork(Status::reachable);
    ASSERT_TRUE(waitFor([&] { return completions.count() == 1; }));
    EXPECT_EQ(completions.at(0).response->statusCode, 200);
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(ZEDEHttpClientTest, AFailureWhileTheNetworkIsDownIsHeldNotReported) {
    const support::ClosedPort closed;
    makeClient();
    // The monitor answers "down" before its notification has arrived.
    monitor->setQuietly(Status::notReachable);
    // The connection failure makes the client look at the monitor. Seeing it down, the client logs
    // the loss, holds the call without completing it and pauses.
    send(closed.url("/logs"));
    ASSERT_TRUE(logged("HTTP call failed with error: Internet connection is down."));
    EXPECT_EQ(completions.count(), 0u);
    EXPECT_TRUE(client->isPaused());
    // On the up notification the call is tried a second time and fails the same way. This time the
    // network is up, so the call completes with the connection error.
    setNetwork(Status::reachable);
    ASSERT_TRUE(waitFor([&] { return completions.count() == 1; }));
    EXPECT_EQ(delegate.attempts.load(), 2);
    EXPECT_EQ(completions.at(0).error->code, platform::UrlError::kCannotConnectToHost);
}

TEST_F(ZEDEHttpClientTest, TransportFailuresCompleteWithTheirCodes) {
    const support::ClosedPort closed;
    support::RawTcpPeer silent;
    support::RawTcpPeer garbage("GARBAGE\r\n\r\n");
    LocalHttpServer big;
    big.setHandler("/", LocalHttpServer::Reply{200, {}, std::string(10 * 1024 * 1024, 'x')});
    // Without a name server that answers, the system resolver would try each
    // server twice for 5 s; one short try each keeps the row quick and well
    // within the client's own timeout.
    ASSERT_EQ(::setenv("RES_OPTIONS", "timeout:1 attempts:1", 1), 0);
    makeClient();
    // Only the silent server is waited out; the others keep a long timeout,
    // so that a resolver slowed by a busy machine still gives its own error,
    // and each row is waited for past its own timeout.
    constexpr double kShort = 0.3;
    constexpr double kLong = 60;
    constexpr double kGrace = 5;
    struct Row {
        std::string name;
        std::string url;
        double timeout;
        long code;
    };
    const Row rows[] = {
        {"closed port", closed.url("/"), kLong, platform::UrlError::kCannotConnectToHost},
        {"silent server", silent.url("/"), kShort, platform::UrlError::kTimedOut},
        // A reserved name: no resolver can find it, with or without a network.
        {"unresolvable host", "http://ingestion.scrivloom.invalid/logs", kLong,
         platform::UrlError::kCannotFindHost},
        {"garbage status line", garbage.url("/"), kLong, platform::UrlError::kUnsupportedUrl},
        {"10 MB answer", big.url("/"), kLong, platform::UrlError::kDataLengthExceedsMaximum},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        // The timeout is set per row before sending, so only the silent peer meets the short 0.3 s
        // limit.
        client->setTimeoutInterval(rows[i].timeout);
        send(rows[i].url);
        // Each row is waited for five seconds past its own timeout; the expected count i + 1 grows
        // because completions accumulate across rows.
        ASSERT_TRUE(waitFor([&] { return completions.count() == i + 1; }, rows[i].timeout + kGrace));
        const auto outcome = completions.at(i);
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->domain, platform::UrlError::kDomain);
        EXPECT_EQ(outcome.error->code, rows[i].code);
        // A transport failure carries only an error in the URL domain, never a response.
        EXPECT_FALSE(outcome.response);
    }
    // One attempt per row: none of these failures is retried.
    EXPECT_EQ(delegate.attempts.load(), 5);
}

TEST_F(ZEDEHttpClientTest, ASecureConnectionFailureIsRetriedThenCompletedWhileTheNetworkIsUp) {
    // A plain HTTP peer that answers whatever arrives, TLS greeting included.
    support::RawTcpPeer plain("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
    // A TLS server whose certificate no authority of the system vouches for.
    support::TempDir dir;
    const support::TestCertificate certificate(dir);
    ASSERT_TRUE(certificate.made);
    LocalHttpServer selfSigned(LocalHttpServer::Limits{},
                               LocalHttpServer::Tls{certificate.certificateFile, certificate.keyFile});
    selfSigned.setHandler("/logs", LocalHttpServer::Reply{200, {}, ""});
    struct Row {
        std::string name;
        std::string url;
        long code;
    };
    const Row rows[] = {
        {"TLS to a plain server", "https://127.0.0.1:" + std::to_string(plain.port()) + "/logs",
         platform::UrlError::kSecureConnectionFailed},
        {"untrusted certificate", selfSigned.url("/logs"), platform::UrlError::kServerCertificateUntrusted},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Log, attempt count and client are fresh for each row; completions accumulate, so before
        // marks where this row's entry will land.
        log.clear();
        delegate.attempts = 0;
        const std::size_t before = completions.count();
        // A new client starts with no retries spent and no pause left over from the previous row.
        makeClient();
        send(row.url);
        ASSERT_TRUE(logged("HTTP call failed with error: Could not establish secure connection."));
        // A secure-connection failure is logged as status 0, which is recoverable, so it takes the
        // retry path.
        ASSERT_TRUE(logged("Call attempt #0 failed with status code: 0"));
        // Advancing 10, 300 and 1200 s reaches past the upper end of each of the three drawn
        // delays, so each retry has surely fired.
        advance(10);
        ASSERT_TRUE(logged("Call attempt #1 failed with status code: 0"));
        advance(300);
        ASSERT_TRUE(logged("Call attempt #2 failed with status code: 0"));
        // Three retries have failed and the call has not completed yet; the fourth failure
        // completes it with the secure-connection error and no response.
        EXPECT_EQ(completions.count(), before);
        advance(1200);
        ASSERT_TRUE(waitFor([&] { return completions.count() == before + 1; }));
        EXPECT_EQ(completions.at(before).error->code, row.code);
        EXPECT_FALSE(completions.at(before).response);
        EXPECT_EQ(delegate.attempts.load(), 4);
    }
    // The handshake never completed, so nothing reached the handler.
    EXPECT_EQ(selfSigned.requestCount(), 0u);
}

TEST_F(ZEDEHttpClientTest, ARedirectToAnotherOriginBringsItNoSecret) {
    LocalHttpServer other;
    other.setHandler("/logs", LocalHttpServer::Reply{200, {}, ""});
    // The 307 points to a second loopback server on another port, hence another origin.
    server.setHandler("/logs", LocalHttpServer::Reply{307, {{"Location", other.url("/logs")}}, ""});
    makeClient();
    send(server.url("/logs"), {{"App-Secret", "01234567-89ab-cdef-0123-456789abcdef"}});
    ASSERT_TRUE(waitFor([&] { return completions.count() == 1; }));
    // The redirect is not followed: the call completes with the 307 itself and the other server
    // gets no request, so the secret header never leaves the first origin.
    EXPECT_EQ(completions.at(0).response->statusCode, 307);
    EXPECT_EQ(other.requestCount(), 0u);
}

TEST_F(ZEDEHttpClientTest, ACompletionMaySendAgainAndDropTheLastReferenceToTheClient) {
    server.setHandler("/logs", LocalHttpServer::Reply{200, {}, "ok"});
    makeClient();
    // The weak reference shows when the client is actually destroyed after the completion drops
    // it.
    const std::weak_ptr<ZEDEHttpClient> watched = client;
    // Touched by the completions only, the second sent by the first.
    std::vector<long> statuses;
    std::promise<void> finished;
    client->sendAsync(server.url("/logs"), "POST", {}, Data{'1'},
                      [&](const auto&, const auto& first, const auto&) {
                          // A missing response is recorded as -1, so a transport failure shows up
                          // in the comparison.
                          statuses.push_back(first ? first->statusCode : -1);
                          client->sendAsync(server.url("/logs"), "POST", {}, Data{'2'},
                                            [&](const auto&, const auto& second, const auto&) {
                                                statuses.push_back(second ? second->statusCode : -1);
                                                // The client, and its session, end on the thread of this
                                                // completion.
                                                client.reset();
                                                finished.set_value();
                                            });
                      });
    auto done = finished.get_future();
    // The bounded wait makes a deadlock or a lost second completion fail the test instead of
    // hanging it.
    ASSERT_EQ(done.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(statuses, (std::vector<long>{200, 200}));
    // Destruction may finish after the completion returns, hence the wait rather than an immediate
    // check.
    EXPECT_TRUE(waitFor([&] { return watched.expired(); }));
    // The bodies arrive in order, so the second call went out only after the first completed.
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].body, "1");
    EXPECT_EQ(requests[1].body, "2");
}

}  // namespace
