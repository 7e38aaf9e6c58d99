#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

// OpenSSL's server context (SSL_CTX), kept opaque here.
struct ssl_ctx_st;

namespace support {

class Channel;

// A small HTTP/1.1 server on 127.0.0.1 for tests that need a real web peer.
// It listens on an ephemeral port from construction on, answers every
// connection with one reply (then closes it), records every request it
// received, and stops by itself when destroyed, after `Limits::lifetime`, or
// once it has accepted `Limits::maxConnections` connections.
//
// Replies are chosen by the request's path (the target without its query);
// a path with no handler gets 404. Handlers run on the server's connection
// threads, so a handler that touches test state must guard it.
class LocalHttpServer {
public:
    using Headers = std::vector<std::pair<std::string, std::string>>;

    struct Request {
        std::string method;
        std::string target;  // as sent: the path and the query
        std::string path;
        std::string query;  // after '?', without it
        Headers headers;    // in the order received, names as sent
        std::string body;   // de-chunked when sent chunked

        // The first value of a header, its name compared without case; empty when absent.
        std::string header(std::string_view name) const;
        // The body, inflated when it was sent gzip-encoded; empty when that
        // encoding does not inflate.
        std::string decodedBody() const;
    };

    struct Reply {
        int status = 200;
        // Sent as given. Content-Length is added unless given here (a test may
        // give a false one on purpose), and every reply closes the connection.
        Headers headers;
        std::string body;
        // When set, the body is what this writes instead of `body`: each call of
        // `write` goes out at once as one chunk of a chunked answer. It runs until it
        // returns or `write` answers false (the client went away, or the server stops).
        std::function<void(const std::function<bool(std::string_view)>& write)> stream = nullptr;
        // When set, nothing at all is written: the connection closes after the
        // request was read, as a server that gives up does.
        bool hangUp = false;
    };

    using Handler = std::function<Reply(const Request&)>;

    struct Limits {
        std::chrono::seconds lifetime{300};
        int maxConnections = 10000;
        std::size_t maxRequestBytes = 64 * 1024 * 1024;
        // How long a connection may stay silent before the server drops it.
        std::chrono::seconds idleTimeout{10};
    };

    // A certificate and its private key, both PEM files, for a server that speaks
    // HTTPS only (see tests/support/TestCertificate.h).
    struct Tls {
        std::string certificateFile;
        std::string keyFile;
    };

    // Throws std::runtime_error when no listening socket can be made, or when the
    // TLS files cannot be loaded.
    LocalHttpServer();
    explicit LocalHttpServer(Limits limits);
    LocalHttpServer(Limits limits, const Tls& tls);
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:<port>" (https for a TLS server) followed by `path`.
    std::string url(const std::string& path = "/") const;

    // The same reply to every request for `path`.
    void setHandler(const std::string& path, Reply reply);
    // A reply computed per request for `path`.
    void setHandler(const std::string& path, Handler handler);
    // The reply for paths without a handler of their own (404 by default).
    void setDefaultHandler(Handler handler);

    // Every complete request received so far, in the order they arrived.
    std::vector<Request> requests() const;
    std::size_t requestCount() const;

    // Stops accepting, drops open connections and waits for the server's
    // threads. Called by the destructor; calling it again does nothing.
    void stop();

private:
    LocalHttpServer(Limits limits, std::shared_ptr<ssl_ctx_st> tls);
    void acceptLoop();
    void serveConnection(int fd);
    void answer(Channel& channel);
    Reply replyFor(const Request& request) const;
    void reapFinishedConnections();

    const Limits limits_;
    const std::shared_ptr<ssl_ctx_st> tls_;
    int listenFd_ = -1;
    int stopPipe_[2] = {-1, -1};
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptThread_;

    mutable std::mutex mutex_;
    std::map<std::string, Handler> handlers_;
    Handler defaultHandler_;
    std::vector<Request> requests_;

    struct Connection {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };
    std::mutex connectionsMutex_;
    std::vector<Connection> connections_;
    std::set<int> openFds_;
};

}  // namespace support
