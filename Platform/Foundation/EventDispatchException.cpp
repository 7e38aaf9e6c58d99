/*
 * Keeps the handler for exceptions that escape event handling in one atomic function-pointer slot,
 * filled with the logging default. Setting swaps it atomically, and reporting loads and calls
 * whatever is installed at that moment.
 */
#include "Platform/Foundation/EventDispatchException.h"

#include <syslog.h>

#include <atomic>
#include <string>
#include <typeinfo>

#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/UncaughtException.h"

namespace platform {
namespace {

std::atomic<EventDispatchExceptionHandler> handlerSlot{&logEventDispatchException};

}  // namespace

EventDispatchExceptionHandler setEventDispatchExceptionHandler(EventDispatchExceptionHandler handler) {
    // Null puts the default back, so the slot is never null and reporting calls it without a
    // check.
    return handlerSlot.exchange(handler != nullptr ? handler : &logEventDispatchException);
}

void reportEventDispatchException(const std::exception& exception) {
    handlerSlot.load()(exception);
}

void logEventDispatchException(const std::exception& exception) {
    // typeid on a reference to a polymorphic type names the dynamic type, such as
    // std::runtime_error rather than std::exception.
    Log::write(LOG_ERR, "An exception escaped the handling of an event: " +
                            demangledTypeName(typeid(exception).name()) + ": " + exception.what());
}

}  // namespace platform
