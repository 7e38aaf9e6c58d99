#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ZedEzedid/Internals/HttpClient/ZEDEHttpResponse.h"
#include "ZedEzedid/Internals/Util/ZEDEEnable.h"
#include "ZedEzedid/Internals/Util/ZEDEError.h"
#include "ZedEzedid/Internals/Util/ZEDETypes.h"

namespace zedezedid {

class ZEDELogContainer;

// Gets the batch id of the container sent (the call id for plain requests),
// the answer's head (nothing after a transport failure), its body and the
// error. A status that is not a success is not an error: look at the head.
using ZEDESendAsyncCompletionHandler = std::function<void(
    const std::optional<std::string>& batchId, const std::optional<ZEDEHttpResponse>& response,
    const std::optional<Data>& data, const std::optional<ZEDEError>& error)>;

// Turns one batch of logs into one upload and reports its outcome.
class ZEDEIngestionProtocol : public ZEDEEnable {
public:
    // Whether a batch may be handed over now (false, for example, until the
    // endpoint's secret is known); callers do not send while it is false.
    virtual bool isReadyToSend() = 0;

    // Whether there is somewhere to send to. Without an endpoint, logs are
    // kept in the store and no batch is read for sending.
    virtual bool hasEndpoint() { return true; }

    // Uploads the container. The completion runs exactly once: later, on the
    // HTTP client's thread, with the outcome; or at once, on the calling
    // thread, with code 1 for an invalid container and code 3 while the
    // ingestion is disabled or not ready.
    virtual void sendAsync(const std::shared_ptr<ZEDELogContainer>& container,
                           ZEDESendAsyncCompletionHandler completionHandler) = 0;
};

}  // namespace zedezedid
