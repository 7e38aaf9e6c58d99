#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace platform::Http {

// The outcome of one transfer.
struct Response {
    // The HTTP status of the final response after redirects; 0 when the
    // transfer failed before a status arrived, and for file:// URLs, which
    // have none.
    long status = 0;
    // The body as received (decompressed when the server compressed it); empty
    // when the transfer failed.
    std::vector<std::uint8_t> body;
    // Why the transfer failed; empty when it completed, whatever its status.
    std::string error;
    // What kind of failure `error` describes (requests made with `send` only):
    // the host name did not resolve, the peer refused the connection, or the
    // connection broke before the whole answer was in (an empty reply, a
    // body cut short, a failed send or receive).
    enum class Failure { none, cancelled, timedOut, cannotFindHost, cannotConnect, connectionLost, other };
    Failure failure = Failure::none;
    // False when the transfer failed or the answer carries no body by HTTP's
    // rules (a HEAD request, a 1xx, 204 or 304 status); true for any other
    // completed answer, also one whose body is empty (requests made with `send` only).
    bool hasBody = false;

    // The transfer completed and the status is a success (2xx), or the URL was
    // a file:// URL that was read.
    bool ok() const;
};

// Fetches `url` synchronously and may be called from any thread.
// - http, https and file URLs are accepted; other schemes fail at once.
// - TLS certificates and host names are verified against the system's trust store.
// - Redirects are followed (at most 10), but only to http or https URLs.
// - Connecting may take 15 s; a transfer that stalls below 1 byte/s for 30 s, or
//   takes more than 5 minutes in all, fails.
// - Bodies larger than kMaxBodyBytes fail instead of filling memory.
Response get(const std::string& url);

inline constexpr std::uint64_t kMaxBodyBytes = 256ULL * 1024 * 1024;

using Headers = std::vector<std::pair<std::string, std::string>>;

// One request to a web service, of any method.
struct Request {
    std::string method = "GET";
    std::string url;
    // Sent in this order, as given; a header given here replaces curl's own of the same name.
    Headers headers;
    // Sent when present; an empty body is sent as "Content-Length: 0", an absent one not at all.
    std::optional<std::vector<std::uint8_t>> body;
    // Connecting, and every silence of the peer while the answer comes in, may last
    // this many seconds before the transfer fails as timed out.
    double idleTimeoutSeconds = 60.0;
    // A PEM file of the certificate authorities to trust instead of the system's
    // store, for peers with a private certificate (tests); empty: the system's store.
    std::string trustedCertificatesFile;
    // Setting it from any thread stops the transfer, which then fails as cancelled.
    std::shared_ptr<std::atomic<bool>> cancel;
};

// Called with the status and each piece of the body as it arrives; answering
// false stops the transfer, which then fails as cancelled.
using BodyHandler = std::function<bool(long status, std::span<const std::uint8_t> piece)>;

// Sends `request` synchronously from any thread and collects the answer.
// - Only http and https URLs are accepted; redirects are not followed, so headers
//   meant for one host (credentials) never travel to another.
// - TLS certificates and host names are always verified.
// - Bodies larger than kMaxBodyBytes fail instead of filling memory.
// - The headers are never part of `error`.
Response send(const Request& request);

// As `send`, but hands the body to `onBody` piece by piece instead of collecting
// it (the returned body is empty and has no size limit), for answers that are
// streams without end.
Response send(const Request& request, const BodyHandler& onBody);

}  // namespace platform::Http
