#pragma once

#include <exception>

namespace platform {

// What becomes of an exception that escapes the handling of an event. The
// application's event loop cannot carry an exception through, so its
// dispatch guard catches standard exceptions and hands them to the function
// in this one process-wide slot, on the main thread and from inside its
// catch clause (std::current_exception() is the exception); the guard then
// goes on with the next event. Crash reporting may put its own function in
// the slot and call the one it replaced.
using EventDispatchExceptionHandler = void (*)(const std::exception& exception);

// Installs `handler` (the default for null) and answers the one it replaces,
// never null. Safe to call from any thread.
EventDispatchExceptionHandler setEventDispatchExceptionHandler(EventDispatchExceptionHandler handler);

// Hands `exception` to the installed handler. For the dispatch guard.
void reportEventDispatchException(const std::exception& exception);

// The default: logs the exception's type and message at error priority and
// returns, so the application carries on.
void logEventDispatchException(const std::exception& exception);

}  // namespace platform
