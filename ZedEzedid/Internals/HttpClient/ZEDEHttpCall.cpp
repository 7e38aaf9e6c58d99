/*
 * Builds the request body and headers once at construction and keeps the per-call retry state: a
 * count and one wall-clock timer, both behind the call's mutex. Each startRetryTimerWithStatusCode
 * replaces any armed timer and counts one retry. resetRetry cancels the timer and starts the count
 * over, and destruction does the same.
 */
#include "ZedEzedid/Internals/HttpClient/ZEDEHttpCall.h"

#include <random>

#include "ZedEzedid/Internals/Util/ZEDECompression.h"
#include "ZedEzedid/Internals/Util/ZEDELogger.h"

namespace zedezedid {
namespace {

constexpr std::size_t kCompressionThreshold = 1400;

// Draws from [0, bound - 1] with one generator per thread, so threads need no lock. A bound of 0
// gives 0.
std::uint32_t uniformBelow(std::uint32_t bound) {
    thread_local std::mt19937 random(std::random_device{}());
    return bound == 0 ? 0 : std::uniform_int_distribution<std::uint32_t>(0, bound - 1)(random);
}

}  // namespace

ZEDEHttpCall::ZEDEHttpCall(std::string url, std::string method,
                           const std::optional<ZEDEStringDictionary>& headers,
                           const std::optional<Data>& data, std::vector<double> retryIntervals,
                           bool compressionEnabled, ZEDEHttpRequestCompletionHandler completionHandler)
    : headers(headers.value_or(ZEDEStringDictionary{})),
      url(std::move(url)),
      method(std::move(method)),
      completionHandler(std::move(completionHandler)),
      retryIntervals(std::move(retryIntervals)) {
    // Compressed straight from the caller's bytes; they are copied only when sent plain.
    if (compressionEnabled && data && data->size() >= kCompressionThreshold) {
        // An empty result from compression leaves this->data unset, so the branch below falls back
        // to the plain bytes without the gzip header.
        this->data = ZEDECompression::compressData(data);
    }
    if (this->data) {
        this->headers["Content-Encoding"] = "gzip";
    } else {
        this->data = data;
    }
    if (this->data && !this->headers.contains("Content-Type")) {
        this->headers["Content-Type"] = "application/json";
    }
}

ZEDEHttpCall::~ZEDEHttpCall() {
    resetRetry();
}

bool ZEDEHttpCall::hasReachedMaxRetries() {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(retryCount_) >= retryIntervals.size();
}

void ZEDEHttpCall::resetRetry() {
    std::lock_guard lock(mutex_);
    if (timerSource_) {
        timerSource_->cancel();
        timerSource_.reset();
    }
    retryCount_ = 0;
}

int ZEDEHttpCall::retryCount() {
    std::lock_guard lock(mutex_);
    return retryCount_;
}

void ZEDEHttpCall::startRetryTimerWithStatusCode(long statusCode, std::optional<std::uint32_t> retryAfter,
                                                 platform::Work event) {
    std::lock_guard lock(mutex_);
    // The count before incrementing picks the interval, so the first retry uses the first interval
    // and the log numbers attempts from 0.
    const std::uint32_t delay =
        retryAfter ? *retryAfter : delayForRetryCount(static_cast<std::size_t>(retryCount_));
    const int attempt = retryCount_;
    ++retryCount_;
    if (timerSource_) {
        timerSource_->cancel();
    }
    // In wall-clock time: a retry due while the machine slept goes out when it wakes.
    timerSource_ = platform::Dispatch::scheduleTimer(platform::Dispatch::global(), delay / 1000.0, false,
                                                     std::move(event), platform::TimerTime::Wall);
    // Logged once the timer is armed, so whoever waits for this line may move the clock past the retry.
    ZEDELogWarning(kZEDELogTag, [&] {
        return "Call attempt #" + std::to_string(attempt) +
               " failed with status code: " + std::to_string(statusCode) + ", it will be retried in " +
               std::to_string(delay) + " ms.";
    });
}

std::uint32_t ZEDEHttpCall::delayForRetryCount(std::size_t retryCount) const {
    if (retryCount >= retryIntervals.size()) {
        return 0;
    }
    // Example: an interval of 10 seconds gives half = 5000, so the delay is between 5000 and 9999
    // ms. A count past the last interval gives 0.
    const auto half = static_cast<std::uint32_t>(retryIntervals[retryCount] * 1000.0 * 0.5);
    return half + uniformBelow(half);
}

}  // namespace zedezedid
