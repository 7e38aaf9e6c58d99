#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "ZedEzedid/Internals/Util/ZEDETypes.h"
#include "ZedEzedidAnalytics/TransmissionTarget/ZEDEAnalyticsAuthenticationProviderDelegate.h"

namespace zedezedid {

// Gets sign-in tickets from the application for the events of transmission
// targets. A ticket is kept in the shared ticket cache under the hash of the
// ticket key, as "<prefix>:<token>" with the prefix "p" for type 0 and "d"
// otherwise, and is asked for again from ten minutes before it expires.
//
// One request is in flight at a time. Each request has a number, and an
// answer is taken only when it carries the number of the request in flight,
// so a late answer to an earlier request, or a second answer, is ignored
// (with one warning). Make it with std::make_shared: answers hold it weakly.
class ZEDEAnalyticsAuthenticationProvider
    : public std::enable_shared_from_this<ZEDEAnalyticsAuthenticationProvider> {
public:
    ZEDEAnalyticsAuthenticationProvider(std::uint64_t type, std::optional<std::string> ticketKey,
                                        std::weak_ptr<ZEDEAnalyticsAuthenticationProviderDelegate> delegate);

    std::uint64_t type() const { return type_; }
    const std::optional<std::string>& ticketKey() const { return ticketKey_; }
    // SHA-256 of the ticket key's UTF-8 bytes as 64 lowercase hexadecimal
    // digits; nothing without a key.
    const std::optional<std::string>& ticketKeyHash() const { return ticketKeyHash_; }
    // The expiry of the last ticket received.
    std::optional<Date> expiryDate() const;

    // Asks the delegate for a token unless a request is in flight.
    void acquireTokenAsync();
    // Takes the answer of request `requestNumber` when that request is the
    // one in flight.
    void handleTokenUpdate(const std::optional<std::string>& token, const std::optional<Date>& expiryDate,
                           std::uint64_t requestNumber);
    // Asks for a new token when the last one expires within ten minutes of
    // now (whole seconds).
    void checkTokenExpiry();

private:
    const std::uint64_t type_;
    const std::optional<std::string> ticketKey_;
    const std::optional<std::string> ticketKeyHash_;
    const std::weak_ptr<ZEDEAnalyticsAuthenticationProviderDelegate> delegate_;

    mutable std::mutex mutex_;
    std::optional<Date> expiryDate_;
    std::optional<std::uint64_t> requestInFlight_;
    std::uint64_t lastRequestNumber_ = 0;
};

}  // namespace zedezedid
