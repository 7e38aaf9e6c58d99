#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ZedEzedid/Internals/Channel/ZEDEChannelProtocol.h"
#include "ZedEzedid/Internals/Channel/ZEDEChannelUnitConfiguration.h"

namespace zedezedid {

class ZEDEAbstractLog;

// Told whether the store kept an enqueued log: false when the log was refused,
// filtered, discarded or the store could not write it.
using ZEDEEnqueueCompletion = std::function<void(bool stored)>;

// The pipeline of one log group: takes logs, stores them and sends them.
class ZEDEChannelUnitProtocol : public ZEDEChannelProtocol {
public:
    virtual const ZEDEChannelUnitConfiguration& configuration() const = 0;
    // Completes, checks and prepares the log on the calling thread, then
    // stores it on the log queue. `flags` travel with the log unchanged; the
    // store keeps their low 8 bits as the log's priority.
    virtual void enqueueItem(const std::shared_ptr<ZEDEAbstractLog>& log, std::uint64_t flags) = 0;
    // The same, then `completion` on the log queue once the log's fate is
    // known (at once on the calling thread for a log refused before queuing).
    // Delegates hear of a completed enqueue whatever the outcome; callers that
    // must not lose the log wait for this answer instead.
    virtual void enqueueItem(const std::shared_ptr<ZEDEAbstractLog>& log, std::uint64_t flags,
                             ZEDEEnqueueCompletion completion) = 0;
    // Holds back, or lets go again, the logs of one Dev Ozederiro target.
    virtual void pauseSendingLogsWithToken(const std::string& token) = 0;
    virtual void resumeSendingLogsWithToken(const std::string& token) = 0;
};

}  // namespace zedezedid
