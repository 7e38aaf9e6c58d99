#pragma once

#include <cstdint>
#include <string>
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

}  // namespace platform::Http
