#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ZedEzedid/Internals/Channel/ZEDEChannelProtocol.h"
#include "ZedEzedid/Internals/Channel/ZEDEChannelUnitConfiguration.h"

namespace zedezedid {

class ZEDEChannelUnitProtocol;
class ZEDEIngestionProtocol;

// The one entry to the log pipeline: makes the units and fans group-wide
// changes out to them.
class ZEDEChannelGroupProtocol : public ZEDEChannelProtocol {
public:
    // A unit sending through `ingestion`, or through the group's own when null.
    virtual std::shared_ptr<ZEDEChannelUnitProtocol> addChannelUnitWithConfiguration(
        const ZEDEChannelUnitConfiguration& configuration,
        const std::shared_ptr<ZEDEIngestionProtocol>& ingestion = nullptr) = 0;
    // The first unit made whose group id equals `groupId`.
    virtual std::shared_ptr<ZEDEChannelUnitProtocol> channelUnitForGroupId(const std::string& groupId) = 0;
    // Sets the store's size limit on the log queue; the completion runs there.
    virtual void setMaxStorageSize(std::int64_t sizeInBytes, std::function<void(bool)> completionHandler) = 0;
};

}  // namespace zedezedid
