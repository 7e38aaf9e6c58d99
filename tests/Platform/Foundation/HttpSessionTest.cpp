/*
 * End-to-end tests of Http::Session against a local HTTP(S) server, raw TCP peers, a closed port
 * and a generated certificate. They check that requests go out as given and answers come back
 * whole, and that transport failures carry their UrlError codes. Other tests cover a trusted
 * authority, timeouts, the body cap and redirect rules. The rest check that reused handles carry
 * nothing over, and that transfers run beside completions and each other. Cancellation must end a
 * task once, and sockets must close. The `run` helper drives one request to its completion and
 * collects an Outcome.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <string>

#include "Platform/Foundation/HttpSession.h"
#include "Platform/Foundation/UrlError.h"
#include "tests/Platform/Foundation/HttpSessionTestSupport.h"
#include "tests/support/ClosedPort.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/RawTcpPeer.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestCertificate.h"

namespace {

using platform::Http::Session;
using platform::Http::SessionConfiguration;
using platform::Http::SessionError;
using platform::Http::SessionRequest;
using platform::Http::SessionResponse;
using sessiontest::openSocketsTo;
using sessiontest::post;
using support::LocalHttpServer;

// What one completion handed over. Empty optionals mean the completion gave nothing there, or did
// not run at all.
struct Outcome {
    std::optional<std::vector<std::uint8_t>> body;
    std::optional<SessionResponse> response;
    std::optional<SessionError> error;
    // Counts completion calls, so tests can require exactly one per task.
    int completions = 0;

    // "(none)" tells a missing body apart from an empty one.
    std::string text() const { return body ? std::string(body->begin(), body->end()) : "(none)"; }
    // 0 stands for "no error", so rows can compare codes directly.
    long code() const { return error ? error->code : 0; }
};

// Runs one request to its end (at most 20 s of real time).
Outcome run(Session& session, SessionRequest request) {
    std::mutex mutex;
    std::condition_variable done;
    Outcome outcome;
    // The completion may run on the session's worker thread, so it writes under the mutex and
    // notifies the waiter.
    session.dataTask(std::move(request), [&](auto body, auto response, auto error) {
        std::lock_guard lock(mutex);
        outcome.body = std::move(body);
        outcome.response = std::move(response);
        outcome.error = std::move(error);
        ++outcome.completions;
        done.notify_all();
    });
    std::unique_lock lock(mutex);
    // After 20 s this returns whatever was collected. `completions` stays 0 if the task never
    // ended.
    done.wait_for(lock, std::chrono::seconds(20), [&] { return outcome.completions > 0; });
    return outcome;
}

// The session trusts the certificate in this file, such as the generated test certificate.
SessionConfiguration trusting(const std::string& certificateFile) {
    SessionConfiguration configuration;
    configuration.trustedCertificatesFile = certificateFile;
    return configuration;
}

TEST(HttpSession, SendsTheRequestAsGivenAndHandsBackTheWholeAnswer) {
    LocalHttpServer server;
    // The "a: b" value checks that a header value containing a colon comes back whole.
    server.setHandler("/logs",
                      LocalHttpServer::Reply{201, {{"ETag", "\"v1\""}, {"X-Two", "a: b"}}, "created"});
    Session session;
    // The query string must reach the server unchanged in the request target.
    const auto outcome = run(session, post(server.url("/logs?api-version=1.0.0"), "{\"logs\":[]}",
                                           {{"Content-Type", "application/json"}, {"Install-ID", "ABC"}}));
    ASSERT_FALSE(outcome.error) << outcome.error->description;
    EXPECT_EQ(outcome.completions, 1);
    EXPECT_EQ(outcome.response->status, 201);
    EXPECT_THAT(outcome.response->headers,
                testing::Contains(std::pair<std::string, std::string>("ETag", "\"v1\"")));
    EXPECT_THAT(outcome.response->headers,
                testing::Contains(std::pair<std::string, std::string>("X-Two", "a: b")));
    EXPECT_EQ(outcome.text(), "created");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/logs?api-version=1.0.0");
    EXPECT_EQ(requests[0].header("Install-ID"), "ABC");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
    // No Cookie header is added to the request.
    EXPECT_EQ(requests[0].header("Cookie"), "");
    EXPECT_EQ(requests[0].body, "{\"logs\":[]}");
}

TEST(HttpSession, TransportFailuresCarryTheirUrlCodes) {
    const support::ClosedPort closed;
    support::TempDir dir;
    const support::TestCertificate certificate(dir);
    ASSERT_TRUE(certificate.made);
    LocalHttpServer tls(LocalHttpServer::Limits{},
                        LocalHttpServer::Tls{certificate.certificateFile, certificate.keyFile});
    support::RawTcpPeer garbage("NOT HTTP AT ALL\r\n\r\n");
    struct Row {
        std::string name;
        std::string url;
        long code;
    };
    // A plain HTTP peer that answers whatever arrives, TLS greeting included.
    support::RawTcpPeer plainPeer("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
    const std::string plainAsTls = "https://127.0.0.1:" + std::to_string(plainPeer.port()) + "/";
    const Row rows[] = {
        {"closed port", closed.url("/"), platform::UrlError::kCannotConnectToHost},
        {"TLS to a plain server", plainAsTls, platform::UrlError::kSecureConnectionFailed},
        {"untrusted certificate", tls.url("/"), platform::UrlError::kServerCertificateUntrusted},
        {"garbage status line", garbage.url("/"), platform::UrlError::kUnsupportedUrl},
    };
    // One session runs every row, so each failure must also leave the session usable.
    Session session;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto outcome = run(session, post(row.url, "x"));
        EXPECT_EQ(outcome.completions, 1);
        EXPECT_EQ(outcome.code(), row.code) << (outcome.error ? outcome.error->description : "no error");
        // A transport failure yields neither a response nor a body.
        EXPECT_FALSE(outcome.response);
        EXPECT_FALSE(outcome.body);
    }
}

TEST(HttpSession, AGivenAuthorityIsTrusted) {
    support::TempDir dir;
    const support::TestCertificate certificate(dir);
    ASSERT_TRUE(certificate.made);
    LocalHttpServer tls(LocalHttpServer::Limits{},
                        LocalHttpServer::Tls{certificate.certificateFile, certificate.keyFile});
    tls.setHandler("/", LocalHttpServer::Reply{200, {}, "private"});
    Session session(trusting(certificate.certificateFile));
    const auto outcome = run(session, post(tls.url("/"), "x"));
    EXPECT_FALSE(outcome.error);
    EXPECT_EQ(outcome.text(), "private");
}

TEST(HttpSession, ASilentPeerTimesOut) {
    support::RawTcpPeer silent;
    Session session;
    auto request = post(silent.url("/"), "x");
    // A short timeout makes the silent peer fail the request quickly.
    request.timeoutInterval = 0.3;
    const auto outcome = run(session, request);
    EXPECT_EQ(outcome.code(), platform::UrlError::kTimedOut);
}

TEST(HttpSession, AnAnswerAboveTheCapFailsWithoutGrowing) {
    LocalHttpServer server;
    // 10 MiB is above the default cap, which this test shows by the error it expects.
    server.setHandler("/big", LocalHttpServer::Reply{200, {}, std::string(10 * 1024 * 1024, 'x')});
    Session session;
    const auto outcome = run(session, post(server.url("/big"), "x"));
    EXPECT_EQ(outcome.code(), platform::UrlError::kDataLengthExceedsMaximum);
    // The body is absent rather than cut to the cap.
    EXPECT_FALSE(outcome.body);
}

TEST(HttpSession, RedirectsKeepSecretsAtTheirOriginAndNeverLeaveTls) {
    LocalHttpServer other;
    other.setHandler("/landing", LocalHttpServer::Reply{200, {}, "landed"});
    LocalHttpServer server;
    server.setHandler("/same", LocalHttpServer::Reply{307, {{"Location", "/final"}}, ""});
    server.setHandler("/final", LocalHttpServer::Reply{200, {}, "final"});
    server.setHandler("/away", LocalHttpServer::Reply{307, {{"Location", other.url("/landing")}}, ""});
    server.setHandler("/see-other", LocalHttpServer::Reply{303, {{"Location", other.url("/landing")}}, ""});
    SessionConfiguration configuration;
    // App-Secret may only go to the origin the request was made to.
    configuration.originBoundHeaders = {"App-Secret"};
    Session session(configuration);

    // Same origin: followed with the request repeated, secret included.
    auto outcome = run(session, post(server.url("/same"), "body", {{"App-Secret", "s3cret"}}));
    EXPECT_EQ(outcome.response->status, 200);
    EXPECT_EQ(outcome.text(), "final");
    // Another origin with a secret: the redirect itself is the answer.
    outcome = run(session, post(server.url("/away"), "body", {{"App-Secret", "s3cret"}}));
    ASSERT_TRUE(outcome.response);
    EXPECT_EQ(outcome.response->status, 307);
    EXPECT_EQ(other.requestCount(), 0u);
    // Another origin without a secret: followed, a 303 as a GET without body.
    outcome = run(session, post(server.url("/see-other"), "body", {{"Content-Type", "text/plain"}}));
    EXPECT_EQ(outcome.text(), "landed");
    ASSERT_EQ(other.requestCount(), 1u);
    EXPECT_EQ(other.requests()[0].method, "GET");
    EXPECT_EQ(other.requests()[0].body, "");

    support::TempDir dir;
    const support::TestCertificate certificate(dir);
    ASSERT_TRUE(certificate.made);
    LocalHttpServer tls(LocalHttpServer::Limits{},
                        LocalHttpServer::Tls{certificate.certificateFile, certificate.keyFile});
    // Redirects from HTTPS to plain HTTP are never followed, even without a secret, so `other`
    // still has only its earlier request.
    tls.setHandler("/down", LocalHttpServer::Reply{302, {{"Location", other.url("/landing")}}, ""});
    Session trustingSession(trusting(certificate.certificateFile));
    outcome = run(trustingSession, post(tls.url("/down"), "body"));
    ASSERT_TRUE(outcome.response);
    EXPECT_EQ(outcome.response->status, 302);
    EXPECT_EQ(other.requestCount(), 1u);
}

TEST(HttpSession, ATransferTakesNothingFromTheOnesBeforeIt) {
    // One session sends these one after another, so later transfers run on
    // handles that earlier ones used.
    LocalHttpServer server;
    server.setHandler("/echo", LocalHttpServer::Reply{200, {}, "ok"});
    server.setHandler("/big", LocalHttpServer::Reply{200, {}, std::string(2 * 1024 * 1024, 'x')});
    auto get = [&] {
        SessionRequest request;
        request.url = server.url("/echo");
        return request;
    };
    // A PUT with a body and X-Only-Here but no Content-Type.
    auto put = post(server.url("/echo"), "replaced", {{"X-Only-Here", "1"}});
    put.method = "PUT";
    struct Row {
        std::string name;
        SessionRequest request;
        long code;
        std::string method;
        std::string body;
        std::string header;
        std::string contentType;
    };
    // Each row names what the server must see. Headers, body and Content-Type from an earlier
    // transfer must never reappear, for example on the GET after the first POST.
    const Row rows[] = {
        {"a POST with its own headers",
         post(server.url("/echo"), "first", {{"X-Only-Here", "1"}, {"Content-Type", "text/plain"}}), 0,
         "POST", "first", "1", "text/plain"},
        {"a GET after it", get(), 0, "GET", "", "", ""},
        {"a PUT", put, 0, "PUT", "replaced", "1", ""},
        {"a POST after the PUT", post(server.url("/echo"), "again"), 0, "POST", "again", "", ""},
        {"an answer above the cap", post(server.url("/big"), "x"),
         platform::UrlError::kDataLengthExceedsMaximum, "POST", "x", "", ""},
        {"a GET after the failure", get(), 0, "GET", "", "", ""},
    };
    SessionConfiguration configuration;
    // The 1 MiB cap makes the 2 MiB /big answer fail, and the GET after it must still succeed.
    configuration.maxBodyBytes = 1024 * 1024;
    Session session(configuration);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto before = server.requestCount();
        const auto outcome = run(session, row.request);
        EXPECT_EQ(outcome.completions, 1);
        EXPECT_EQ(outcome.code(), row.code);
        if (row.code == 0) {
            EXPECT_EQ(outcome.text(), "ok");
        }
        // Exactly one request per row reaches the server, the failing one included.
        ASSERT_EQ(server.requestCount(), before + 1);
        const auto request = server.requests().back();
        EXPECT_EQ(request.method, row.method);
        EXPECT_EQ(request.body, row.body);
        EXPECT_EQ(request.header("X-Only-Here"), row.header);
        EXPECT_EQ(request.header("Content-Type"), row.contentType);
    }
}

TEST(HttpSession, ANewRequestGoesOutWhileTheWorkerRunsACompletion) {
    // The thread that starts a transfer writes its request; the worker only
    // waits for answers, so one held in a completion delays no new request.
    LocalHttpServer server;
    std::promise<void> secondArrived;
    server.setHandler("/first", LocalHttpServer::Reply{200, {}, ""});
    // Records the moment the second request reaches the server.
    server.setHandler("/second", [&secondArrived](const LocalHttpServer::Request&) {
        secondArrived.set_value();
        return LocalHttpServer::Reply{200, {}, ""};
    });
    Session session;
    std::promise<void> inCompletion;
    std::promise<void> release;
    auto released = release.get_future().share();
    // Holds the worker inside the first completion until released.
    session.dataTask(post(server.url("/first"), "1"), [&inCompletion, released](auto, auto, auto) {
        inCompletion.set_value();
        released.wait_for(std::chrono::seconds(20));
    });
    // Waits until the worker is actually inside the completion before the second task starts.
    ASSERT_EQ(inCompletion.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    std::promise<long> secondStatus;
    session.dataTask(post(server.url("/second"), "2"), [&secondStatus](auto, auto response, auto) {
        secondStatus.set_value(response ? response->status : -1);
    });
    // The second request must reach the server while the first completion is still held.
    const bool arrivedWhileHeld =
        secondArrived.get_future().wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    // Released before the checks, so the worker is freed whatever they find.
    release.set_value();
    EXPECT_TRUE(arrivedWhileHeld);
    auto status = secondStatus.get_future();
    ASSERT_EQ(status.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(status.get(), 200);
}

TEST(HttpSession, CancellingEndsATaskOnceWithTheCancelledCode) {
    support::RawTcpPeer silent;
    Session session;
    std::mutex mutex;
    std::condition_variable done;
    std::vector<long> codes;
    const auto id = session.dataTask(post(silent.url("/"), "x"), [&](auto, auto, auto error) {
        std::lock_guard lock(mutex);
        codes.push_back(error ? error->code : 0);
        done.notify_all();
    });
    // Cancelled at once and twice in a row. The task must still end exactly once.
    session.cancel(id);
    session.cancel(id);
    std::unique_lock lock(mutex);
    done.wait_for(lock, std::chrono::seconds(10), [&] { return !codes.empty(); });
    // A single entry with kCancelled: the second cancel added no completion.
    EXPECT_THAT(codes, testing::ElementsAre(platform::UrlError::kCancelled));
}

TEST(HttpSession, SocketsAreClosedOnceTheirAnswersAreHandedOn) {
    // Closing waits until the answer has been handed on; each socket is closed
    // before the worker takes the next answer, and none outlives the session.
    LocalHttpServer server;
    server.setHandler("/echo", LocalHttpServer::Reply{200, {}, "ok"});
    support::RawTcpPeer silent;
    {
        Session session;
        // Twenty transfers one after another on one session.
        for (int i = 0; i < 20; ++i) {
            const auto outcome = run(session, post(server.url("/echo"), std::to_string(i)));
            ASSERT_EQ(outcome.completions, 1);
            EXPECT_EQ(outcome.text(), "ok");
            // At most one socket to the server stays open after each answer, so sockets do not
            // pile up across transfers.
            EXPECT_LE(openSocketsTo(server.port()), 1) << "after transfer " << i;
        }
        std::promise<long> cancelled;
        const auto id = session.dataTask(post(silent.url("/"), "x"), [&cancelled](auto, auto, auto error) {
            cancelled.set_value(error ? error->code : 0);
        });
        // A cancelled transfer to the silent peer must also release its socket.
        session.cancel(id);
        auto code = cancelled.get_future();
        ASSERT_EQ(code.wait_for(std::chrono::seconds(20)), std::future_status::ready);
        EXPECT_EQ(code.get(), platform::UrlError::kCancelled);
    }
    // Leaving the scope destroyed the session, and no socket to either peer may remain.
    EXPECT_EQ(openSocketsTo(server.port()), 0);
    EXPECT_EQ(openSocketsTo(silent.port()), 0);
}

}  // namespace

namespace {

TEST(HttpSession, TransfersToOneHostRunSideBySide) {
    LocalHttpServer server;
    std::promise<void> secondArrived;
    auto arrived = secondArrived.get_future().share();
    // /first waits up to 10 s for /second to arrive and answers 504 if it does not. Two 200s
    // therefore mean the server saw both requests at once.
    server.setHandler("/first", [arrived](const LocalHttpServer::Request&) {
        const bool together = arrived.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        return LocalHttpServer::Reply{together ? 200 : 504, {}, ""};
    });
    server.setHandler("/second", [&secondArrived](const LocalHttpServer::Request&) {
        secondArrived.set_value();
        return LocalHttpServer::Reply{200, {}, ""};
    });
    Session session;
    std::mutex mutex;
    std::condition_variable done;
    std::vector<long> statuses;
    const auto collect = [&](auto, auto response, auto) {
        std::lock_guard lock(mutex);
        statuses.push_back(response ? response->status : -1);
        done.notify_all();
    };
    // Both tasks are started back to back on one session, to the same host.
    session.dataTask(post(server.url("/first"), "1"), collect);
    session.dataTask(post(server.url("/second"), "2"), collect);
    std::unique_lock lock(mutex);
    done.wait_for(lock, std::chrono::seconds(20), [&] { return statuses.size() == 2; });
    // In that case /second's handler returns right away while /first still waits for it.
    EXPECT_EQ(statuses, (std::vector<long>{200, 200}));
}

}  // namespace
