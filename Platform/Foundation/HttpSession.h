#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Http.h"

namespace platform::Http {

// How a session sends.
struct SessionConfiguration {
    // At most this many connections to one host at once; 0 for no limit.
    long maxConnectionsPerHost = 0;
    // Answers with a larger body fail (UrlError::kDataLengthExceedsMaximum)
    // instead of filling memory.
    std::size_t maxBodyBytes = 1024 * 1024;
    // A PEM file of the authorities to trust instead of the system's store
    // (tests with a private certificate); empty: the system's store.
    std::string trustedCertificatesFile;
    // Header names (compared without case) that never travel to another origin:
    // a redirect to another origin of a request that carries one ends the
    // transfer with the redirect's own answer.
    std::vector<std::string> originBoundHeaders;
    // Where completions run while the worker has other transfers to watch
    // (or earlier completions still wait there), so that a long completion
    // holds up no transfer; null: always on the worker.
    std::shared_ptr<Queue> completionQueue;
};

// The head of an answer.
struct SessionResponse {
    std::string url;  // after redirects
    long status = 0;
    Headers headers;  // as received, names as sent
};

// A transport failure: a code of UrlError and a text for people.
struct SessionError {
    long code = 0;
    std::string description;
};

// One request. A timeout of 0 or less means 60 s.
struct SessionRequest {
    std::string method = "GET";
    std::string url;
    Headers headers;
    std::optional<std::vector<std::uint8_t>> body;
    // Connecting, and every silence of the peer, may last this long.
    double timeoutInterval = 0;
};

// Gets the body (nothing after a failure), the head (nothing after a
// failure) and the failure (nothing when an answer arrived).
using TaskCompletion =
    std::function<void(std::optional<std::vector<std::uint8_t>> body, std::optional<SessionResponse> response,
                       std::optional<SessionError> error)>;

// An asynchronous HTTP session. `dataTask` takes a transfer as far as it goes
// without waiting (connecting, writing the request) on the calling thread;
// the session's one worker thread waits for the rest. Every completion runs
// exactly once, outside any lock of the session (a completion may start or
// cancel tasks, or destroy the session): on the worker thread while it has no
// other transfer to watch, otherwise in order on the configuration's
// completion queue.
// - http and https only; TLS is always verified; no cookies are kept.
// - Redirects are followed (at most 16): 301, 302 and 303 turn a POST into a
//   GET without body, 307 and 308 repeat the request. A redirect from https to
//   http, or to another origin while the request carries an origin-bound
//   header, is not followed: the transfer ends with the 3xx answer itself.
// - When the network has no route to the peer the failure is
//   UrlError::kNotConnectedToInternet.
class Session {
public:
    using TaskId = std::uint64_t;

    explicit Session(SessionConfiguration configuration = {});
    // Cancels what is still running (those completions are not called) and
    // ends every transfer, so none outlives the session. Waits for the worker
    // unless it runs a completion: called from a completion, or while one
    // runs (which may be waiting for the caller), it does not wait for that
    // completion to return. Completions already on the completion queue
    // still run.
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Starts the request; the completion runs later on the worker thread.
    // Returns without waiting for the network.
    TaskId dataTask(SessionRequest request, TaskCompletion completion);
    // Stops the task; its completion runs with UrlError::kCancelled unless it
    // already ran.
    void cancel(TaskId task);
    // Cancels every task (each completes with UrlError::kCancelled).
    void cancelAll();

private:
    class Worker;
    std::shared_ptr<Worker> worker_;
};

}  // namespace platform::Http
