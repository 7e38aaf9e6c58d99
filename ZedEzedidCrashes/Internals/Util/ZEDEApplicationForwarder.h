#pragma once

#include <exception>

#include "Platform/Foundation/UncaughtException.h"

namespace zedezedid {

// Brings standard exceptions that escape the application's event handlers to
// the crash service. The application's event guard hands such an exception
// to the process's dispatch-exception slot and goes on with the next event;
// forwarding puts a handler in that slot which first reports the exception
// as uncaught (the crash service records the crash and ends the process,
// unless a debugger is attached) and then calls the handler it replaced.
class ZEDEApplicationForwarder {
public:
    // The application's information key; forwarding is off only when it is
    // present and false.
    static constexpr const char kEnabledInfoKey[] = "ZedEzedidApplicationForwarderEnabled";
    // The setting that asks for a crash on such exceptions; absent is off.
    static constexpr const char kCrashOnExceptionsKey[] = "NSApplicationCrashOnExceptions";

    // With the information key not false and the setting on, installs the
    // forwarding handler, once per process; it is never taken out again.
    // Otherwise leaves the slot alone. Logs what it decided.
    static void registerForwarding();

    // What the forwarding handler reports for `exception`: an uncaught
    // exception as is; otherwise its demangled type, its message and the
    // stack it was thrown from when this thread's throw record holds it
    // (else the caller's stack). Call it while `exception` is being handled.
    static platform::UncaughtException uncaughtExceptionFor(const std::exception& exception);
};

}  // namespace zedezedid
