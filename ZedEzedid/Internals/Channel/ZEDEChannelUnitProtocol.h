#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ZedEzedid/Internals/Channel/ZEDEChannelProtocol.h"
#include "ZedEzedid/Internals/Channel/ZEDEChannelUnitConfiguration.h"

namespace zedezedid {

class ZEDEAbstractLog;

// The pipeline of one log group: takes logs, stores them and sends them.
class ZEDEChannelUnitProtocol : public ZEDEChannelProtocol {
public:
    virtual const ZEDEChannelUnitConfiguration& configuration() const = 0;
    // Completes, checks and prepares the log on the calling thread, then
    // stores it on the log queue. `flags` travel with the log unchanged; the
    // store keeps their low 8 bits as the log's priority.
    virtual void enqueueItem(const std::shared_ptr<ZEDEAbstractLog>& log, std::uint64_t flags) = 0;
    // Holds back, or lets go again, the logs of one Dev Ozederiro target.
    virtual void pauseSendingLogsWithToken(const std::string& token) = 0;
    virtual void resumeSendingLogsWithToken(const std::string& token) = 0;
};

}  // namespace zedezedid
