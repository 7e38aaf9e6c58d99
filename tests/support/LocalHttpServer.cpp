#include "tests/support/LocalHttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace support {
namespace {

// Compares ASCII case-insensitively. std::equal over both ranges is false when the lengths differ,
// so "Expect" never matches "Expected".
bool sameName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

const char* reasonPhrase(int status) {
    switch (status) {
        case 100:
            return "Continue";
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 202:
            return "Accepted";
        case 204:
            return "No Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 303:
            return "See Other";
        case 304:
            return "Not Modified";
        case 307:
            return "Temporary Redirect";
        case 308:
            return "Permanent Redirect";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 413:
            return "Content Too Large";
        case 429:
            return "Too Many Requests";
        case 500:
            return "Internal Server Error";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}

}  // namespace

// One connection's byte stream: the socket itself, or TLS over it.
class Channel {
public:
    // Holds the socket and an optional SSL session without owning either; serveConnection closes
    // the socket and frees the session.
    Channel(int fd, SSL* ssl) : fd_(fd), ssl_(ssl) {}

    // Bytes received (> 0), or 0 when the peer closed, went silent or failed.
    std::size_t receive(char* into, std::size_t capacity) {
        for (;;) {
            if (ssl_ != nullptr) {
                // SSL_read is not retried: any non-positive result, a clean TLS close included,
                // reads as 0.
                const int got = SSL_read(ssl_, into, static_cast<int>(capacity));
                return got > 0 ? static_cast<std::size_t>(got) : 0;
            }
            // Once the SO_RCVTIMEO set by acceptLoop runs out, recv fails and this answers 0, so a
            // silent client ends the read.
            const ssize_t got = ::recv(fd_, into, capacity, 0);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            return got > 0 ? static_cast<std::size_t>(got) : 0;
        }
    }

    bool sendAll(std::string_view data) {
        while (!data.empty()) {
            if (ssl_ != nullptr) {
                const int sent = SSL_write(ssl_, data.data(), static_cast<int>(data.size()));
                if (sent <= 0) {
                    return false;
                }
                data.remove_prefix(static_cast<std::size_t>(sent));
                continue;
            }
            // MSG_NOSIGNAL keeps a send to a closed peer from raising SIGPIPE on the plain-socket
            // path.
            const ssize_t sent = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
            if (sent < 0 && errno == EINTR) {
                continue;
            }
            if (sent <= 0) {
                return false;
            }
            data.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    }

private:
    int fd_;
    SSL* ssl_;
};

namespace {

// Reads one request from a connection, asking the socket for more bytes only
// when the parser needs them.
class RequestReader {
public:
    // Every received byte stays in buffer_, and position_ moves past what is parsed. limit_ caps
    // both the whole buffer and any declared body or chunk size.
    RequestReader(Channel& channel, std::size_t limit) : channel_(channel), limit_(limit) {}

    // False when the peer closed, went silent past the timeout, sent too much
    // or sent something that is not HTTP.
    bool read(LocalHttpServer::Request& request) {
        std::size_t headerEnd = 0;
        while ((headerEnd = buffer_.find("\r\n\r\n")) == std::string::npos) {
            if (!fill()) {
                return false;
            }
        }
        if (!parseHead(std::string_view(buffer_).substr(0, headerEnd), request)) {
            return false;
        }
        position_ = headerEnd + 4;
        // A client sending Expect: 100-continue may wait for this interim answer before sending
        // its body, so it goes out before the body is read.
        if (sameName(request.header("Expect"), "100-continue") &&
            !channel_.sendAll("HTTP/1.1 100 Continue\r\n\r\n")) {
            return false;
        }
        // Chunked framing wins over Content-Length when both are present. Neither header means an
        // empty body, as for a GET.
        if (sameName(request.header("Transfer-Encoding"), "chunked")) {
            return readChunked(request.body);
        }
        const std::string length = request.header("Content-Length");
        if (length.empty()) {
            return true;
        }
        char* end = nullptr;
        const unsigned long long size = std::strtoull(length.c_str(), &end, 10);
        // Rejects an empty or non-numeric length, trailing characters such as "12x", and any size
        // past the limit; each of these ends in a 400.
        if (end == length.c_str() || *end != '\0' || size > limit_) {
            return false;
        }
        if (!ensure(static_cast<std::size_t>(size))) {
            return false;
        }
        request.body = buffer_.substr(position_, static_cast<std::size_t>(size));
        return true;
    }

private:
    bool fill() {
        char chunk[16384];
        const std::size_t received = channel_.receive(chunk, sizeof chunk);
        if (received == 0) {
            return false;
        }
        buffer_.append(chunk, received);
        // The limit counts every buffered byte, head included, so head plus body over
        // maxRequestBytes fails even when each part fits.
        return buffer_.size() <= limit_;
    }

    // Makes sure `count` bytes are buffered from the current position on.
    bool ensure(std::size_t count) {
        while (buffer_.size() - position_ < count) {
            if (!fill()) {
                return false;
            }
        }
        return true;
    }

    bool takeLine(std::string& line) {
        std::size_t end = 0;
        while ((end = buffer_.find("\r\n", position_)) == std::string::npos) {
            if (!fill()) {
                return false;
            }
        }
        line = buffer_.substr(position_, end - position_);
        position_ = end + 2;
        return true;
    }

    bool readChunked(std::string& body) {
        for (;;) {
            std::string sizeLine;
            if (!takeLine(sizeLine)) {
                return false;
            }
            char* end = nullptr;
            // The size line is hex, and strtoull stops at any chunk extension, which is ignored.
            // For example, "1a" means 26 data bytes followed by CRLF.
            const unsigned long long size = std::strtoull(sizeLine.c_str(), &end, 16);
            if (end == sizeLine.c_str() || size > limit_) {
                return false;
            }
            if (size == 0) {
                // Trailer fields, if any, end with an empty line.
                std::string trailer;
                do {
                    if (!takeLine(trailer)) {
                        return false;
                    }
                } while (!trailer.empty());
                return true;
            }
            // Waits for the data plus its trailing CRLF before copying. The CRLF is skipped, not
            // checked.
            if (!ensure(static_cast<std::size_t>(size) + 2)) {
                return false;
            }
            body.append(buffer_, position_, static_cast<std::size_t>(size));
            position_ += static_cast<std::size_t>(size) + 2;
        }
    }

    static bool parseHead(std::string_view head, LocalHttpServer::Request& request) {
        const auto lineEnd = head.find("\r\n");
        const std::string_view requestLine = head.substr(0, lineEnd);
        const auto firstSpace = requestLine.find(' ');
        // The target lies between the first and the last space, so spaces inside it keep it whole.
        // The line must end in an HTTP/ version.
        const auto lastSpace = requestLine.rfind(' ');
        if (firstSpace == std::string_view::npos || lastSpace == firstSpace ||
            !requestLine.substr(lastSpace + 1).starts_with("HTTP/")) {
            return false;
        }
        request.method = std::string(requestLine.substr(0, firstSpace));
        request.target = std::string(requestLine.substr(firstSpace + 1, lastSpace - firstSpace - 1));
        // For "/v1/chat?stream=1", path is "/v1/chat" and query is "stream=1". With no '?', npos
        // makes path the whole target.
        const auto question = request.target.find('?');
        request.path = request.target.substr(0, question);
        request.query = question == std::string::npos ? std::string() : request.target.substr(question + 1);
        std::string_view rest =
            lineEnd == std::string_view::npos ? std::string_view() : head.substr(lineEnd + 2);
        while (!rest.empty()) {
            const auto end = rest.find("\r\n");
            const std::string_view line = rest.substr(0, end);
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
            const auto colon = line.find(':');
            // A header line without a colon makes the whole request fail.
            if (colon == std::string_view::npos) {
                return false;
            }
            request.headers.emplace_back(std::string(line.substr(0, colon)), trimmed(line.substr(colon + 1)));
        }
        return true;
    }

    Channel& channel_;
    std::size_t limit_;
    std::string buffer_;
    std::size_t position_ = 0;
};

// A streamed reply gets chunked framing instead of a length, a Content-Length the handler set is
// kept as given, and every answer closes the connection. With withBody false, as for HEAD, the
// length of the unsent body is still declared.
std::string render(const LocalHttpServer::Reply& reply, bool withBody) {
    std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reasonPhrase(reply.status) + "\r\n";
    bool hasLength = false;
    for (const auto& [name, value] : reply.headers) {
        hasLength = hasLength || sameName(name, "Content-Length");
        out += name + ": " + value + "\r\n";
    }
    if (reply.stream) {
        out += "Transfer-Encoding: chunked\r\n";
    } else if (!hasLength) {
        out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
    }
    out += "Connection: close\r\n\r\n";
    if (withBody) {
        out += reply.body;
    }
    return out;
}

std::shared_ptr<SSL_CTX> makeServerContext(const LocalHttpServer::Tls& tls) {
    // The server's tls_ owns the context, and each connection's SSL session is made from it.
    // SSL_CTX_free releases it when that owner drops it.
    std::shared_ptr<SSL_CTX> context(SSL_CTX_new(TLS_server_method()), SSL_CTX_free);
    if (!context || SSL_CTX_use_certificate_chain_file(context.get(), tls.certificateFile.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(context.get(), tls.keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
        throw std::runtime_error("LocalHttpServer: cannot load the certificate or its key");
    }
    return context;
}

}  // namespace

std::string LocalHttpServer::Request::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (sameName(key, name)) {
            return value;
        }
    }
    return {};
}

// Only an exact "gzip" Content-Encoding is inflated; other bodies come back raw. A corrupt or
// truncated gzip stream gives an empty string.
std::string LocalHttpServer::Request::decodedBody() const {
    if (header("Content-Encoding") != "gzip") {
        return body;
    }
    z_stream stream{};
    // 16 + the largest window: the gzip wrapper.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) {
        return {};
    }
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
    stream.avail_in = static_cast<uInt>(body.size());
    std::string out;
    int result = Z_OK;
    // inflate returns Z_OK while each 16 KiB chunk fills. The loop ends at Z_STREAM_END or on any
    // error, including Z_BUF_ERROR when the input stops early.
    while (result == Z_OK) {
        char chunk[16384];
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof chunk;
        result = inflate(&stream, Z_NO_FLUSH);
        out.append(chunk, sizeof chunk - stream.avail_out);
    }
    inflateEnd(&stream);
    return result == Z_STREAM_END ? out : std::string();
}

LocalHttpServer::LocalHttpServer() : LocalHttpServer(Limits{}) {}

LocalHttpServer::LocalHttpServer(Limits limits) : LocalHttpServer(limits, std::shared_ptr<ssl_ctx_st>()) {}

LocalHttpServer::LocalHttpServer(Limits limits, const Tls& tls)
    : LocalHttpServer(limits, makeServerContext(tls)) {}

LocalHttpServer::LocalHttpServer(Limits limits, std::shared_ptr<ssl_ctx_st> tls)
    : limits_(limits), tls_(std::move(tls)) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0 || ::pipe2(stopPipe_, O_CLOEXEC) != 0) {
        stop();
        throw std::runtime_error("LocalHttpServer: no socket");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, which getsockname reads back into port_.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listenFd_, 64) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        stop();
        throw std::runtime_error("LocalHttpServer: cannot listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

LocalHttpServer::~LocalHttpServer() {
    stop();
}

std::string LocalHttpServer::url(const std::string& path) const {
    return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
}

void LocalHttpServer::setHandler(const std::string& path, Reply reply) {
    setHandler(path, [reply = std::move(reply)](const Request&) { return reply; });
}

void LocalHttpServer::setHandler(const std::string& path, Handler handler) {
    std::lock_guard lock(mutex_);
    handlers_[path] = std::move(handler);
}

void LocalHttpServer::setDefaultHandler(Handler handler) {
    std::lock_guard lock(mutex_);
    defaultHandler_ = std::move(handler);
}

std::vector<LocalHttpServer::Request> LocalHttpServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::size_t LocalHttpServer::requestCount() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
}

void LocalHttpServer::stop() {
    // exchange lets only the first stop write the wake byte. Later calls, such as the destructor's
    // after an explicit stop, still join and close but find nothing left.
    if (!stopping_.exchange(true) && stopPipe_[1] >= 0) {
        const char wake = 'x';
        [[maybe_unused]] const auto written = ::write(stopPipe_[1], &wake, 1);
    }
    if (acceptThread_.joinable()) {
        acceptThread_.join();
    }
    // Open sockets are shut down under the lock so that blocked reads and writes return. The
    // threads are joined outside the lock because each takes connectionsMutex_ on its way out.
    std::vector<Connection> connections;
    {
        std::lock_guard lock(connectionsMutex_);
        for (const int fd : openFds_) {
            ::shutdown(fd, SHUT_RDWR);
        }
        connections.swap(connections_);
    }
    for (auto& connection : connections) {
        connection.thread.join();
    }
    // Each descriptor is reset to -1, so a second stop closes nothing twice.
    for (int* fd : {&listenFd_, &stopPipe_[0], &stopPipe_[1]}) {
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    }
}

void LocalHttpServer::acceptLoop() {
    using SteadyClock = std::chrono::steady_clock;
    // The lifetime counts from the accept thread's start. Each poll waits at most a minute or the
    // time left, so the deadline and stopping_ are checked at least that often.
    const auto end = SteadyClock::now() + limits_.lifetime;
    int accepted = 0;
    while (!stopping_.load() && accepted < limits_.maxConnections) {
        const auto remaining =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - SteadyClock::now());
        if (remaining.count() <= 0) {
            break;
        }
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        const int ready = ::poll(fds, 2, static_cast<int>(std::min<long long>(remaining.count(), 60'000)));
        if (ready < 0 && errno != EINTR) {
            break;
        }
        if (ready <= 0) {
            continue;
        }
        // Any event on the stop pipe ends the loop, even when a client is also waiting.
        if (fds[1].revents != 0) {
            break;
        }
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        ++accepted;
        // idleTimeout's count is used as whole seconds for both the receive and send timeouts, so
        // a stalled client ends its own connection's reads and writes.
        const timeval idle{static_cast<time_t>(limits_.idleTimeout.count()), 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &idle, sizeof idle);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &idle, sizeof idle);
        // Joins the threads of connections that already finished before adding the new one, so
        // connections_ does not grow with dead threads.
        reapFinishedConnections();
        auto finished = std::make_shared<std::atomic<bool>>(false);
        std::lock_guard lock(connectionsMutex_);
        openFds_.insert(fd);
        // The thread removes its socket from openFds_ before closing it, so stop() never shuts
        // down a descriptor number that has been closed and reused.
        connections_.push_back({std::thread([this, fd, finished] {
                                    serveConnection(fd);
                                    {
                                        std::lock_guard lock(connectionsMutex_);
                                        openFds_.erase(fd);
                                    }
                                    ::close(fd);
                                    finished->store(true);
                                }),
                                finished});
    }
    // Past its limits the server refuses new connections instead of leaving them waiting.
    ::close(listenFd_);
    listenFd_ = -1;
}

void LocalHttpServer::serveConnection(int fd) {
    if (!tls_) {
        Channel channel(fd, nullptr);
        answer(channel);
        return;
    }
    // OpenSSL writes with write(2), which raises SIGPIPE when the client has
    // gone; blocked on this connection's own thread it only makes the write fail.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    const std::unique_ptr<SSL, void (*)(SSL*)> ssl(SSL_new(tls_.get()), SSL_free);
    // A failed handshake just drops the connection. ERR_clear_error empties this thread's OpenSSL
    // error queue so the errors do not carry into later calls.
    if (!ssl || SSL_set_fd(ssl.get(), fd) != 1 || SSL_accept(ssl.get()) != 1) {
        ERR_clear_error();
        return;
    }
    Channel channel(fd, ssl.get());
    answer(channel);
    SSL_shutdown(ssl.get());
    ERR_clear_error();
}

void LocalHttpServer::answer(Channel& channel) {
    Request request;
    RequestReader reader(channel, limits_.maxRequestBytes);
    // A request that cannot be read is answered with 400 and is not recorded.
    if (!reader.read(request)) {
        channel.sendAll(render(Reply{400, {}, "bad request\n"}, true));
        return;
    }
    {
        std::lock_guard lock(mutex_);
        // The request is recorded before the handler runs, so a test sees it even when the reply
        // hangs up or streams forever.
        requests_.push_back(request);
    }
    const Reply reply = replyFor(request);
    if (reply.hangUp) {
        return;
    }
    const bool withBody = request.method != "HEAD";
    // A streamed reply sends its head first, then its chunks. HEAD requests, plain replies and a
    // failed head send all stop here.
    if (!channel.sendAll(render(reply, withBody && !reply.stream)) || !withBody || !reply.stream) {
        return;
    }
    bool open = true;
    reply.stream([&](std::string_view piece) {
        if (piece.empty()) {
            return open;  // an empty chunk would end the answer
        }
        char size[32];
        // Each chunk is its hex size line, the data and a CRLF. For example, 5 bytes go out as
        // "5\r\n", the data, then "\r\n".
        const int length = std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
        std::string chunk(size, static_cast<std::size_t>(length));
        chunk.append(piece);
        chunk += "\r\n";
        // Once a write fails or the server stops, open stays false and later pieces are not sent.
        // The false answer tells the stream to quit.
        open = open && !stopping_.load() && channel.sendAll(chunk);
        return open;
    });
    // The terminating zero chunk is sent only if the connection was still usable when the stream
    // ended.
    if (open) {
        channel.sendAll("0\r\n\r\n");
    }
}

LocalHttpServer::Reply LocalHttpServer::replyFor(const Request& request) const {
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        // Lookup is by exact path, query excluded. The handler is copied out so it runs without
        // holding mutex_.
        const auto found = handlers_.find(request.path);
        handler = found != handlers_.end() ? found->second : defaultHandler_;
    }
    if (!handler) {
        return Reply{404, {{"Content-Type", "text/plain"}}, "not found\n"};
    }
    return handler(request);
}

void LocalHttpServer::reapFinishedConnections() {
    std::lock_guard lock(connectionsMutex_);
    // stable_partition moves finished connections to the end and keeps live ones in order. Their
    // threads have already set finished, so each join returns at once or shortly.
    auto done =
        std::stable_partition(connections_.begin(), connections_.end(),
                              [](const Connection& connection) { return !connection.finished->load(); });
    for (auto it = done; it != connections_.end(); ++it) {
        it->thread.join();
    }
    connections_.erase(done, connections_.end());
}

}  // namespace support
