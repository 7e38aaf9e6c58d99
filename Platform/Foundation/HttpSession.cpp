#include "Platform/Foundation/HttpSession.h"

#include <signal.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include "Platform/Foundation/CurlLibrary.h"
#include "Platform/Foundation/HttpCompletionHandOff.h"
#include "Platform/Foundation/HttpSocketWatch.h"
#include "Platform/Foundation/SigpipeGuard.h"
#include "Platform/Foundation/ThreadStartHook.h"
#include "Platform/Foundation/UrlError.h"

namespace platform::Http {
namespace {

constexpr double kDefaultTimeoutSeconds = 60;
constexpr int kMaxRedirects = 16;
// How often the worker looks at idle transfers while nothing else happens.
constexpr int kPollMilliseconds = 50;
// Finished handles kept for the next transfers, which then skip setting up a
// handle of their own.
constexpr std::size_t kIdleHandles = 8;
// How many times the thread that starts a transfer runs curl on what is ready
// before it leaves the transfer to the worker.
constexpr int kDriveRounds = 8;

double monotonicSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool equalsIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

struct UrlParts {
    std::string scheme;
    std::string host;
    std::string port;
    bool valid = false;
};

// Scheme, host and port of an absolute URL (the port filled in for the scheme).
UrlParts partsOf(const std::string& url) {
    UrlParts parts;
    CURLU* handle = loadedCurl().url();
    if (loadedCurl().urlSet(handle, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        char* scheme = nullptr;
        char* host = nullptr;
        char* port = nullptr;
        if (loadedCurl().urlGet(handle, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            loadedCurl().urlGet(handle, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
            loadedCurl().urlGet(handle, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
            parts = {scheme, host, port, true};
        }
        loadedCurl().free(scheme);
        loadedCurl().free(host);
        loadedCurl().free(port);
    }
    loadedCurl().urlCleanup(handle);
    return parts;
}

// `location` resolved against `base`; empty when it gives no URL.
std::string resolved(const std::string& base, const std::string& location) {
    std::string result;
    CURLU* handle = loadedCurl().url();
    char* text = nullptr;
    if (loadedCurl().urlSet(handle, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
        loadedCurl().urlSet(handle, CURLUPART_URL, location.c_str(), 0) == CURLUE_OK &&
        loadedCurl().urlGet(handle, CURLUPART_URL, &text, 0) == CURLUE_OK) {
        result = text;
    }
    loadedCurl().free(text);
    loadedCurl().urlCleanup(handle);
    return result;
}

SessionError errorFor(CURLcode code, long osErrno, const char* detail) {
    const std::string text = detail && *detail ? detail : loadedCurl().easyStrerror(code);
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return {UrlError::kCannotFindHost, text};
        case CURLE_COULDNT_CONNECT:
            if (osErrno == ENETUNREACH || osErrno == EHOSTUNREACH) {
                return {UrlError::kNotConnectedToInternet, text};
            }
            return {UrlError::kCannotConnectToHost, text};
        case CURLE_OPERATION_TIMEDOUT:
            return {UrlError::kTimedOut, text};
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE:
            return {UrlError::kNetworkConnectionLost, text};
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_SHUTDOWN_FAILED:
            return {UrlError::kSecureConnectionFailed, text};
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
            return {UrlError::kServerCertificateUntrusted, text};
        case CURLE_URL_MALFORMAT:
            return {UrlError::kBadUrl, text};
        case CURLE_UNSUPPORTED_PROTOCOL:
            return {UrlError::kUnsupportedUrl, text};
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_HTTP2:
        case CURLE_BAD_CONTENT_ENCODING:
            return {UrlError::kBadServerResponse, text};
        default:
            return {UrlError::kUnknown, text};
    }
}

// One request on its way, with its attempt's state.
struct Task {
    Session::TaskId id = 0;
    SessionRequest request;
    TaskCompletion completion;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    std::size_t maxBodyBytes = 0;
    std::vector<std::uint8_t> body;
    SessionResponse response;
    bool tooLarge = false;
    double timeout = kDefaultTimeoutSeconds;
    double lastActivity = 0;
    curl_off_t lastUp = 0;
    curl_off_t lastDown = 0;
    int redirects = 0;
    char errorText[CURL_ERROR_SIZE] = {};

    // A task that never reached curl (its library missing) holds nothing of it.
    ~Task() {
        if (easy) {
            loadedCurl().easyCleanup(easy);
        }
        if (headerList) {
            loadedCurl().slistFreeAll(headerList);
        }
    }
};

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* task = static_cast<Task*>(user);
    const size_t bytes = size * count;
    task->lastActivity = monotonicSeconds();
    if (task->body.size() + bytes > task->maxBodyBytes) {
        task->tooLarge = true;
        return 0;  // curl stops with a write error
    }
    task->body.insert(task->body.end(), data, data + bytes);
    return bytes;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* task = static_cast<Task*>(user);
    const size_t bytes = size * count;
    task->lastActivity = monotonicSeconds();
    std::string line(data, bytes);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.pop_back();
    }
    if (line.rfind("HTTP/", 0) == 0) {
        // A new head (after a 100 Continue, say) replaces the previous one.
        task->response.headers.clear();
        return bytes;
    }
    const auto colon = line.find(':');
    if (colon == std::string::npos) {
        return bytes;
    }
    std::string value = line.substr(colon + 1);
    const auto start = value.find_first_not_of(" \t");
    value = start == std::string::npos ? "" : value.substr(start);
    task->response.headers.emplace_back(line.substr(0, colon), value);
    return bytes;
}

int onProgress(void* user, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up) {
    auto* task = static_cast<Task*>(user);
    if (down != task->lastDown || up != task->lastUp) {
        task->lastDown = down;
        task->lastUp = up;
        task->lastActivity = monotonicSeconds();
    }
    return 0;
}

// What a completion is called with.
struct Answer {
    TaskCompletion completion;
    std::optional<std::vector<std::uint8_t>> body;
    std::optional<SessionResponse> response;
    std::optional<SessionError> error;

    void deliver() { completion(std::move(body), std::move(response), std::move(error)); }
};

// A task that ended: with its answer, or with a failure.
struct Finished {
    std::unique_ptr<Task> task;
    std::optional<SessionError> error;

    // The task keeps its buffers for the worker to free after the hand-off.
    Answer answer() {
        if (error) {
            return {std::move(task->completion), std::nullopt, std::nullopt, std::move(error)};
        }
        return {std::move(task->completion), std::move(task->body), std::move(task->response), std::nullopt};
    }
};

}  // namespace

// Every curl call runs under `mutex_`. A new transfer is taken as far as it
// goes without waiting by the thread that asks for it (connected, the request
// written), so the worker thread is woken only by what it has to wait for:
// the answer, a timer, or a completion to run.
//
// The worker thread holds the worker alive, so a session may be destroyed
// while the worker runs a completion (from that completion, or from a thread
// the completion waits for) without either side waiting for the other; the
// transfers end all the same before the destructor returns.
class Session::Worker : public std::enable_shared_from_this<Worker> {
public:
    explicit Worker(SessionConfiguration configuration)
        : configuration_(std::move(configuration)), handOff_(configuration_.completionQueue) {
        if (curlLibrary().table == nullptr) {
            return;  // every task fails at once (see add)
        }
        multi_ = loadedCurl().multiInit();
        if (configuration_.maxConnectionsPerHost > 0) {
            loadedCurl().multiSetopt(multi_, CURLMOPT_MAX_HOST_CONNECTIONS,
                                     configuration_.maxConnectionsPerHost);
        }
        loadedCurl().multiSetopt(multi_, CURLMOPT_SOCKETFUNCTION, onSocket);
        loadedCurl().multiSetopt(multi_, CURLMOPT_SOCKETDATA, this);
        loadedCurl().multiSetopt(multi_, CURLMOPT_TIMERFUNCTION, onTimer);
        loadedCurl().multiSetopt(multi_, CURLMOPT_TIMERDATA, this);
    }

    void start() {
        thread_ = std::thread([self = shared_from_this()] {
            self->run();
            self->shutDown();
        });
    }

    // Ends every transfer and makes the worker leave. Waits for the worker
    // unless it runs a completion (which may be waiting for this very call):
    // then the transfers end here, and the worker leaves once the completion
    // returns, touching curl no more.
    void stop() {
        bool wait = false;
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            wait = !inCompletion_ && std::this_thread::get_id() != thread_.get_id();
        }
        sockets_.wake();
        if (wait) {
            thread_.join();
            return;
        }
        shutDown();
        thread_.detach();
    }

    TaskId add(SessionRequest request, TaskCompletion completion) {
        auto task = std::make_unique<Task>();
        task->id = ++nextId_;
        task->request = std::move(request);
        task->completion = std::move(completion);
        const TaskId id = task->id;
        // Writing the request here must fail on a closed peer, not end the program.
        const SigpipeGuard guard;
        std::lock_guard lock(mutex_);
        if (multi_ == nullptr) {
            finished_.push_back({std::move(task),
                                 SessionError{UrlError::kUnknown,
                                              "HTTP transfers are not available: " + curlLibrary().failure}});
            sockets_.wake();
            return id;
        }
        start(std::move(task));
        drive();
        return id;
    }

    void cancel(std::optional<TaskId> task) {
        std::lock_guard lock(mutex_);
        std::vector<TaskId> cancelled;
        if (task) {
            cancelled.push_back(*task);
        } else {
            for (const auto& [id, running] : running_) {
                cancelled.push_back(id);
            }
        }
        for (const TaskId id : cancelled) {
            finishWithError(id, {UrlError::kCancelled, "cancelled"});
        }
        if (!finished_.empty()) {
            sockets_.wake();
        }
    }

private:
    // Closing a socket (a TCP goodbye on the spot) waits until the answer
    // has been handed on; until then the number stays taken, so no new socket
    // can get it while the socket set still refers to the old one.
    static int onClose(void* user, curl_socket_t fd) {
        static_cast<Worker*>(user)->toClose_.push_back(fd);
        return 0;
    }

    // Once stopping: by the worker as it leaves, or by the thread that stops
    // it while it runs a completion; whichever comes second finds nothing
    // left. The dropped completions are destroyed outside the lock, with
    // whatever they hold.
    void shutDown() {
        std::map<TaskId, std::unique_ptr<Task>> running;
        std::vector<Finished> finished;
        std::lock_guard lock(mutex_);
        if (!multi_) {
            return;
        }
        for (auto& [id, task] : running_) {
            loadedCurl().multiRemoveHandle(multi_, task->easy);
        }
        running.swap(running_);
        finished.swap(finished_);
        for (CURL* easy : idle_) {
            loadedCurl().easyCleanup(easy);
        }
        idle_.clear();
        loadedCurl().multiCleanup(multi_);
        multi_ = nullptr;
        closeSockets();
    }

    void closeSockets() {
        for (const int fd : toClose_) {
            close(fd);
        }
        toClose_.clear();
    }

    static int onSocket(CURL*, curl_socket_t fd, int what, void* user, void*) {
        static_cast<Worker*>(user)->sockets_.want(fd, what);
        return 0;
    }

    static int onTimer(CURLM*, long milliseconds, void* user) {
        auto* worker = static_cast<Worker*>(user);
        if (milliseconds < 0) {
            worker->timerDue_.reset();
        } else {
            worker->timerDue_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        }
        return 0;
    }

    void run() {
        runThreadStartHook();
        // Writing to a socket whose peer left must fail, not end the program.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        SocketWatch::Ready ready;
        std::vector<Finished> done;
        for (;;) {
            {
                std::lock_guard lock(mutex_);
                if (stopping_) {
                    return;
                }
                for (const auto& [fd, bits] : ready) {
                    act(fd, bits);
                }
                if (takeDueTimer()) {
                    act(CURL_SOCKET_TIMEOUT, 0);
                }
                done.swap(finished_);
            }
            // Handed on before the bookkeeping below, which nobody waits for.
            if (!deliver(done)) {
                return;
            }
            int waitMilliseconds = 0;
            {
                std::lock_guard lock(mutex_);
                if (stopping_) {
                    return;
                }
                keepHandles(done);
                expireIdle();
                sockets_.apply();
                closeSockets();
                waitMilliseconds = finished_.empty() ? millisecondsToWait() : 0;
                workerWakesAt_ =
                    std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMilliseconds);
            }
            done.clear();
            ready = sockets_.wait(waitMilliseconds);
        }
    }

    // Runs or hands on the completions of `done`; false once the session is
    // being destroyed, whose remaining completions are dropped.
    bool deliver(std::vector<Finished>& done) {
        for (auto& finished : done) {
            bool here = false;
            {
                std::lock_guard lock(mutex_);
                if (stopping_) {
                    return false;
                }
                here = handOff_.runsOnWorker(running_.size());
                inCompletion_ = here;
            }
            auto answer = finished.answer();
            if (!here) {
                handOff_.handOff([answer = std::move(answer)]() mutable { answer.deliver(); });
                continue;
            }
            // Outside the lock: a completion may start or cancel tasks, and
            // wakes this thread itself when it needs it sooner than planned.
            answer.deliver();
            std::lock_guard lock(mutex_);
            inCompletion_ = false;
        }
        return true;
    }

    // Runs curl on what is ready now, for as long as something is (a few rounds
    // at most, so a large body does not hold the caller), then leaves the rest
    // to the worker, waking it only when it must act sooner than planned.
    void drive() {
        for (int round = 0; round < kDriveRounds; ++round) {
            const bool due = takeDueTimer();
            if (due) {
                act(CURL_SOCKET_TIMEOUT, 0);
            }
            const auto ready = sockets_.readyNow();
            for (const auto& [fd, bits] : ready) {
                act(fd, bits);
            }
            if (!due && ready.empty()) {
                break;
            }
        }
        sockets_.apply();
        if (!finished_.empty() || (timerDue_ && *timerDue_ < workerWakesAt_)) {
            sockets_.wake();
        }
    }

    void act(curl_socket_t fd, int bits) {
        int running = 0;
        loadedCurl().multiSocketAction(multi_, fd, bits, &running);
        int queued = 0;
        while (CURLMsg* message = loadedCurl().multiInfoRead(multi_, &queued)) {
            if (message->msg == CURLMSG_DONE) {
                Task* task = nullptr;
                loadedCurl().easyGetinfo(message->easy_handle, CURLINFO_PRIVATE, &task);
                transferDone(task->id, message->data.result);
            }
        }
    }

    bool takeDueTimer() {
        if (!timerDue_ || std::chrono::steady_clock::now() < *timerDue_) {
            return false;
        }
        timerDue_.reset();
        return true;
    }

    // Until curl's timer, and never longer than the look at idle transfers.
    int millisecondsToWait() const {
        long wait = kPollMilliseconds;
        if (timerDue_) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(*timerDue_ - std::chrono::steady_clock::now());
            wait = std::clamp<long>(static_cast<long>(left.count()), 0, wait);
        }
        return static_cast<int>(wait);
    }

    void start(std::unique_ptr<Task> task) {
        task->maxBodyBytes = configuration_.maxBodyBytes;
        task->timeout =
            task->request.timeoutInterval > 0 ? task->request.timeoutInterval : kDefaultTimeoutSeconds;
        if (idle_.empty()) {
            task->easy = loadedCurl().easyInit();
        } else {
            task->easy = idle_.back();
            idle_.pop_back();
        }
        configure(*task);
        Task* raw = task.get();
        running_[task->id] = std::move(task);
        loadedCurl().multiAddHandle(multi_, raw->easy);
    }

    void configure(Task& task) {
        CURL* easy = task.easy;
        const SessionRequest& request = task.request;
        loadedCurl().easySetopt(easy, CURLOPT_URL, request.url.c_str());
        loadedCurl().easySetopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        loadedCurl().easySetopt(easy, CURLOPT_NOSIGNAL, 1L);
        loadedCurl().easySetopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        loadedCurl().easySetopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        loadedCurl().easySetopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!configuration_.trustedCertificatesFile.empty()) {
            loadedCurl().easySetopt(easy, CURLOPT_CAINFO, configuration_.trustedCertificatesFile.c_str());
        }
        loadedCurl().easySetopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(task.timeout * 1000));
        loadedCurl().easySetopt(easy, CURLOPT_PRIVATE, &task);
        loadedCurl().easySetopt(easy, CURLOPT_ERRORBUFFER, task.errorText);
        loadedCurl().easySetopt(easy, CURLOPT_WRITEFUNCTION, onBody);
        loadedCurl().easySetopt(easy, CURLOPT_WRITEDATA, &task);
        loadedCurl().easySetopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
        loadedCurl().easySetopt(easy, CURLOPT_HEADERDATA, &task);
        loadedCurl().easySetopt(easy, CURLOPT_NOPROGRESS, 0L);
        loadedCurl().easySetopt(easy, CURLOPT_XFERINFOFUNCTION, onProgress);
        loadedCurl().easySetopt(easy, CURLOPT_XFERINFODATA, &task);
        loadedCurl().easySetopt(easy, CURLOPT_CLOSESOCKETFUNCTION, onClose);
        loadedCurl().easySetopt(easy, CURLOPT_CLOSESOCKETDATA, this);

        loadedCurl().slistFreeAll(task.headerList);
        task.headerList = nullptr;
        bool hasContentType = false;
        for (const auto& [name, value] : request.headers) {
            hasContentType = hasContentType || equalsIgnoringCase(name, "Content-Type");
            const std::string line = value.empty() ? name + ";" : name + ": " + value;
            task.headerList = loadedCurl().slistAppend(task.headerList, line.c_str());
        }
        // curl's own defaults would add what the caller did not send.
        task.headerList = loadedCurl().slistAppend(task.headerList, "Expect:");
        if (!hasContentType) {
            task.headerList = loadedCurl().slistAppend(task.headerList, "Content-Type:");
        }
        loadedCurl().easySetopt(easy, CURLOPT_HTTPHEADER, task.headerList);

        if (request.method == "GET" && !request.body) {
            loadedCurl().easySetopt(easy, CURLOPT_HTTPGET, 1L);
        } else {
            const auto& body = request.body;
            loadedCurl().easySetopt(easy, CURLOPT_POST, 1L);
            loadedCurl().easySetopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                                    static_cast<curl_off_t>(body ? body->size() : 0));
            // Never null: curl would read the body from standard input instead.
            static const char kEmpty[] = "";
            loadedCurl().easySetopt(easy, CURLOPT_POSTFIELDS,
                                    body && !body->empty() ? static_cast<const void*>(body->data()) : kEmpty);
            if (request.method != "POST") {
                loadedCurl().easySetopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
            } else {
                loadedCurl().easySetopt(easy, CURLOPT_CUSTOMREQUEST, nullptr);
            }
        }
        task.body.clear();
        task.response = {};
        task.tooLarge = false;
        task.lastUp = task.lastDown = 0;
        task.errorText[0] = '\0';
        task.lastActivity = monotonicSeconds();
    }

    void transferDone(TaskId id, CURLcode code) {
        Task& task = *running_.at(id);
        if (code != CURLE_OK) {
            long osErrno = 0;
            loadedCurl().easyGetinfo(task.easy, CURLINFO_OS_ERRNO, &osErrno);
            SessionError error = task.tooLarge ? SessionError{UrlError::kDataLengthExceedsMaximum,
                                                              "The answer is larger than allowed."}
                                               : errorFor(code, osErrno, task.errorText);
            finishWithError(id, std::move(error));
            return;
        }
        loadedCurl().easyGetinfo(task.easy, CURLINFO_RESPONSE_CODE, &task.response.status);
        task.response.url = task.request.url;
        if (followRedirect(task)) {
            return;
        }
        finished_.push_back({take(id), std::nullopt});
    }

    // Starts the next leg of a redirect; false when the answer is final.
    bool followRedirect(Task& task) {
        const long status = task.response.status;
        if (status != 301 && status != 302 && status != 303 && status != 307 && status != 308) {
            return false;
        }
        std::optional<std::string> location;
        for (const auto& [name, value] : task.response.headers) {
            if (equalsIgnoringCase(name, "Location")) {
                location = value;
                break;
            }
        }
        if (!location) {
            return false;
        }
        const std::string next = resolved(task.request.url, *location);
        const UrlParts from = partsOf(task.request.url);
        const UrlParts to = partsOf(next);
        if (next.empty() || !to.valid || (to.scheme != "http" && to.scheme != "https")) {
            return false;
        }
        if (from.scheme == "https" && to.scheme != "https") {
            return false;
        }
        const bool sameOrigin = from.scheme == to.scheme && from.host == to.host && from.port == to.port;
        if (!sameOrigin && carriesOriginBoundHeader(task.request)) {
            return false;
        }
        if (++task.redirects > kMaxRedirects) {
            finishWithError(task.id, {UrlError::kHttpTooManyRedirects, "Too many redirects."});
            return true;
        }
        loadedCurl().multiRemoveHandle(multi_, task.easy);
        task.request.url = next;
        if (status == 303 || ((status == 301 || status == 302) && task.request.method == "POST")) {
            task.request.method = "GET";
            task.request.body.reset();
            std::erase_if(task.request.headers, [](const auto& header) {
                return equalsIgnoringCase(header.first, "Content-Type") ||
                       equalsIgnoringCase(header.first, "Content-Encoding");
            });
        }
        loadedCurl().easyReset(task.easy);
        configure(task);
        loadedCurl().multiAddHandle(multi_, task.easy);
        return true;
    }

    bool carriesOriginBoundHeader(const SessionRequest& request) const {
        return std::any_of(request.headers.begin(), request.headers.end(), [this](const auto& header) {
            return std::any_of(
                configuration_.originBoundHeaders.begin(), configuration_.originBoundHeaders.end(),
                [&](const std::string& name) { return equalsIgnoringCase(name, header.first); });
        });
    }

    void expireIdle() {
        const double now = monotonicSeconds();
        std::vector<TaskId> expired;
        for (const auto& [id, task] : running_) {
            if (now - task->lastActivity > task->timeout) {
                expired.push_back(id);
            }
        }
        for (const TaskId id : expired) {
            finishWithError(id, {UrlError::kTimedOut, "The request timed out."});
        }
    }

    std::unique_ptr<Task> take(TaskId id) {
        const auto found = running_.find(id);
        auto task = std::move(found->second);
        running_.erase(found);
        loadedCurl().multiRemoveHandle(multi_, task->easy);
        return task;
    }

    // Keeps the handles of ended tasks for the next transfers. Done once
    // their answers are handed on, which need not wait for it; reset before
    // the tasks go, as a handle still points at its task's buffers.
    void keepHandles(std::vector<Finished>& done) {
        for (auto& finished : done) {
            if (idle_.size() < kIdleHandles && finished.task->easy != nullptr) {
                loadedCurl().easyReset(finished.task->easy);
                idle_.push_back(std::exchange(finished.task->easy, nullptr));
            }
        }
    }

    void finishWithError(TaskId id, SessionError error) {
        if (!running_.contains(id)) {
            return;  // already completed
        }
        finished_.push_back({take(id), std::move(error)});
    }

    const SessionConfiguration configuration_;
    CompletionHandOff handOff_;
    std::thread thread_;
    std::atomic<TaskId> nextId_{0};

    std::mutex mutex_;
    CURLM* multi_ = nullptr;
    SocketWatch sockets_;
    std::optional<std::chrono::steady_clock::time_point> timerDue_;
    // When the worker looks again by itself; an earlier timer must wake it.
    std::chrono::steady_clock::time_point workerWakesAt_ = std::chrono::steady_clock::time_point::min();
    std::map<TaskId, std::unique_ptr<Task>> running_;
    std::vector<CURL*> idle_;
    // Sockets curl is done with, closed by the worker after the answers it
    // was busy with have been handed on.
    std::vector<int> toClose_;
    // Ended tasks whose completions the worker runs next.
    std::vector<Finished> finished_;
    bool stopping_ = false;
    // The worker runs a completion: destroying the session must not wait for it.
    bool inCompletion_ = false;
};

Session::Session(SessionConfiguration configuration)
    : worker_(std::make_shared<Worker>(std::move(configuration))) {
    worker_->start();
}

Session::~Session() {
    worker_->stop();
}

Session::TaskId Session::dataTask(SessionRequest request, TaskCompletion completion) {
    return worker_->add(std::move(request), std::move(completion));
}

void Session::cancel(TaskId task) {
    worker_->cancel(task);
}

void Session::cancelAll() {
    worker_->cancel(std::nullopt);
}

}  // namespace platform::Http
