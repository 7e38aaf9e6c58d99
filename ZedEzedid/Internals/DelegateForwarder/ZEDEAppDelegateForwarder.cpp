/*
 * Keeps one forwarder for the whole process. sharedInstance creates it on first use and reads its
 * enabled flag from the plist key only then. setDelegate may first call swizzleOriginalDelegate,
 * then stores the delegate under a mutex of its own, separate from the one that guards the shared
 * slot.
 */
#include "ZedEzedid/Internals/DelegateForwarder/ZEDEAppDelegateForwarder.h"

namespace zedezedid {
namespace {

std::mutex& sharedMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<ZEDEAppDelegateForwarder>& sharedSlot() {
    static std::shared_ptr<ZEDEAppDelegateForwarder> forwarder;
    return forwarder;
}

}  // namespace

std::shared_ptr<ZEDEAppDelegateForwarder> ZEDEAppDelegateForwarder::sharedInstance() {
    std::lock_guard lock(sharedMutex());
    auto& forwarder = sharedSlot();
    if (!forwarder) {
        forwarder = std::make_shared<ZEDEAppDelegateForwarder>();
        forwarder->setEnabledFromPlistForKey(kEnabledKey);
    }
    return forwarder;
}

void ZEDEAppDelegateForwarder::resetSharedInstance() {
    std::lock_guard lock(sharedMutex());
    // The slot is no longer null after this, so sharedInstance does not read kEnabledKey again for
    // the replacement.
    sharedSlot() = std::make_shared<ZEDEAppDelegateForwarder>();
}

void ZEDEAppDelegateForwarder::setDelegate(const std::shared_ptr<ZEDEDelegateHooks>& delegate) {
    // Because && short-circuits, takeSwizzleTurn is called only for a non-null delegate after
    // setDelegateReplaced has returned true.
    if (delegate && setDelegateReplaced() && takeSwizzleTurn()) {
        swizzleOriginalDelegate(delegate);
    }
    std::lock_guard lock(delegateMutex_);
    delegate_ = delegate;
}

std::shared_ptr<ZEDEDelegateHooks> ZEDEAppDelegateForwarder::delegate() const {
    std::lock_guard lock(delegateMutex_);
    return delegate_.lock();
}

}  // namespace zedezedid
