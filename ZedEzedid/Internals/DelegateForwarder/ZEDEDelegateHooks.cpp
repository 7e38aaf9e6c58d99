/*
 * Keeps one hook per selector in a map under a mutex. Each read hands out a copy, so the hook runs
 * after the lock is released.
 */
#include "ZedEzedid/Internals/DelegateForwarder/ZEDEDelegateHooks.h"

#include <utility>

namespace zedezedid {

ZEDEDelegateHooks::ZEDEDelegateHooks(std::string className) : className_(std::move(className)) {}

void ZEDEDelegateHooks::set(const std::string& selector, ZEDEDelegateHook hook) {
    exchange(selector, std::move(hook));
}

// The previous hook is moved out before the slot is written. An empty hook erases the entry, so
// respondsTo turns false. set is this call with the answer dropped.
ZEDEDelegateHook ZEDEDelegateHooks::exchange(const std::string& selector, ZEDEDelegateHook hook) {
    std::lock_guard lock(mutex_);
    const auto found = hooks_.find(selector);
    ZEDEDelegateHook previous = found == hooks_.end() ? nullptr : std::move(found->second);
    if (hook) {
        hooks_[selector] = std::move(hook);
    } else if (found != hooks_.end()) {
        hooks_.erase(found);
    }
    return previous;
}

ZEDEDelegateHook ZEDEDelegateHooks::hook(const std::string& selector) const {
    std::lock_guard lock(mutex_);
    const auto found = hooks_.find(selector);
    return found == hooks_.end() ? nullptr : found->second;
}

bool ZEDEDelegateHooks::respondsTo(const std::string& selector) const {
    return static_cast<bool>(hook(selector));
}

std::any ZEDEDelegateHooks::call(const std::string& selector, const ZEDEDelegateArguments& arguments) const {
    const auto callback = hook(selector);
    return callback ? callback(arguments) : std::any();
}

}  // namespace zedezedid
