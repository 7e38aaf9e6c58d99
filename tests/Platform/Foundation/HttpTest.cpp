/*
 * Tests platform::Http::get and platform::Http::send against a loopback LocalHttpServer, checking
 * statuses, exact body bytes, what the server received, redirects, size limits, URL schemes, TLS
 * trust, streamed bodies with cancellation, idle timeouts and refused connections. Each test
 * builds its own server, registers a reply or handler per path, makes one or more calls and then
 * inspects both the returned response and server.requests(). The concurrency test starts its
 * requests on the global dispatch queue and gathers the results on the main queue, so it must run
 * MainLoop::runUntil for those closures to execute. UntrustedTlsServer starts an openssl s_server
 * child with a freshly made self-signed certificate, and its test connects only after the child
 * reports that it is listening.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Http.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestCertificate.h"

// posix_spawnp is given this environment, so the children inherit PATH, which is how "openssl" is
// found.
extern char** environ;

namespace {

using support::LocalHttpServer;

// Copies byte for byte, so NUL and high bytes in a body survive and can be compared exactly.
std::string text(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

TEST(HttpGet, ReturnsStatusAndTheExactBody) {
    LocalHttpServer server;
    // The explicit length keeps the embedded NUL and the bytes after it; a plain char* constructor
    // would stop at the first NUL and keep only "binary".
    const std::string body("binary\0\xff\x01 body", 15);
    server.setHandler("/data",
                      LocalHttpServer::Reply{200, {{"Content-Type", "application/octet-stream"}}, body});
    const auto response = platform::Http::get(server.url("/data"));
    EXPECT_TRUE(response.ok()) << response.error;
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(text(response.body), body);
    EXPECT_TRUE(response.error.empty());
}

TEST(HttpGet, OnlySuccessStatusesAreOk) {
    struct Case {
        int status;
        bool ok;
    };
    // 200 through 299 are ok; 304 and every 4xx and 5xx status are completed transfers that are
    // still not ok.
    const Case cases[] = {{200, true},  {201, true},  {204, true},  {299, true}, {304, false},
                          {400, false}, {404, false}, {500, false}, {503, false}};
    LocalHttpServer server;
    for (const auto& c : cases) {
        const std::string path = "/status/" + std::to_string(c.status);
        // A 204 reply carries no content, so its body is empty.
        server.setHandler(path, LocalHttpServer::Reply{c.status, {}, c.status == 204 ? "" : "answer"});
        const auto response = platform::Http::get(server.url(path));
        EXPECT_EQ(response.status, c.status);
        EXPECT_EQ(response.ok(), c.ok) << c.status;
        // A completed transfer is no error, whatever its status says.
        EXPECT_TRUE(response.error.empty()) << c.status << ": " << response.error;
    }
}

TEST(HttpGet, SendsAPlainGetThatNamesTheApplication) {
    LocalHttpServer server;
    server.setHandler("/search", LocalHttpServer::Reply{200, {}, "found"});
    // The encoded space must reach the server unchanged, with the query split from the path.
    ASSERT_TRUE(platform::Http::get(server.url("/search?q=a%20b&n=2")).ok());
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/search");
    EXPECT_EQ(requests[0].query, "q=a%20b&n=2");
    // rfind at position 0 is a prefix check, so the agent string may carry more after the name.
    EXPECT_EQ(requests[0].header("user-agent").rfind("Scrivloom", 0), 0U);
    // Host must name the non-default port as well as the address.
    EXPECT_EQ(requests[0].header("Host"), "127.0.0.1:" + std::to_string(server.port()));
    EXPECT_TRUE(requests[0].body.empty());
}

TEST(HttpGet, FollowsRedirects) {
    LocalHttpServer server;
    // Both a relative Location and the absolute one below must be followed, giving three recorded
    // requests.
    server.setHandler("/old", LocalHttpServer::Reply{301, {{"Location", "/middle"}}, ""});
    server.setHandler("/middle", LocalHttpServer::Reply{302, {{"Location", server.url("/new")}}, ""});
    server.setHandler("/new", LocalHttpServer::Reply{200, {}, "moved here"});
    const auto response = platform::Http::get(server.url("/old"));
    EXPECT_TRUE(response.ok()) << response.error;
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(text(response.body), "moved here");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3U);
    EXPECT_EQ(requests[1].path, "/middle");
    EXPECT_EQ(requests[2].path, "/new");
}

TEST(HttpGet, EndlessRedirectsFail) {
    LocalHttpServer server;
    server.setHandler("/loop", LocalHttpServer::Reply{302, {{"Location", "/loop"}}, ""});
    const auto response = platform::Http::get(server.url("/loop"));
    EXPECT_FALSE(response.ok());
    EXPECT_FALSE(response.error.empty());
    // A self-redirect must end after a bounded number of hops instead of looping.
    EXPECT_LE(server.requestCount(), 12U);
}

TEST(HttpGet, RedirectToALocalFileIsRefused) {
    support::TempDir dir;
    support::writeFile(dir / "secret.txt", "do not leak");
    LocalHttpServer server;
    // get reads file URLs when asked directly (see ReadsFileUrls), but a redirect from an HTTP
    // server must not reach a local file.
    server.setHandler(
        "/evil", LocalHttpServer::Reply{302, {{"Location", "file://" + (dir / "secret.txt").string()}}, ""});
    const auto response = platform::Http::get(server.url("/evil"));
    EXPECT_FALSE(response.ok());
    EXPECT_FALSE(response.error.empty());
    EXPECT_EQ(text(response.body).find("do not leak"), std::string::npos);
}

TEST(HttpGet, RefusedConnectionIsAnError) {
    int port = 0;
    {
        // The server lives only in this block, so by the time of the request its port is released
        // and the connection is expected to be refused.
        LocalHttpServer server;
        port = server.port();
    }
    const auto response = platform::Http::get("http://127.0.0.1:" + std::to_string(port) + "/");
    EXPECT_FALSE(response.ok());
    // Status 0 means no HTTP reply arrived at all.
    EXPECT_EQ(response.status, 0);
    EXPECT_FALSE(response.error.empty());
    EXPECT_TRUE(response.body.empty());
}

TEST(HttpGet, OversizedBodyFailsInsteadOfFillingMemory) {
    LocalHttpServer server;
    server.setHandler("/huge",
                      LocalHttpServer::Reply{
                          200, {{"Content-Length", std::to_string(platform::Http::kMaxBodyBytes + 1)}}, "x"});
    const auto response = platform::Http::get(server.url("/huge"));
    EXPECT_FALSE(response.ok());
    EXPECT_NE(response.error.find("larger than"), std::string::npos) << response.error;
    EXPECT_TRUE(response.body.empty());
}

TEST(HttpGet, RejectsUrlsItDoesNotServe) {
    // Unsupported schemes, text that is not a URL and the empty string must each fail with a
    // message.
    for (const char* url : {"ftp://127.0.0.1/file", "gopher://127.0.0.1/", "not a url", ""}) {
        const auto response = platform::Http::get(url);
        EXPECT_FALSE(response.ok()) << url;
        EXPECT_FALSE(response.error.empty()) << url;
    }
}

TEST(HttpGet, ReadsFileUrls) {
    support::TempDir dir;
    const std::string contents = "line one\nline two\n\xe2\x9c\x93";
    support::writeFile(dir / "note.txt", contents);
    const auto response = platform::Http::get("file://" + (dir / "note.txt").string());
    EXPECT_TRUE(response.ok()) << response.error;
    // A file read has no HTTP status, so ok() is true while status stays 0.
    EXPECT_EQ(response.status, 0);
    EXPECT_EQ(text(response.body), contents);

    const auto missing = platform::Http::get("file://" + (dir / "missing.txt").string());
    EXPECT_FALSE(missing.ok());
    EXPECT_FALSE(missing.error.empty());
}

TEST(HttpGet, ManyThreadsFetchAtOnce) {
    LocalHttpServer server;
    server.setHandler("/echo", [](const LocalHttpServer::Request& request) {
        return LocalHttpServer::Reply{200, {}, "echo " + request.query};
    });
    constexpr int kRequests = 24;
    std::vector<std::string> bodies(kRequests);
    // bodies and finished are touched only by closures on the main queue, so they need no atomics.
    int finished = 0;
    for (int i = 0; i < kRequests; ++i) {
        // i is captured by value so each request keeps its own index; server, bodies and finished
        // by reference.
        platform::Dispatch::global().async([&, i] {
            const auto response = platform::Http::get(server.url("/echo?" + std::to_string(i)));
            auto body = response.ok() ? text(response.body) : "error: " + response.error;
            // body is copied into the closure because the worker's local is gone before the main
            // queue runs it.
            platform::Dispatch::main().async([&, i, body] {
                bodies[i] = body;
                ++finished;
            });
        });
    }
    // runUntil runs the main loop until every result has been stored, failing after 60 seconds.
    ASSERT_TRUE(platform::MainLoop::runUntil([&] { return finished == kRequests; }, 60.0));
    for (int i = 0; i < kRequests; ++i) {
        EXPECT_EQ(bodies[i], "echo " + std::to_string(i));
    }
    // Exactly one server request per call: no retries and no extra requests.
    EXPECT_EQ(server.requestCount(), static_cast<size_t>(kRequests));
}

// A TLS server whose certificate nobody trusts: `openssl s_server` with a
// self-signed certificate made for the test.
class UntrustedTlsServer {
public:
    // Makes a key and certificate, picks a free port, starts s_server with stdout on a pipe, then
    // reads until it reports ACCEPT; any step that fails returns early and leaves listening_
    // false, which the test asserts.
    explicit UntrustedTlsServer(const support::TempDir& dir) {
        const std::string key = (dir / "key.pem").string();
        const std::string cert = (dir / "cert.pem").string();
        if (run({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                 "-nodes", "-keyout", key, "-out", cert, "-subj", "/CN=127.0.0.1", "-days", "1"}) != 0) {
            return;
        }
        port_ = freePort();
        int out[2];
        if (port_ == 0 || ::pipe(out) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's stdout goes to the pipe and its copy of the read end is closed, so only the
        // parent reads.
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        // openssl's diagnostics are sent to /dev/null to keep test output clean.
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        std::vector<std::string> args{"openssl", "s_server", "-accept", "127.0.0.1:" + std::to_string(port_),
                                      "-cert",   cert,       "-key",    key,
                                      "-www"};
        auto argv = pointers(args);
        if (posix_spawnp(&pid_, "openssl", &actions, nullptr, argv.data(), environ) != 0) {
            // With pid_ at -1 the read loop below is skipped and the destructor sends no signal.
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        // s_server says "ACCEPT" once it listens; anything else (or nothing within
        // the bound) means it is not there.
        std::string said;
        // Once the parent has closed its write end, a child that exits yields end of file; each
        // poll waits up to 10 seconds, and the loop ends on ACCEPT, timeout, error or end of file.
        pollfd readable{out[0], POLLIN, 0};
        while (pid_ > 0 && said.find("ACCEPT") == std::string::npos && ::poll(&readable, 1, 10'000) > 0) {
            char chunk[256];
            const ssize_t got = ::read(out[0], chunk, sizeof chunk);
            if (got <= 0) {
                break;
            }
            // Output accumulates across reads, so an ACCEPT split between two chunks is still
            // found.
            said.append(chunk, static_cast<size_t>(got));
        }
        ::close(out[0]);
        listening_ = said.find("ACCEPT") != std::string::npos;
    }

    // Terminates the child and waits for it so no process outlives the test.
    ~UntrustedTlsServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    bool listening() const { return listening_; }
    int port() const { return port_; }

private:
    // The pointers refer into args' own buffers, so args must outlive the result; the trailing
    // nullptr ends the argument list as posix_spawnp requires.
    static std::vector<char*> pointers(std::vector<std::string>& args) {
        std::vector<char*> argv;
        for (auto& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        return argv;
    }

    // args is held by value for the whole call so the pointers stay valid; returns the exit code,
    // or -1 when spawning or waiting fails or the child did not exit normally.
    static int run(std::vector<std::string> args) {
        auto argv = pointers(args);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        if (spawned != 0 || ::waitpid(pid, &status, 0) != pid) {
            return -1;
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Binding to port 0 on loopback lets the kernel pick a port, read back with getsockname; the
    // socket is closed so s_server can bind it, and 0 means no port was found.
    static int freePort() {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        int port = 0;
        if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            port = ntohs(address.sin_port);
        }
        if (fd >= 0) {
            ::close(fd);
        }
        return port;
    }

    pid_t pid_ = -1;
    int port_ = 0;
    bool listening_ = false;
};

TEST(HttpGet, UntrustedCertificateIsRefused) {
    support::TempDir dir;
    UntrustedTlsServer server(dir);
    ASSERT_TRUE(server.listening());
    const auto response = platform::Http::get("https://127.0.0.1:" + std::to_string(server.port()) + "/");
    EXPECT_FALSE(response.ok());
    EXPECT_EQ(response.status, 0);
    // The error text must name the certificate as the cause.
    EXPECT_NE(response.error.find("certificate"), std::string::npos) << response.error;
    EXPECT_TRUE(response.body.empty());
}

}  // namespace

namespace {

using support::LocalHttpServer;

std::vector<std::uint8_t> bytes(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

TEST(HttpSend, SendsMethodHeadersAndBodyAsGiven) {
    LocalHttpServer server;
    server.setHandler("/echo", [](const LocalHttpServer::Request& request) {
        return LocalHttpServer::Reply{201, {}, request.method + " " + request.body};
    });
    platform::Http::Request request;
    request.method = "PATCH";
    request.url = server.url("/echo");
    // Includes a value with a trailing space and an empty value, which must not break the request.
    request.headers = {{"Content-Type", "application/json"}, {"Authorization", "Bearer "}, {"X-Empty", ""}};
    request.body = bytes(R"({"a":1})");
    const auto response = platform::Http::send(request);
    EXPECT_TRUE(response.ok()) << response.error;
    EXPECT_EQ(response.status, 201);
    EXPECT_TRUE(response.hasBody);
    EXPECT_EQ(text(response.body), R"(PATCH {"a":1})");
    const auto received = server.requests().at(0);
    EXPECT_EQ(received.header("Content-Type"), "application/json");
    // The trailing space given in the request is not part of the received value.
    EXPECT_EQ(received.header("Authorization"), "Bearer");
    // {"a":1} is 7 bytes, so the length is computed from the body given.
    EXPECT_EQ(received.header("Content-Length"), "7");
}

TEST(HttpSend, TellsAnAbsentBodyFromAnEmptyOne) {
    LocalHttpServer server;
    server.setHandler("/empty", LocalHttpServer::Reply{200, {}, ""});
    server.setHandler("/none", LocalHttpServer::Reply{204, {}, ""});
    platform::Http::Request request;
    request.url = server.url("/empty");
    // A present but empty body must still be sent, as Content-Length 0.
    request.body = std::vector<std::uint8_t>{};
    const auto empty = platform::Http::send(request);
    EXPECT_TRUE(empty.ok()) << empty.error;
    EXPECT_TRUE(empty.hasBody);
    EXPECT_TRUE(empty.body.empty());
    EXPECT_EQ(server.requests().at(0).header("Content-Length"), "0");

    request.url = server.url("/none");
    // reset() makes the body absent rather than empty; the 204 reply then reports hasBody false.
    request.body.reset();
    const auto none = platform::Http::send(request);
    EXPECT_TRUE(none.ok()) << none.error;
    EXPECT_FALSE(none.hasBody);
}

TEST(HttpSend, NeitherFollowsRedirectsNorSendsBrokenHeaders) {
    LocalHttpServer server;
    // send returns the 302 itself: one request, and a redirect status is not ok.
    server.setHandler("/moved", LocalHttpServer::Reply{302, {{"Location", "/elsewhere"}}, "moved"});
    platform::Http::Request request;
    request.url = server.url("/moved");
    const auto moved = platform::Http::send(request);
    EXPECT_EQ(moved.status, 302);
    EXPECT_FALSE(moved.ok());
    EXPECT_EQ(server.requestCount(), 1U);

    // A CR LF inside a header value would split it into two headers; the request is refused before
    // anything is sent, since the count stays 1.
    request.headers = {{"Authorization", "Bearer key\r\nX-Injected: 1"}};
    const auto refused = platform::Http::send(request);
    EXPECT_FALSE(refused.ok());
    // The error must not echo the header value, so the credential text stays out of logs.
    EXPECT_EQ(refused.error.find("key"), std::string::npos) << refused.error;
    EXPECT_EQ(server.requestCount(), 1U);
}

TEST(HttpSend, StreamsTheBodyPieceByPieceAndStopsWhenAsked) {
    LocalHttpServer server;
    server.setHandler("/stream", [](const LocalHttpServer::Request&) {
        LocalHttpServer::Reply reply{200, {}, ""};
        // Writes up to 100000 pieces, stopping as soon as write returns false.
        reply.stream = [](const std::function<bool(std::string_view)>& write) {
            for (int i = 0; i < 100'000 && write("piece " + std::to_string(i) + "\n"); ++i) {
            }
        };
        return reply;
    });
    platform::Http::Request request;
    request.url = server.url("/stream");
    std::string received;
    long seenStatus = 0;
    const auto response =
        platform::Http::send(request, [&](long status, std::span<const std::uint8_t> piece) {
            seenStatus = status;
            received.append(piece.begin(), piece.end());
            // Returning false once 100 bytes have arrived asks send to stop, which it reports as
            // cancelled.
            return received.size() < 100;
        });
    EXPECT_EQ(response.failure, platform::Http::Response::Failure::cancelled);
    EXPECT_FALSE(response.ok());
    EXPECT_EQ(seenStatus, 200);
    EXPECT_EQ(received.rfind("piece 0\npiece 1\n", 0), 0U);

    // The flag is already true before the call, so send reports cancelled even though the callback
    // would accept every piece.
    auto cancel = std::make_shared<std::atomic<bool>>(true);
    request.cancel = cancel;
    const auto cancelled =
        platform::Http::send(request, [](long, std::span<const std::uint8_t>) { return true; });
    EXPECT_EQ(cancelled.failure, platform::Http::Response::Failure::cancelled);
}

TEST(HttpSend, TrustsAGivenAuthorityForTls) {
    support::TempDir dir;
    const support::TestCertificate certificate(dir);
    ASSERT_TRUE(certificate.made);
    LocalHttpServer server(LocalHttpServer::Limits{},
                           LocalHttpServer::Tls{certificate.certificateFile, certificate.keyFile});
    server.setHandler("/secure", LocalHttpServer::Reply{200, {}, "private"});
    platform::Http::Request request;
    request.url = server.url("/secure");
    EXPECT_EQ(request.url.rfind("https://", 0), 0U);
    // With no extra authority the handshake fails, so no status is received.
    const auto untrusted = platform::Http::send(request);
    EXPECT_FALSE(untrusted.ok());
    EXPECT_EQ(untrusted.status, 0);

    // Naming the test certificate file as trusted lets the same request succeed.
    request.trustedCertificatesFile = certificate.certificateFile;
    const auto trusted = platform::Http::send(request);
    EXPECT_TRUE(trusted.ok()) << trusted.error;
    EXPECT_EQ(text(trusted.body), "private");
}

// The upload of the request is no sign of life from the peer: a POST whose
// answer comes later than the request allows fails as timed out, while one
// that answers in time succeeds.
TEST(HttpSend, APeerSilentLongerThanTheRequestAllowsTimesOut) {
    LocalHttpServer server;
    server.setHandler("/late", [](const LocalHttpServer::Request&) {
        // Four seconds of silence is longer than the 1.5 second idle limit, while the 200 ms reply
        // below is within it.
        std::this_thread::sleep_for(std::chrono::seconds(4));
        return LocalHttpServer::Reply{200, {}, "late"};
    });
    server.setHandler("/soon", [](const LocalHttpServer::Request&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return LocalHttpServer::Reply{200, {}, "soon"};
    });
    platform::Http::Request request;
    request.method = "POST";
    // A 100000-byte body keeps the upload busy, so any timeout must be measured from the peer's
    // silence.
    request.body = bytes(std::string(100'000, 'x'));
    request.idleTimeoutSeconds = 1.5;
    request.url = server.url("/late");
    const auto late = platform::Http::send(request);
    EXPECT_EQ(late.failure, platform::Http::Response::Failure::timedOut) << late.error;
    EXPECT_FALSE(late.ok());

    request.url = server.url("/soon");
    const auto soon = platform::Http::send(request);
    EXPECT_TRUE(soon.ok()) << soon.error;
    EXPECT_EQ(text(soon.body), "soon");
}

TEST(HttpSend, ARefusedConnectionSaysSo) {
    int port = 0;
    {
        LocalHttpServer server;
        port = server.port();
    }
    platform::Http::Request request;
    request.url = "http://127.0.0.1:" + std::to_string(port) + "/";
    const auto response = platform::Http::send(request);
    // A refused connection is reported as cannotConnect, with no body.
    EXPECT_EQ(response.failure, platform::Http::Response::Failure::cannotConnect);
    EXPECT_FALSE(response.hasBody);
}

}  // namespace
