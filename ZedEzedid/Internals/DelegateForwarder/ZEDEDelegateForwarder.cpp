/*
 * Keeps each forwarder's state behind its own mutex and runs every forwarded call under one
 * process-wide recursive mutex. addDelegateSelectorToSwizzle queues callback names.
 * swizzleOriginalDelegate drains that queue, and swizzleOriginalSelector replaces each entry with
 * customHookForSelector's hook and records the entry it replaced. At call time that hook runs the
 * recorded original, then hands the call to forwardInvocation, which walks the custom delegates.
 * Diagnostics go through addTraceBlock to a trace buffer rather than straight to the logger.
 */
#include "ZedEzedid/Internals/DelegateForwarder/ZEDEDelegateForwarder.h"

#include <utility>

#include "Platform/Foundation/AppInfo.h"
#include "ZedEzedid/Internals/Util/ZEDELogger.h"

namespace zedezedid {
namespace {

// Forwarded calls of every forwarder run one at a time; a custom delegate may
// itself trigger a forwarded call.
std::recursive_mutex& forwardingMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

// Reads the flag under `key`. A missing key gives true, a bool gives its value, and an integer
// gives true unless it is 0. A value of any other type also gives true. Example: an integer 0
// gives false and an integer 2 gives true.
bool flagValue(const platform::PlistDict& information, const std::string& key) {
    const auto found = information.find(key);
    if (found == information.end()) {
        return true;
    }
    if (const bool* flag = found->second.get<bool>()) {
        return *flag;
    }
    if (const std::int64_t* number = found->second.get<std::int64_t>()) {
        return *number != 0;
    }
    return true;
}

}  // namespace

ZEDEDelegateForwarder::ZEDEDelegateForwarder(std::shared_ptr<ZEDETraceBuffer> traces)
    : traces_(std::move(traces)) {}

const platform::PlistDict& ZEDEDelegateForwarder::applicationInformation() {
    return platform::AppInfo::infoDictionary();
}

void ZEDEDelegateForwarder::setEnabledFromPlistForKey(const std::string& key,
                                                      const platform::PlistDict& information) {
    const bool enabled = flagValue(information, key);
    setEnabled(enabled);
    // `key` and `enabled` are captured by value because the buffer may run this message long after
    // the call returns.
    addTraceBlock([key, enabled] {
        ZEDELogDebug(kZEDELogTag, [&] {
            return "Delegate forwarder for info.plist key '" + key +
                   (enabled ? "' enabled. It may use swizzling." : "' disabled. It won't use swizzling.");
        });
    });
}

bool ZEDEDelegateForwarder::isEnabled() const {
    std::lock_guard lock(mutex_);
    return enabled_;
}

void ZEDEDelegateForwarder::setEnabled(bool isEnabled) {
    std::lock_guard lock(mutex_);
    enabled_ = isEnabled;
    if (!isEnabled) {
        // Works on a snapshot so removing entries does not disturb the walk. While disabled,
        // addDelegate and removeDelegate do nothing, so the table stays empty until the forwarder
        // is enabled again.
        for (const auto& delegate : delegates_.snapshot()) {
            delegates_.remove(delegate);
        }
    }
}

void ZEDEDelegateForwarder::addDelegate(const std::shared_ptr<ZEDEDelegateHooks>& delegate) {
    std::lock_guard lock(mutex_);
    if (enabled_) {
        delegates_.add(delegate);
    }
}

void ZEDEDelegateForwarder::removeDelegate(const std::shared_ptr<ZEDEDelegateHooks>& delegate) {
    std::lock_guard lock(mutex_);
    if (enabled_) {
        delegates_.remove(delegate);
    }
}

void ZEDEDelegateForwarder::addDelegateSelectorToSwizzle(const std::string& selector) {
    std::lock_guard lock(mutex_);
    if (!enabled_) {
        return;
    }
    // From now on, the delegate given next is swizzled.
    setDelegateReplaced_ = true;
    selectorsToSwizzle_.insert(selector);
}

void ZEDEDelegateForwarder::setDeprecatedSelectors(std::map<std::string, std::string> deprecatedSelectors) {
    std::lock_guard lock(mutex_);
    deprecatedSelectors_ = std::move(deprecatedSelectors);
}

bool ZEDEDelegateForwarder::setDelegateReplaced() const {
    std::lock_guard lock(mutex_);
    return setDelegateReplaced_;
}

bool ZEDEDelegateForwarder::takeSwizzleTurn() {
    std::lock_guard lock(mutex_);
    // std::exchange sets the flag and answers its old value, so only the first caller gets true
    // and every later caller gets false.
    return !std::exchange(delegateSwizzled_, true);
}

void ZEDEDelegateForwarder::swizzleOriginalDelegate(const std::shared_ptr<ZEDEDelegateHooks>& delegate) {
    std::set<std::string> selectors;
    {
        std::lock_guard lock(mutex_);
        // The names are taken out and the queue emptied under the lock, so each registration is
        // used once. Swizzling then runs unlocked because swizzleOriginalSelector takes the
        // non-recursive mutex_ itself.
        selectors = std::exchange(selectorsToSwizzle_, {});
    }
    for (const auto& selector : selectors) {
        // Only a non-empty original is recorded. An entry that was added rather than replaced
        // leaves no record, so its hook only forwards.
        if (auto original = swizzleOriginalSelector(selector, *delegate)) {
            std::lock_guard lock(mutex_);
            originalImplementations_[selector] = std::move(original);
        }
    }
}

ZEDEDelegateHook ZEDEDelegateForwarder::swizzleOriginalSelector(const std::string& selector,
                                                                ZEDEDelegateHooks& delegate) {
    const std::string className = delegate.className();
    if (delegate.respondsTo(selector)) {
        auto original = delegate.exchange(selector, customHookForSelector(selector));
        traceSwizzled(selector, className);
        return original;
    }
    std::map<std::string, std::string> deprecated;
    {
        std::lock_guard lock(mutex_);
        deprecated = deprecatedSelectors_;
    }
    // Adding the current name to a delegate that answers only the old one
    // would take its calls away from it.
    const auto older = deprecated.find(selector);
    if (older != deprecated.end() && delegate.respondsTo(older->second)) {
        addTraceBlock([selector, className, old = older->second] {
            ZEDELogWarning(kZEDELogTag, [&] {
                return "Cannot swizzle selector '" + selector + "' of class '" + className +
                       "'. No implementation found for this selector, though an implementation of its "
                       "deprecated API '" +
                       old + "' exists.";
            });
        });
        return nullptr;
    }
    // A selector that is itself the deprecated form of another is never added to a delegate that
    // lacks it. Example: with {"a:" -> "oldA:"}, registering "oldA:" for a delegate that has
    // neither name does nothing and traces nothing.
    for (const auto& entry : deprecated) {
        if (entry.second == selector) {
            return nullptr;
        }
    }
    delegate.set(selector, customHookForSelector(selector));
    traceSwizzled(selector, className);
    return nullptr;
}

void ZEDEDelegateForwarder::traceSwizzled(const std::string& selector, const std::string& className) {
    addTraceBlock([selector, className] {
        ZEDELogDebug(kZEDELogTag,
                     [&] { return "Selector '" + selector + "' of class '" + className + "' is swizzled."; });
    });
}

ZEDEDelegateHook ZEDEDelegateForwarder::customHookForSelector(const std::string& selector) {
    // Capturing shared_from_this keeps the forwarder alive as long as the delegate holds the hook.
    // It throws std::bad_weak_ptr when no shared_ptr owns the forwarder.
    return [self = shared_from_this(), selector](const ZEDEDelegateArguments& arguments) -> std::any {
        // The original is looked up at each call rather than captured, because
        // swizzleOriginalDelegate records it only after the entry was exchanged. It is copied
        // under the lock and run outside it.
        ZEDEDelegateHook original;
        {
            std::lock_guard lock(self->mutex_);
            const auto found = self->originalImplementations_.find(selector);
            if (found != self->originalImplementations_.end()) {
                original = found->second;
            }
        }
        std::any returned = original ? original(arguments) : std::any();
        // An empty result, or no original, forwards under the plain name and returns nothing.
        // Example: a callback answering true for "x:" is forwarded as "x:returnedValue:" with true
        // appended, and the value the custom delegates chain from it is returned.
        if (!returned.has_value()) {
            self->forwardInvocation(selector, arguments);
            return returned;
        }
        ZEDEDelegateArguments withValue = arguments;
        withValue.push_back(std::move(returned));
        return self->forwardInvocation(selector + kReturnedValueSuffix, std::move(withValue));
    };
}

std::any ZEDEDelegateForwarder::forwardInvocation(const std::string& selector,
                                                  ZEDEDelegateArguments arguments) {
    std::lock_guard lock(forwardingMutex());
    const bool chainsValue = selector.ends_with(kReturnedValueSuffix) && !arguments.empty();
    for (const auto& delegate : delegates_.snapshot()) {
        if (!delegate->respondsTo(selector)) {
            continue;
        }
        std::any answer = delegate->call(selector, arguments);
        // Each answering delegate's answer replaces the carried value, an empty answer included.
        // Example: with arguments [u, true], delegate A answers false, so B receives [u, false]
        // and B's answer is returned.
        if (chainsValue) {
            arguments.back() = std::move(answer);
        }
    }
    // With no delegate answering, the value the call carried in goes back unchanged.
    return chainsValue ? arguments.back() : std::any();
}

std::map<std::string, ZEDEDelegateHook> ZEDEDelegateForwarder::originalImplementations() const {
    std::lock_guard lock(mutex_);
    return originalImplementations_;
}

void ZEDEDelegateForwarder::addTraceBlock(ZEDETraceBuffer::Trace trace) {
    traces_->add(std::move(trace));
}

void ZEDEDelegateForwarder::flushTraceBuffer() {
    // Flushes the process's shared buffer, whichever buffer this forwarder was built with.
    ZEDETraceBuffer::shared()->flush();
}

}  // namespace zedezedid
