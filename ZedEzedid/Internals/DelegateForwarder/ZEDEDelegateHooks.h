#pragma once

#include <any>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace zedezedid {

// The arguments of one delegate callback, in order.
using ZEDEDelegateArguments = std::vector<std::any>;
// One named delegate callback. It answers its result, or an empty value when
// it has none to give.
using ZEDEDelegateHook = std::function<std::any(const ZEDEDelegateArguments& arguments)>;

// A delegate's callbacks as a table of named hooks, each named after the
// callback it stands for ("applicationWillTerminate:"). Since C++ cannot
// replace a class's methods at run time, an object that lets others watch
// its callbacks offers them this way, and calls its own callbacks through the
// table, so that a replaced entry sees every call. The delegate forwarder
// replaces entries to hand calls on to custom delegates; custom delegates are
// tables too, holding the callbacks they answer.
//
// Safe from any thread; hooks run outside the table's lock and may change it.
class ZEDEDelegateHooks {
public:
    // `className` names the owner in diagnostics.
    explicit ZEDEDelegateHooks(std::string className);
    ZEDEDelegateHooks(const ZEDEDelegateHooks&) = delete;
    ZEDEDelegateHooks& operator=(const ZEDEDelegateHooks&) = delete;

    const std::string& className() const { return className_; }

    // Sets the callback named `selector`; an empty hook removes it.
    void set(const std::string& selector, ZEDEDelegateHook hook);
    // Sets the callback and answers the one it replaced (empty when there was none).
    ZEDEDelegateHook exchange(const std::string& selector, ZEDEDelegateHook hook);
    // The callback named `selector`, empty when the table has none.
    ZEDEDelegateHook hook(const std::string& selector) const;
    bool respondsTo(const std::string& selector) const;
    // Runs the callback named `selector` and answers its result; an empty
    // value when the table has no such callback.
    std::any call(const std::string& selector, const ZEDEDelegateArguments& arguments = {}) const;

private:
    const std::string className_;
    mutable std::mutex mutex_;
    std::map<std::string, ZEDEDelegateHook> hooks_;
};

}  // namespace zedezedid
