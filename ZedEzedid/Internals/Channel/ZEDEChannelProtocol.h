#pragma once

#include <memory>

#include "ZedEzedid/Internals/Util/ZEDEEnable.h"

namespace zedezedid {

class ZEDEChannelDelegate;

// What units and groups share: delegates, and pausing by an identifying
// object. A channel stays paused while any live object pauses it.
class ZEDEChannelProtocol : public ZEDEEnable {
public:
    virtual void addDelegate(const std::shared_ptr<ZEDEChannelDelegate>& delegate) = 0;
    virtual void removeDelegate(const std::shared_ptr<ZEDEChannelDelegate>& delegate) = 0;
    virtual void pauseWithIdentifyingObject(const std::shared_ptr<void>& identifyingObject) = 0;
    virtual void resumeWithIdentifyingObject(const std::shared_ptr<void>& identifyingObject) = 0;
};

}  // namespace zedezedid
