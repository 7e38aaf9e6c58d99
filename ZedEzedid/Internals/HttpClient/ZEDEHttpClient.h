#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/HttpSession.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "ZedEzedid/Internals/HttpClient/ZEDEHttpCall.h"
#include "ZedEzedid/Internals/HttpClient/ZEDEHttpClientProtocol.h"
#include "ZedEzedid/Internals/HttpClient/ZEDE_Reachability.h"

namespace zedezedid {

// The telemetry HTTP sender. Each send becomes a ZEDEHttpCall kept pending
// until it completes:
// - a success (2xx) completes it;
// - a recoverable status (0, 408, 429, 5xx) is retried after the call's
//   intervals or the answer's "x-ms-retry-after-ms"; once they are used up
//   the call completes and the client pauses, resuming by itself after the
//   largest interval;
// - any other status completes it, then disables the client with deletion;
// - a transport failure while the monitor reports the network down holds the
//   call until the network returns; while the network is up, a lost
//   connection or a failed secure connection is retried like a recoverable
//   status and completes when the intervals are used up; other failures
//   complete at once.
// Follows its monitor through "kZSNetworkReachabilityChangedNotification".
// Always owned by a shared_ptr (retry timers and answers hold it weakly).
class ZEDEHttpClient : public ZEDEHttpClientProtocol, public std::enable_shared_from_this<ZEDEHttpClient> {
public:
    // The headers that never travel to another origin on a redirect.
    static const std::vector<std::string> kOriginBoundHeaders;

    // No connection limit, the Internet monitor.
    ZEDEHttpClient();
    explicit ZEDEHttpClient(std::optional<long> maxHttpConnectionsPerHost);
    // `configuration` is the session's (its connection limit is replaced by
    // `maxHttpConnectionsPerHost`, its origin-bound headers by ours).
    ZEDEHttpClient(std::optional<long> maxHttpConnectionsPerHost,
                   std::shared_ptr<ZEDE_Reachability> reachability,
                   platform::Http::SessionConfiguration configuration = {});
    // Stops the notifier and the observer; cancels retries and transfers
    // (their completions are not called).
    ~ZEDEHttpClient() override;

    void setDelegate(ZEDEHttpClientDelegate* delegate) override;
    ZEDEHttpClientDelegate* delegate() const override;

    void sendAsync(const std::string& url, const std::string& method, const ZEDEStringDictionary& headers,
                   const std::optional<Data>& data,
                   ZEDEHttpRequestCompletionHandler completionHandler) override;
    void sendAsync(const std::string& url, const std::string& method, const ZEDEStringDictionary& headers,
                   const std::optional<Data>& data, const std::vector<double>& retryIntervals,
                   bool compressionEnabled, ZEDEHttpRequestCompletionHandler completionHandler) override;

    void pause() override;
    void resume() override;
    void setEnabled(bool isEnabled, bool deleteData) override;

    // Silence (or connecting) longer than this fails a try as timed out; 0 is 60 s.
    void setTimeoutInterval(double seconds);

    bool isPaused() const;
    bool isEnabled() const;
    std::size_t pendingCallCount() const;

    // The digits of "x-ms-retry-after-ms" as milliseconds; nothing for any
    // other text or above 1,200,000 ms.
    static std::optional<std::uint32_t> retryAfterFromHeader(const std::optional<std::string>& value);

private:
    void sendCallAsync(const std::shared_ptr<ZEDEHttpCall>& call);
    void requestCompleted(const std::shared_ptr<ZEDEHttpCall>& call, std::optional<Data> data,
                          std::optional<ZEDEHttpResponse> response, std::optional<ZEDEError> error);
    void networkStateChanged();
    void pauseLocked();
    void resumeLocked();
    void scheduleSelfResume(double seconds);

    mutable std::recursive_mutex mutex_;
    ZEDEHttpClientDelegate* delegate_ = nullptr;
    platform::Http::SessionConfiguration sessionConfiguration_;
    std::unique_ptr<platform::Http::Session> session_;
    std::shared_ptr<ZEDE_Reachability> reachability_;
    std::set<std::shared_ptr<ZEDEHttpCall>> pendingCalls_;
    bool paused_ = false;
    bool enabled_ = true;
    double timeoutInterval_ = 0;
    std::shared_ptr<platform::TimerSource> selfResumeTimer_;
    // The session's completion queue: answers that would hold up its other
    // transfers are handled here.
    std::shared_ptr<platform::Queue> answers_;
    platform::NotificationCenter::Token observer_ = 0;
};

}  // namespace zedezedid
