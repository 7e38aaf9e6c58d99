/*
 * Sends uploads through one platform HTTP session and keeps every unfinished call in
 * pendingCalls_, whether waiting, in flight or due to retry. sendAsync wraps the request in a
 * ZEDEHttpCall. sendCallAsync records it and starts a transfer unless the client is paused. The
 * session answers on the serial queue answers_ into requestCompleted, which retries, pauses,
 * completes or disables. Reachability notifications and a self-resume timer pause and resume the
 * client, and resuming resends every pending call not in flight. Completions and timers hold the
 * client weakly, so they act only while a shared_ptr still owns it.
 */
#include "ZedEzedid/Internals/HttpClient/ZEDEHttpClient.h"

#include <algorithm>

#include "Platform/Foundation/UrlError.h"
#include "ZedEzedid/Internals/HttpClient/ZEDEHttpClientDelegate.h"
#include "ZedEzedid/Internals/HttpClient/ZEDEHttpUtil.h"
#include "ZedEzedid/Internals/Util/ZEDELogger.h"

namespace zedezedid {
namespace {

constexpr std::uint32_t kMaxRetryAfterMilliseconds = 1200000;

ZEDEHttpResponse responseFrom(platform::Http::SessionResponse response) {
    return ZEDEHttpResponse{std::move(response.url), response.status, std::move(response.headers)};
}

ZEDEError errorFrom(const platform::Http::SessionError& error) {
    return ZEDEError{platform::UrlError::kDomain, error.code, error.description};
}

}  // namespace

const std::vector<std::string> ZEDEHttpClient::kOriginBoundHeaders{"App-Secret", "apikey", "Tickets"};

ZEDEHttpClient::ZEDEHttpClient() : ZEDEHttpClient(std::nullopt) {}

ZEDEHttpClient::ZEDEHttpClient(std::optional<long> maxHttpConnectionsPerHost)
    : ZEDEHttpClient(maxHttpConnectionsPerHost, ZEDE_Reachability::reachabilityForInternetConnection()) {}

ZEDEHttpClient::ZEDEHttpClient(std::optional<long> maxHttpConnectionsPerHost,
                               std::shared_ptr<ZEDE_Reachability> reachability,
                               platform::Http::SessionConfiguration configuration)
    : sessionConfiguration_(std::move(configuration)),
      reachability_(std::move(reachability)),
      answers_(platform::Dispatch::makeSerialQueue("org.scrivloom.ZedEzedid.HttpClient")) {
    sessionConfiguration_.maxConnectionsPerHost = maxHttpConnectionsPerHost.value_or(0);
    sessionConfiguration_.originBoundHeaders = kOriginBoundHeaders;
    sessionConfiguration_.completionQueue = answers_;
    session_ = std::make_unique<platform::Http::Session>(sessionConfiguration_);
    // The observer captures a raw this. The destructor removes it first, before anything else is
    // torn down.
    observer_ = platform::NotificationCenter::defaultCenter().addObserver(
        kZEDENetworkReachabilityChangedNotification, nullptr,
        [this](const platform::NotificationCenter::Notification&) { networkStateChanged(); });
    if (reachability_) {
        reachability_->startNotifier();
    }
}

ZEDEHttpClient::~ZEDEHttpClient() {
    platform::NotificationCenter::defaultCenter().removeObserver(observer_);
    if (reachability_) {
        reachability_->stopNotifier();
    }
    std::lock_guard lock(mutex_);
    if (selfResumeTimer_) {
        selfResumeTimer_->cancel();
    }
    // Cancels each pending call's retry timer, so no timer fires for a call after the client is
    // gone.
    for (const auto& call : pendingCalls_) {
        call->resetRetry();
    }
    session_.reset();
}

void ZEDEHttpClient::setDelegate(ZEDEHttpClientDelegate* delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = delegate;
}

ZEDEHttpClientDelegate* ZEDEHttpClient::delegate() const {
    std::lock_guard lock(mutex_);
    return delegate_;
}

void ZEDEHttpClient::setTimeoutInterval(double seconds) {
    std::lock_guard lock(mutex_);
    timeoutInterval_ = seconds;
}

bool ZEDEHttpClient::isPaused() const {
    std::lock_guard lock(mutex_);
    return paused_;
}

bool ZEDEHttpClient::isEnabled() const {
    std::lock_guard lock(mutex_);
    return enabled_;
}

std::size_t ZEDEHttpClient::pendingCallCount() const {
    std::lock_guard lock(mutex_);
    return pendingCalls_.size();
}

void ZEDEHttpClient::sendAsync(const std::string& url, const std::string& method,
                               const ZEDEStringDictionary& headers, const std::optional<Data>& data,
                               ZEDEHttpRequestCompletionHandler completionHandler) {
    sendAsync(url, method, headers, data, kZEDEDefaultRetryIntervals, true, std::move(completionHandler));
}

void ZEDEHttpClient::sendAsync(const std::string& url, const std::string& method,
                               const ZEDEStringDictionary& headers, const std::optional<Data>& data,
                               const std::vector<double>& retryIntervals, bool compressionEnabled,
                               ZEDEHttpRequestCompletionHandler completionHandler) {
    std::lock_guard lock(mutex_);
    if (!enabled_) {
        // While disabled, no call is created. The handler, if any, gets the disabled error at once
        // and nothing is queued.
        if (completionHandler) {
            completionHandler(std::nullopt, std::nullopt,
                              ZEDEError::telemetry(kZEDEDisabledErrorCode, kZEDEDisabledErrorDesc));
        }
        return;
    }
    sendCallAsync(std::make_shared<ZEDEHttpCall>(url, method, headers, data, retryIntervals,
                                                 compressionEnabled, std::move(completionHandler)));
}

void ZEDEHttpClient::sendCallAsync(const std::shared_ptr<ZEDEHttpCall>& call) {
    std::lock_guard lock(mutex_);
    // The call is recorded before the checks, so a paused client still keeps it and resumeLocked
    // sends it later. Inserting a call that is already recorded adds nothing.
    pendingCalls_.insert(call);
    if (paused_ || call->inProgress || !session_) {
        return;
    }
    if (delegate_) {
        delegate_->willSendHTTPRequestToURL(call->url, call->headers);
    }
    platform::Http::SessionRequest request;
    request.method = call->method;
    request.url = call->url;
    request.headers.assign(call->headers.begin(), call->headers.end());
    request.body = call->data;
    request.timeoutInterval = timeoutInterval_;
    // Marked in flight before the transfer starts, so resumeLocked and a second sendCallAsync
    // leave it alone until requestCompleted clears the mark.
    call->inProgress = true;
    const std::weak_ptr<ZEDEHttpClient> weak = weak_from_this();
    session_->dataTask(std::move(request), [weak, call](auto body, auto response, auto error) {
        if (const auto self = weak.lock()) {
            self->requestCompleted(
                call, std::move(body),
                response ? std::optional(responseFrom(std::move(*response))) : std::nullopt,
                error ? std::optional(errorFrom(*error)) : std::nullopt);
        }
    });
}

void ZEDEHttpClient::requestCompleted(const std::shared_ptr<ZEDEHttpCall>& call, std::optional<Data> data,
                                      std::optional<ZEDEHttpResponse> response,
                                      std::optional<ZEDEError> error) {
    std::unique_lock lock(mutex_);
    call->inProgress = false;
    // A call no longer in the set has already been handed to its handler (setEnabled(false, true)
    // cancels and reports those), so this answer is dropped.
    if (!pendingCalls_.contains(call)) {
        ZEDELogDebug(kZEDELogTag,
                     [] { return std::string("HTTP call was canceled; do not process further."); });
        return;
    }
    const std::weak_ptr<ZEDEHttpClient> weak = weak_from_this();
    const std::weak_ptr<ZEDEHttpCall> weakCall = call;
    // Retries hold the client and the call weakly, so a pending timer keeps neither alive and does
    // nothing once either is gone.
    const auto sendAgain = [weak, weakCall] {
        const auto self = weak.lock();
        const auto again = weakCall.lock();
        if (self && again) {
            self->sendCallAsync(again);
        }
    };
    // Erases the call and releases the lock before running the handler, so the handler may call
    // back into the client. Every branch returns right after calling it.
    const auto complete = [&](std::optional<ZEDEHttpResponse> answer, std::optional<ZEDEError> failure) {
        pendingCalls_.erase(call);
        lock.unlock();
        if (call->completionHandler) {
            call->completionHandler(data, answer, failure);
        }
    };
    if (error) {
        const bool networkDown =
            reachability_ && reachability_->currentReachabilityStatus() == ZEDENetworkStatus::NotReachable;
        // Example: any URL-domain error while reachability says NotReachable becomes
        // kNotConnectedToInternet, so the no-internet branch below handles it.
        if (networkDown && error->domain == platform::UrlError::kDomain) {
            // Whatever failed, with no route out the reason is the network.
            error->code = platform::UrlError::kNotConnectedToInternet;
        }
        const bool noInternet = ZEDEHttpUtil::isNoInternetConnectionError(error);
        if (noInternet || ZEDEHttpUtil::isSSLConnectionError(error)) {
            const std::string reason =
                noInternet ? "Internet connection is down." : "Could not establish secure connection.";
            // With the network down the call is not completed. Its retry count restarts and it
            // stays pending, so the resume that ends the pause sends it again from its first
            // interval.
            if (networkDown) {
                call->resetRetry();
                ZEDELogInfo(kZEDELogTag, [&] { return "HTTP call failed with error: " + reason; });
                // Held until the network returns, which resumes the client.
                pauseLocked();
                return;
            }
            // While the network is up, a connection failure is retried with status 0 and a
            // randomised delay. Once the intervals are used up, it falls through and completes
            // with the error.
            if (!call->hasReachedMaxRetries()) {
                ZEDELogInfo(kZEDELogTag, [&] { return "HTTP call failed with error: " + reason; });
                call->startRetryTimerWithStatusCode(0, std::nullopt, sendAgain);
                return;
            }
        }
        ZEDELogError(kZEDELogTag, [&] {
            return "HTTP request error with code: " + std::to_string(error->code) +
                   ", domain: " + error->domain + ", description: " + error->localizedDescription;
        });
        complete(std::nullopt, error);
        return;
    }
    const long status = response ? response->statusCode : 0;
    if (ZEDEHttpUtil::isRecoverableError(status)) {
        // Exhausted retries pause the whole client, not just this call, and resume it after the
        // largest interval, in seconds. Example: intervals {10, 60, 300} resume after 300 s. An
        // empty list is exhausted at the first failure and resumes after 0 s.
        if (call->hasReachedMaxRetries()) {
            pauseLocked();
            const auto largest = std::max_element(call->retryIntervals.begin(), call->retryIntervals.end());
            scheduleSelfResume(largest == call->retryIntervals.end() ? 0 : *largest);
            complete(std::move(response), std::nullopt);
            return;
        }
        // A valid retry-after header in milliseconds overrides the randomised delay. Otherwise
        // retryAfterFromHeader answers nothing and the interval for the current count is used.
        const auto retryAfter = retryAfterFromHeader(response->valueForHeader("x-ms-retry-after-ms"));
        call->startRetryTimerWithStatusCode(status, retryAfter, sendAgain);
        return;
    }
    if (ZEDEHttpUtil::isSuccessStatusCode(status)) {
        complete(std::move(response), std::nullopt);
        return;
    }
    // Any other status ends this call with the response and no error, then disables the client and
    // deletes its data. The call is erased first, so the cancellation that follows reports only
    // the other pending calls.
    pendingCalls_.erase(call);
    if (call->completionHandler) {
        call->completionHandler(data, response, std::nullopt);
    }
    setEnabled(false, true);
}

void ZEDEHttpClient::pause() {
    std::lock_guard lock(mutex_);
    pauseLocked();
}

void ZEDEHttpClient::resume() {
    std::lock_guard lock(mutex_);
    resumeLocked();
}

void ZEDEHttpClient::pauseLocked() {
    if (paused_) {
        return;
    }
    ZEDELogInfo(kZEDELogTag, [] { return std::string("Pause HTTP client."); });
    paused_ = true;
    // Pausing cancels every pending retry and resets its count, so after a resume each call starts
    // its intervals from the first.
    for (const auto& call : pendingCalls_) {
        call->resetRetry();
    }
}

void ZEDEHttpClient::resumeLocked() {
    // A disabled client stays paused, so resuming needs enabling first. setEnabled(true) does
    // both.
    if (!paused_ || !enabled_) {
        return;
    }
    ZEDELogInfo(kZEDELogTag, [] { return std::string("Resume HTTP client."); });
    paused_ = false;
    if (selfResumeTimer_) {
        selfResumeTimer_->cancel();
        selfResumeTimer_.reset();
    }
    // Iterates a copy because sendCallAsync inserts into pendingCalls_ while the loop runs.
    const std::vector<std::shared_ptr<ZEDEHttpCall>> waiting(pendingCalls_.begin(), pendingCalls_.end());
    for (const auto& call : waiting) {
        if (!call->inProgress) {
            sendCallAsync(call);
        }
    }
}

void ZEDEHttpClient::scheduleSelfResume(double seconds) {
    if (selfResumeTimer_) {
        selfResumeTimer_->cancel();
    }
    const std::weak_ptr<ZEDEHttpClient> weak = weak_from_this();
    selfResumeTimer_ =
        platform::Dispatch::scheduleTimer(platform::Dispatch::global(), seconds, false, [weak] {
            if (const auto self = weak.lock()) {
                self->resume();
            }
        });
}

void ZEDEHttpClient::setEnabled(bool isEnabled, bool deleteData) {
    std::lock_guard lock(mutex_);
    // Setting the state it already has does nothing, so a repeated disable neither cancels twice
    // nor runs handlers twice.
    if (enabled_ == isEnabled) {
        return;
    }
    enabled_ = isEnabled;
    if (isEnabled) {
        // The session is rebuilt when a deleting disable dropped it.
        if (!session_) {
            session_ = std::make_unique<platform::Http::Session>(sessionConfiguration_);
        }
        if (reachability_) {
            reachability_->startNotifier();
        }
        resumeLocked();
        return;
    }
    if (reachability_) {
        reachability_->stopNotifier();
    }
    pauseLocked();
    // Without deleteData the calls stay pending and paused, and are sent again when the client is
    // enabled.
    if (!deleteData) {
        return;
    }
    // Transfers still on the wire end here; answers that were already on their
    // way find their call gone and are ignored.
    session_.reset();
    // The set is emptied before any handler runs, so a handler that looks at the client sees no
    // pending calls.
    const std::vector<std::shared_ptr<ZEDEHttpCall>> cancelled(pendingCalls_.begin(), pendingCalls_.end());
    pendingCalls_.clear();
    for (const auto& call : cancelled) {
        call->resetRetry();
        if (call->completionHandler) {
            call->completionHandler(std::nullopt, std::nullopt,
                                    ZEDEError::telemetry(kZEDECanceledErrorCode, kZEDECanceledErrorDesc));
        }
    }
}

void ZEDEHttpClient::networkStateChanged() {
    // Reachability is read before taking the lock. A client without reachability always counts as
    // up and resumes.
    const bool down =
        reachability_ && reachability_->currentReachabilityStatus() == ZEDENetworkStatus::NotReachable;
    std::lock_guard lock(mutex_);
    if (down) {
        ZEDELogInfo(kZEDELogTag, [] { return std::string("Internet connection is down."); });
        pauseLocked();
    } else {
        ZEDELogInfo(kZEDELogTag, [] { return std::string("Internet connection is up."); });
        resumeLocked();
    }
}

std::optional<std::uint32_t> ZEDEHttpClient::retryAfterFromHeader(const std::optional<std::string>& value) {
    // Accepts 1 to 7 decimal digits, so stoul cannot throw or overflow, then caps the value.
    // Example: "1500" gives 1500 ms. "2000000" exceeds 1200000 and gives nothing, as do "-5" and
    // "1.5".
    if (!value || value->empty() || value->size() > 7 ||
        !std::all_of(value->begin(), value->end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    const auto milliseconds = static_cast<std::uint32_t>(std::stoul(*value));
    return milliseconds <= kMaxRetryAfterMilliseconds ? std::optional(milliseconds) : std::nullopt;
}

}  // namespace zedezedid
