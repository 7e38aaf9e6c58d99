#pragma once

#include <any>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "Platform/Foundation/PropertyList.h"
#include "ZedEzedid/Internals/Channel/ZEDEWeakTable.h"
#include "ZedEzedid/Internals/DelegateForwarder/ZEDEDelegateHooks.h"
#include "ZedEzedid/Internals/DelegateForwarder/ZEDETraceBuffer.h"

namespace zedezedid {

// Lets telemetry services watch the callbacks of a delegate (the
// application's) without the application handing them on itself. A service
// registers the callbacks it wants; when the delegate's hook table is given
// to the forwarder, each registered entry is replaced by one that runs the
// delegate's own callback and then hands the call to every custom delegate
// that answers it. A callback that gives a value is handed on under its name
// followed by "returnedValue:", with the value as last argument; each custom
// delegate's answer becomes the next one's last argument, and the last
// answer is returned. With the flag off (see setEnabledFromPlistForKey),
// nothing is registered, replaced or handed on.
//
// Messages are kept in a trace buffer until telemetry starts and flushes it.
// Safe from any thread; forwarded calls are serialised. Owned by a
// shared_ptr: replaced entries keep their forwarder alive.
class ZEDEDelegateForwarder : public std::enable_shared_from_this<ZEDEDelegateForwarder> {
public:
    static constexpr const char kReturnedValueSuffix[] = "returnedValue:";

    // Traces go to `traces`, the process's buffer unless a test gives its own.
    explicit ZEDEDelegateForwarder(std::shared_ptr<ZEDETraceBuffer> traces = ZEDETraceBuffer::shared());
    virtual ~ZEDEDelegateForwarder() = default;
    ZEDEDelegateForwarder(const ZEDEDelegateForwarder&) = delete;
    ZEDEDelegateForwarder& operator=(const ZEDEDelegateForwarder&) = delete;

    // Enabled unless the application's information says NO under `key` (a
    // missing key is YES), with a Debug trace saying which.
    void setEnabledFromPlistForKey(const std::string& key,
                                   const platform::PlistDict& information = applicationInformation());
    bool isEnabled() const;
    // Disabling also forgets every custom delegate.
    void setEnabled(bool isEnabled);

    // Custom delegates, held weakly; ignored while disabled.
    void addDelegate(const std::shared_ptr<ZEDEDelegateHooks>& delegate);
    void removeDelegate(const std::shared_ptr<ZEDEDelegateHooks>& delegate);

    // Asks to watch the delegate callback `selector` from the next time a
    // delegate is given. Ignored while disabled.
    void addDelegateSelectorToSwizzle(const std::string& selector);
    // Older names of callbacks: selector -> its deprecated form.
    void setDeprecatedSelectors(std::map<std::string, std::string> deprecatedSelectors);

    // Replaces every registered entry of the delegate's table and forgets the
    // registrations.
    void swizzleOriginalDelegate(const std::shared_ptr<ZEDEDelegateHooks>& delegate);
    // Replaces (or adds) the entry `selector` of `delegate` with this
    // forwarder's hook; answers the replaced hook, empty when there was none
    // or when the entry was left alone (a Warning trace says why).
    ZEDEDelegateHook swizzleOriginalSelector(const std::string& selector, ZEDEDelegateHooks& delegate);
    // Hands one call to every custom delegate that answers `selector` and
    // answers the chained value for a "returnedValue:" selector, else nothing.
    std::any forwardInvocation(const std::string& selector, ZEDEDelegateArguments arguments);
    // The delegate's callbacks as they were before they were replaced.
    std::map<std::string, ZEDEDelegateHook> originalImplementations() const;

    // Keeps a diagnostic until telemetry starts, or runs it when it has.
    void addTraceBlock(ZEDETraceBuffer::Trace trace);
    // Writes the process's buffered traces; telemetry calls it when it starts.
    static void flushTraceBuffer();

    // The application's information (the build's identity keys).
    static const platform::PlistDict& applicationInformation();

protected:
    // The hook standing in for the delegate's `selector`: runs the
    // delegate's own callback, then forwards.
    ZEDEDelegateHook customHookForSelector(const std::string& selector);
    void traceSwizzled(const std::string& selector, const std::string& className);
    // The delegate is swizzled at most once per forwarder.
    bool takeSwizzleTurn();
    bool setDelegateReplaced() const;

private:
    const std::shared_ptr<ZEDETraceBuffer> traces_;
    mutable std::mutex mutex_;
    bool enabled_ = true;
    bool setDelegateReplaced_ = false;
    bool delegateSwizzled_ = false;
    ZEDEWeakTable<ZEDEDelegateHooks> delegates_;
    std::map<std::string, ZEDEDelegateHook> originalImplementations_;
    std::map<std::string, std::string> deprecatedSelectors_;
    std::set<std::string> selectorsToSwizzle_;
};

}  // namespace zedezedid
