/*
 * Runs one token request at a time and turns each answer into a cached ticket and a stored expiry.
 * acquireTokenAsync numbers a request and asks the delegate; the delegate's completion comes back
 * through handleTokenUpdate, which accepts only the numbered request still in flight.
 * checkTokenExpiry starts a new request once the stored expiry falls within the refresh window.
 * mutex_ guards the expiry and request numbers and is never held across a delegate call.
 */
#include "ZedEzedidAnalytics/TransmissionTarget/ZEDEAnalyticsAuthenticationProvider.h"

#include <chrono>

#include "ZedEzedid/Internals/HttpClient/ZEDETicketCache.h"
#include "ZedEzedid/Internals/Util/ZEDELogger.h"
#include "ZedEzedid/Internals/Util/ZEDEUtility.h"
#include "ZedEzedidAnalytics/Internals/Util/ZEDEAnalyticsLogTag.h"

namespace zedezedid {
namespace {

// A ticket is renewed from this long before it expires.
constexpr std::int64_t kRefreshSecondsBeforeExpiry = 600;

// Floors to whole seconds, so 1.9 s past a second counts as that second; checkTokenExpiry compares
// these values.
std::int64_t wholeSecondsSince1970(Date date) {
    return std::chrono::floor<std::chrono::seconds>(date.time_since_epoch()).count();
}

void logError(const char* message) {
    ZEDELogError(kZEDEAnalyticsLogTag, [message] { return std::string(message); });
}

}  // namespace

// The hash is computed once here; without a ticket key both stay empty and no ticket is ever
// cached.
ZEDEAnalyticsAuthenticationProvider::ZEDEAnalyticsAuthenticationProvider(
    std::uint64_t type, std::optional<std::string> ticketKey,
    std::weak_ptr<ZEDEAnalyticsAuthenticationProviderDelegate> delegate)
    : type_(type),
      ticketKey_(std::move(ticketKey)),
      ticketKeyHash_(ticketKey_ ? std::optional<std::string>(ZEDEUtility::sha256(*ticketKey_))
                                : std::nullopt),
      delegate_(std::move(delegate)) {}

std::optional<Date> ZEDEAnalyticsAuthenticationProvider::expiryDate() const {
    std::lock_guard lock(mutex_);
    return expiryDate_;
}

void ZEDEAnalyticsAuthenticationProvider::acquireTokenAsync() {
    // The delegate is held weakly; once the application releases it, no request starts and no
    // number is used.
    const auto delegate = delegate_.lock();
    if (!delegate) {
        logError("No completionhandler to acquire token has been set.");
        return;
    }
    std::uint64_t requestNumber = 0;
    {
        std::lock_guard lock(mutex_);
        // Only handleTokenUpdate clears the in-flight number, so calls made before the answer
        // arrives start nothing.
        if (requestInFlight_) {
            return;
        }
        // Numbers start at 1; the third request gets 3.
        requestNumber = ++lastRequestNumber_;
        requestInFlight_ = requestNumber;
    }
    // The delegate is called outside the lock: it may answer on this thread.
    std::weak_ptr<ZEDEAnalyticsAuthenticationProvider> weakSelf = weak_from_this();
    delegate->authenticationProviderAcquireToken(
        *this, [weakSelf, requestNumber](const std::optional<std::string>& token,
                                         const std::optional<Date>& expiry) {
            // The completion holds the provider weakly, so an answer arriving after the provider
            // is gone is dropped.
            if (const auto provider = weakSelf.lock()) {
                provider->handleTokenUpdate(token, expiry, requestNumber);
            }
        });
}

void ZEDEAnalyticsAuthenticationProvider::handleTokenUpdate(const std::optional<std::string>& token,
                                                            const std::optional<Date>& expiryDate,
                                                            std::uint64_t requestNumber) {
    std::lock_guard lock(mutex_);
    // Example: request 2 in flight; a late answer tagged 1, or a second answer for 2 after it was
    // cleared, is warned about and dropped.
    if (requestInFlight_ != requestNumber) {
        ZEDELogWarning(kZEDEAnalyticsLogTag, [requestNumber] {
            return "Ignored the answer to token request " + std::to_string(requestNumber) +
                   ": it is not the request in flight.";
        });
        return;
    }
    // Cleared before the token and date are checked, so an incomplete answer still ends the
    // request and a later check can ask again.
    requestInFlight_.reset();
    ZEDELogDebug(kZEDEAnalyticsLogTag,
                 [] { return std::string("Got result back from ZSAcquireTokenCompletionBlock."); });
    if (!token) {
        logError("Token must not be null");
        return;
    }
    if (!expiryDate) {
        logError("Date must not be null");
        return;
    }
    if (ticketKeyHash_) {
        ZEDETicketCache::sharedInstance().setTicket((type_ == 0 ? "p:" : "d:") + *token, *ticketKeyHash_);
    }
    // The expiry is stored only after a complete answer, and is stored even when there is no
    // ticket key.
    expiryDate_ = expiryDate;
}

void ZEDEAnalyticsAuthenticationProvider::checkTokenExpiry() {
    bool refresh = false;
    {
        std::lock_guard lock(mutex_);
        // Example: expiry at 10000 s and now 9400 s gives 9400 + 600 >= 10000, so a refresh
        // starts; with no expiry yet, none does.
        refresh = expiryDate_ && wholeSecondsSince1970(ZEDEUtility::now()) + kRefreshSecondsBeforeExpiry >=
                                     wholeSecondsSince1970(*expiryDate_);
    }
    // Called after the lock is released because acquireTokenAsync takes mutex_, a non-recursive
    // std::mutex, itself.
    if (refresh) {
        acquireTokenAsync();
    }
}

}  // namespace zedezedid
