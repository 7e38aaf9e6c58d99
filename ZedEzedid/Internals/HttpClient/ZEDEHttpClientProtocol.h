#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ZedEzedid/Internals/HttpClient/ZEDEHttpResponse.h"
#include "ZedEzedid/Internals/Util/ZEDEError.h"
#include "ZedEzedid/Internals/Util/ZEDETypes.h"

namespace zedezedid {

class ZEDEHttpClientDelegate;

// Gets the answer's body (nothing when none arrived), the answer's head
// (nothing after a transport failure or a refusal) and the error (nothing
// when an answer arrived, whatever its status).
using ZEDEHttpRequestCompletionHandler =
    std::function<void(const std::optional<Data>& data, const std::optional<ZEDEHttpResponse>& response,
                       const std::optional<ZEDEError>& error)>;

// Retry intervals, in seconds, that every sender uses: at most three retries.
inline const std::vector<double> kZEDEDefaultRetryIntervals{10, 300, 1200};

// Sends telemetry uploads, retrying them and following the network.
// Every operation may be called from any thread.
class ZEDEHttpClientProtocol {
public:
    virtual ~ZEDEHttpClientProtocol() = default;

    // The object told before each attempt, or null. Not owned: a delegate
    // that goes away first sets null (or another delegate) before it does.
    virtual void setDelegate(ZEDEHttpClientDelegate* delegate) = 0;
    virtual ZEDEHttpClientDelegate* delegate() const = 0;

    // The long form with kZEDEDefaultRetryIntervals and compression on.
    virtual void sendAsync(const std::string& url, const std::string& method,
                           const ZEDEStringDictionary& headers, const std::optional<Data>& data,
                           ZEDEHttpRequestCompletionHandler completionHandler) = 0;

    // Sends one request, retried on recoverable statuses after the given
    // intervals (bodies of 1400 bytes and more gzip-compressed when asked).
    // The completion runs exactly once, on a thread of the client's choosing:
    // with the answer, with a transport error, with code 3 at once while the
    // client is disabled, or with code 2 when disabling with deletion cancels it.
    virtual void sendAsync(const std::string& url, const std::string& method,
                           const ZEDEStringDictionary& headers, const std::optional<Data>& data,
                           const std::vector<double>& retryIntervals, bool compressionEnabled,
                           ZEDEHttpRequestCompletionHandler completionHandler) = 0;

    // Pausing holds every call that is not on the wire until a resume.
    virtual void pause() = 0;
    // Sends the held calls again; does nothing unless paused and enabled.
    virtual void resume() = 0;

    // Enabling resumes; disabling pauses, and with `deleteData` also cancels
    // every pending call (code 2). Nothing happens when the value is unchanged.
    virtual void setEnabled(bool isEnabled, bool deleteData) = 0;
};

}  // namespace zedezedid
