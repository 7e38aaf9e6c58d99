/*
 * Installs a process-wide dispatch-exception handler that reports each standard exception escaping
 * the application's event handling to the crash service, then passes it on to the handler it
 * displaced. registerForwarding checks the information key and the user setting, and only then
 * installs the handler under a once-flag. The displaced handler is kept in an atomic that
 * forwardException reads on every call. uncaughtExceptionFor builds the reported value: an
 * already-uncaught exception as is, else the throw stack recorded for the exception being handled,
 * else the current call stack.
 */
#include "ZedEzedidCrashes/Internals/Util/ZEDEApplicationForwarder.h"

#include <atomic>
#include <mutex>
#include <string>
#include <typeinfo>

#include "Platform/Foundation/AppInfo.h"
#include "Platform/Foundation/EventDispatchException.h"
#include "Platform/Foundation/PlistConversions.h"
#include "Platform/Foundation/UserDefaults.h"
#include "ZedEzedid/Internals/Util/ZEDELogger.h"
#include "ZedEzedidCrashes/Internals/Util/ZEDECrashesLogTag.h"
#include "ZedEzedidCrashes/Internals/ZEDECrashesUncaughtCXXExceptionHandlerManager.h"
#include "ZedEzedidCrashes/ZEDECrashes.h"

namespace zedezedid {
namespace {

// Written once under forwardingOnce and read on each forwarded exception, so the installing thread
// and the reporting thread need no lock between them.
std::atomic<platform::EventDispatchExceptionHandler> keptHandler{nullptr};
std::once_flag forwardingOnce;

void forwardException(const std::exception& exception) {
    ZEDECrashes::applicationDidReportException(ZEDEApplicationForwarder::uncaughtExceptionFor(exception));
    keptHandler.load()(exception);
}

}  // namespace

void ZEDEApplicationForwarder::registerForwarding() {
    const auto enabled = platform::AppInfo::infoValue(kEnabledInfoKey);
    // The value goes through the plist boolean conversion; a missing key leaves enabled empty and
    // never reaches it.
    if (enabled && !platform::PlistConversions::boolValue(*enabled)) {
        ZEDELogDebug(kZEDECrashesLogTag, [] {
            return std::string("Application forwarder for info.plist key '") + kEnabledInfoKey +
                   "' disabled. It won't use swizzling.";
        });
        return;
    }
    ZEDELogDebug(kZEDECrashesLogTag, [] {
        return std::string("Application forwarder for info.plist key '") + kEnabledInfoKey +
               "' enabled. It may use swizzling.";
    });
    // Read from the standard defaults at this call, so the setting must already be stored;
    // changing it after forwarding is installed has no effect.
    if (!platform::UserDefaults::standard().boolForKey(kCrashOnExceptionsKey)) {
        ZEDELogInfo(kZEDECrashesLogTag, [] {
            return std::string("Catching uncaught exceptions thrown on the main thread disabled. Set `") +
                   kCrashOnExceptionsKey +
                   "` flag before SDK initialization, to allow crash on uncaught exceptions and the SDK can "
                   "report them.";
        });
        return;
    }
    // A second install would get forwardException back as the previous handler, and
    // forwardException would then call itself; call_once prevents that.
    std::call_once(forwardingOnce, [] {
        keptHandler = platform::setEventDispatchExceptionHandler(&forwardException);
        // The one handler takes both ways an exception leaves the application's
        // events: reported by the application and escaping the dispatch.
        ZEDELogDebug(kZEDECrashesLogTag, [] {
            return std::string("Selector 'reportException:' of class 'NSApplication' is swizzled.");
        });
        ZEDELogDebug(kZEDECrashesLogTag, [] {
            return std::string("Selector 'sendEvent:' of class 'NSApplication' is swizzled.");
        });
    });
}

platform::UncaughtException ZEDEApplicationForwarder::uncaughtExceptionFor(const std::exception& exception) {
    // An exception that already has the reported type keeps its own name, reason and stack.
    if (const auto* uncaught = dynamic_cast<const platform::UncaughtException*>(&exception)) {
        return *uncaught;
    }
    // current_exception names only the exception being handled, which is why this must run inside
    // that handling.
    std::vector<uint64_t> stack =
        ZEDECrashesUncaughtCXXExceptionHandlerManager::throwStackOf(std::current_exception());
    if (stack.empty()) {
        stack = platform::UncaughtException::currentCallStackReturnAddresses();
    }
    // typeid on a reference yields the dynamic type, so a subclass of std::runtime_error reports
    // its own demangled name.
    return platform::UncaughtException(platform::demangledTypeName(typeid(exception).name()),
                                       exception.what(), std::move(stack));
}

}  // namespace zedezedid
