#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "ZedEzedid/Internals/DelegateForwarder/ZEDEDelegateForwarder.h"

namespace zedezedid {

// The forwarder of the application delegate's callbacks. The application
// gives it its delegate's hook table when it makes the delegate, and calls
// the delegate's callbacks through that table from then on.
class ZEDEAppDelegateForwarder : public ZEDEDelegateForwarder {
public:
    // The application's information key that switches forwarding off (NO).
    static constexpr const char kEnabledKey[] = "ZedEzedidAppDelegateForwarderEnabled";

    // The forwarder of the process. Made on first use, which reads its flag
    // from the application's information and traces the outcome.
    static std::shared_ptr<ZEDEAppDelegateForwarder> sharedInstance();
    // Replaces the forwarder of the process with a new, enabled one.
    static void resetSharedInstance();

    using ZEDEDelegateForwarder::ZEDEDelegateForwarder;

    // The application's delegate is set: once a callback was registered, the
    // first delegate given has its registered entries replaced.
    void setDelegate(const std::shared_ptr<ZEDEDelegateHooks>& delegate);
    // The delegate last given, while the application keeps it.
    std::shared_ptr<ZEDEDelegateHooks> delegate() const;

private:
    mutable std::mutex delegateMutex_;
    // Weak: the delegate's replaced entries hold this forwarder.
    std::weak_ptr<ZEDEDelegateHooks> delegate_;
};

}  // namespace zedezedid
