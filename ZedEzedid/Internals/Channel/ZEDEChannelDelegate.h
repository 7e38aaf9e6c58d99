#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ZedEzedid/Internals/Util/ZEDEError.h"

namespace zedezedid {

class ZEDEAbstractLog;
class ZEDEChannelProtocol;
class ZEDEChannelUnitProtocol;
class ZEDEChannelGroupProtocol;

// Watches the logs that pass through channels. Every method does nothing
// unless overridden. `channel` is the unit that reports, also when its group
// relays the call. Units and groups hold their delegates weakly and call them
// outside their own locks.
class ZEDEChannelDelegate {
public:
    virtual ~ZEDEChannelDelegate() = default;

    // A group made a unit. The delegate may add units from here.
    virtual void channelGroupDidAddChannelUnit(ZEDEChannelGroupProtocol& /*group*/,
                                               const std::shared_ptr<ZEDEChannelUnitProtocol>& /*unit*/) {}
    // On the enqueuing thread, before the log is queued; may change the log.
    virtual void channelPrepareLog(ZEDEChannelProtocol& /*channel*/,
                                   const std::shared_ptr<ZEDEAbstractLog>& /*log*/) {}
    // On the enqueuing thread, right after the preparation.
    virtual void channelDidPrepareLog(ZEDEChannelProtocol& /*channel*/,
                                      const std::shared_ptr<ZEDEAbstractLog>& /*log*/,
                                      const std::string& /*internalId*/, std::uint64_t /*flags*/) {}
    // On the log queue, once the log was stored, filtered, refused or discarded.
    virtual void channelDidCompleteEnqueueingLog(ZEDEChannelProtocol& /*channel*/,
                                                 const std::shared_ptr<ZEDEAbstractLog>& /*log*/,
                                                 const std::string& /*internalId*/) {}
    // On the log queue; true drops the log.
    virtual bool channelUnitShouldFilterLog(ZEDEChannelUnitProtocol& /*unit*/,
                                            const std::shared_ptr<ZEDEAbstractLog>& /*log*/) {
        return false;
    }
    virtual void channelWillSendLog(ZEDEChannelProtocol& /*channel*/,
                                    const std::shared_ptr<ZEDEAbstractLog>& /*log*/) {}
    virtual void channelDidSucceedSendingLog(ZEDEChannelProtocol& /*channel*/,
                                             const std::shared_ptr<ZEDEAbstractLog>& /*log*/) {}
    virtual void channelDidFailSendingLog(ZEDEChannelProtocol& /*channel*/,
                                          const std::shared_ptr<ZEDEAbstractLog>& /*log*/,
                                          const std::optional<ZEDEError>& /*error*/) {}
    virtual void channelDidSetEnabled(ZEDEChannelProtocol& /*channel*/, bool /*isEnabled*/,
                                      bool /*deleteData*/) {}
    virtual void channelDidPauseWithIdentifyingObject(ZEDEChannelProtocol& /*channel*/,
                                                      const std::shared_ptr<void>& /*identifyingObject*/) {}
    virtual void channelDidResumeWithIdentifyingObject(ZEDEChannelProtocol& /*channel*/,
                                                       const std::shared_ptr<void>& /*identifyingObject*/) {}
};

}  // namespace zedezedid
