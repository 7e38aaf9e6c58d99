#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Dispatch.h"
#include "ZedEzedid/Internals/HttpClient/ZEDEHttpClientProtocol.h"

namespace zedezedid {

// One upload that may be tried several times: the request, its completion,
// and its retry state. The retry operations lock the call; the plain fields
// belong to the HTTP client, which touches them under its own lock.
class ZEDEHttpCall {
public:
    // Bodies of 1400 bytes and more are gzip-compressed when asked (with
    // "Content-Encoding: gzip"; sent plain when compression fails); a body
    // without a "Content-Type" header gets "application/json".
    ZEDEHttpCall(std::string url, std::string method, const std::optional<ZEDEStringDictionary>& headers,
                 const std::optional<Data>& data, std::vector<double> retryIntervals, bool compressionEnabled,
                 ZEDEHttpRequestCompletionHandler completionHandler);
    ~ZEDEHttpCall();
    ZEDEHttpCall(const ZEDEHttpCall&) = delete;
    ZEDEHttpCall& operator=(const ZEDEHttpCall&) = delete;

    std::optional<Data> data;
    ZEDEStringDictionary headers;
    std::string url;
    std::string method;
    ZEDEHttpRequestCompletionHandler completionHandler;
    std::vector<double> retryIntervals;
    bool inProgress = false;

    // True once as many retries were started as there are intervals.
    bool hasReachedMaxRetries();
    // Cancels a pending retry and starts counting again.
    void resetRetry();
    // Arms a one-shot timer on the global queue that runs `event` after
    // `retryAfter` milliseconds, or after delayForRetryCount of the current
    // count when none is given; counts one retry.
    void startRetryTimerWithStatusCode(long statusCode, std::optional<std::uint32_t> retryAfter,
                                       platform::Work event);
    // Half the interval at `retryCount` plus a random part below that half, in
    // milliseconds.
    std::uint32_t delayForRetryCount(std::size_t retryCount) const;
    int retryCount();

private:
    std::mutex mutex_;
    int retryCount_ = 0;
    std::shared_ptr<platform::TimerSource> timerSource_;
};

}  // namespace zedezedid
