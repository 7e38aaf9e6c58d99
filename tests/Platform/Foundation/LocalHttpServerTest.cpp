/*
 * Tests a loopback HTTP test server by sending it hand-written request bytes over raw TCP and
 * checking both the raw reply text and the requests the server recorded. Each test builds a fresh
 * server, sets path handlers, a default handler or limits on it, and reaches it only through its
 * port. Replies are read until the server closes the connection, so each exchange carries exactly
 * one request. The cases cover fixed and computed replies, chunked bodies with Expect:
 * 100-continue, HEAD, unknown paths, malformed and oversized requests, the connection limit, and
 * stop() with a client that never sends.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "tests/support/LocalHttpServer.h"

namespace {

using support::LocalHttpServer;

// Sends raw bytes and returns everything the server answers before it closes.
std::string exchange(int port, const std::string& request) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Loopback only; the int port is narrowed to the 16-bit field and put in network byte order.
    address.sin_port = htons(static_cast<uint16_t>(port));
    std::string answer;
    // An empty answer covers every way this can go wrong: a failed connect or a short send skips
    // the reading, which is how the connection-limit test sees a refused connection.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        char chunk[4096];
        ssize_t got = 0;
        // Reads until recv returns 0 (the server closed) or fails (for example on a reset), so the
        // loop only ends once the server closes after its reply.
        while ((got = ::recv(fd, chunk, sizeof chunk, 0)) > 0) {
            answer.append(chunk, static_cast<size_t>(got));
        }
    }
    ::close(fd);
    return answer;
}

TEST(LocalHttpServer, RecordsRequestsAndServesHandlers) {
    LocalHttpServer server;
    // A Reply given directly is sent unchanged for every request to that path; the server adds the
    // reason phrase, so 201 is expected to come back as "201 Created".
    server.setHandler("/fixed", LocalHttpServer::Reply{201, {{"X-Kind", "fixed"}}, "made"});
    server.setHandler("/computed", [](const LocalHttpServer::Request& request) {
        return LocalHttpServer::Reply{200, {}, request.method + " " + request.body};
    });

    const std::string fixed = exchange(server.port(), "GET /fixed?x=1 HTTP/1.1\r\nHost: here\r\n\r\n");
    // rfind starting at position 0 can only match at 0, so comparing with 0 is a starts-with test.
    EXPECT_EQ(fixed.rfind("HTTP/1.1 201 Created\r\n", 0), 0U) << fixed;
    EXPECT_NE(fixed.find("X-Kind: fixed\r\n"), std::string::npos);
    // "made" is 4 bytes, so the server works out Content-Length from the body.
    EXPECT_NE(fixed.find("Content-Length: 4\r\n"), std::string::npos);
    EXPECT_EQ(fixed.substr(fixed.size() - 4), "made");

    const std::string computed = exchange(
        server.port(), "POST /computed HTTP/1.1\r\nContent-Length: 5\r\nX-Test:  spaced  \r\n\r\nhello");
    // "POST hello" is 10 characters: the method, a space and the 5-byte body read according to
    // Content-Length.
    EXPECT_EQ(computed.substr(computed.size() - 10), "POST hello");

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2U);
    // The target keeps the query, while path and query are split at the '?'.
    EXPECT_EQ(requests[0].target, "/fixed?x=1");
    EXPECT_EQ(requests[0].path, "/fixed");
    EXPECT_EQ(requests[0].query, "x=1");
    // Header lookup ignores case: "HOST" finds the "Host" line.
    EXPECT_EQ(requests[0].header("HOST"), "here");
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].body, "hello");
    EXPECT_EQ(requests[1].header("x-test"), "spaced");
    // A header that was never sent reads as an empty string.
    EXPECT_EQ(requests[1].header("missing"), "");
}

TEST(LocalHttpServer, DecodesChunkedBodiesAndAnswersExpectContinue) {
    LocalHttpServer server;
    server.setHandler("/upload", LocalHttpServer::Reply{204, {}, ""});
    // Chunk sizes are hex: 5 bytes "hello", then 7 bytes ", world", and a zero-size chunk ends the
    // body.
    const std::string answer =
        exchange(server.port(),
                 "PUT /upload HTTP/1.1\r\nTransfer-Encoding: chunked\r\nExpect: 100-continue\r\n\r\n"
                 "5\r\nhello\r\n7\r\n, world\r\n0\r\n\r\n");
    // The interim 100 Continue comes first, then the final 204, both on the same connection.
    EXPECT_EQ(answer.rfind("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 204 No Content\r\n", 0), 0U) << answer;
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(requests[0].body, "hello, world");
}

TEST(LocalHttpServer, UnknownPathsGetNotFoundOrTheDefault) {
    LocalHttpServer server;
    // With no default handler set, an unknown path gets 404.
    EXPECT_EQ(exchange(server.port(), "GET /nothing HTTP/1.1\r\n\r\n").rfind("HTTP/1.1 404 ", 0), 0U);
    server.setDefaultHandler([](const LocalHttpServer::Request& request) {
        return LocalHttpServer::Reply{200, {}, request.path};
    });
    const std::string answer = exchange(server.port(), "GET /anything HTTP/1.1\r\n\r\n");
    // "/anything" is 9 characters, the path the default handler echoes back.
    EXPECT_EQ(answer.substr(answer.size() - 9), "/anything");
}

TEST(LocalHttpServer, HeadGetsHeadersWithoutBody) {
    LocalHttpServer server;
    server.setHandler("/page", LocalHttpServer::Reply{200, {}, "body text"});
    const std::string answer = exchange(server.port(), "HEAD /page HTTP/1.1\r\n\r\n");
    // HEAD still reports the length a GET body would have: "body text" is 9 bytes.
    EXPECT_NE(answer.find("Content-Length: 9\r\n"), std::string::npos);
    // The reply ends with the blank line after the headers, so no body follows it.
    EXPECT_EQ(answer.substr(answer.size() - 4), "\r\n\r\n");
}

TEST(LocalHttpServer, MalformedRequestGetsBadRequestAndIsNotRecorded) {
    LocalHttpServer server;
    EXPECT_EQ(exchange(server.port(), "this is not http\r\n\r\n").rfind("HTTP/1.1 400 ", 0), 0U);
    // A header line without a colon is refused just like a broken request line.
    EXPECT_EQ(exchange(server.port(), "GET / HTTP/1.1\r\nno colon here\r\n\r\n").rfind("HTTP/1.1 400 ", 0),
              0U);
    // Neither refused request reaches the recorded list.
    EXPECT_EQ(server.requestCount(), 0U);
}

TEST(LocalHttpServer, OversizedRequestIsRefused) {
    LocalHttpServer::Limits limits;
    // 1024 bytes is well below the 4096-byte body sent below, so the request goes over the limit.
    limits.maxRequestBytes = 1024;
    LocalHttpServer server(limits);
    const std::string answer = exchange(
        server.port(), "POST /big HTTP/1.1\r\nContent-Length: 4096\r\n\r\n" + std::string(4096, 'x'));
    EXPECT_EQ(answer.rfind("HTTP/1.1 400 ", 0), 0U);
    EXPECT_EQ(server.requestCount(), 0U);
}

TEST(LocalHttpServer, StopsAfterItsConnectionLimit) {
    LocalHttpServer::Limits limits;
    limits.maxConnections = 2;
    LocalHttpServer server(limits);
    server.setHandler("/", LocalHttpServer::Reply{200, {}, "ok"});
    EXPECT_FALSE(exchange(server.port(), "GET / HTTP/1.1\r\n\r\n").empty());
    EXPECT_FALSE(exchange(server.port(), "GET / HTTP/1.1\r\n\r\n").empty());
    // The listening socket is closed once the limit is reached, so the next
    // connection is refused (or reset, if it raced into the backlog) rather than served.
    EXPECT_TRUE(exchange(server.port(), "GET / HTTP/1.1\r\n\r\n").empty());
    // Only the two served connections were recorded.
    EXPECT_EQ(server.requestCount(), 2U);
}

TEST(LocalHttpServer, StopEndsAConnectionThatNeverSpeaks) {
    LocalHttpServer server;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(server.port()));
    // The client connects and then never sends, so the server's side of this connection waits for
    // input.
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const auto start = std::chrono::steady_clock::now();
    server.stop();  // must not wait for the idle timeout
    // Five seconds bounds the test; stop() is expected to return long before any idle timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    ::close(fd);
}

}  // namespace
