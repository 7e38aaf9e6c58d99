#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

#include "ZedEzedidCrashes/Internals/ZEDECrashesCXXExceptionWrapperException.h"

namespace zedezedid {

// Told about a C++ exception nothing caught, just before the process ends.
// Runs inside the terminate handler; it must not add or remove handlers.
using ZEDECXXExceptionHandler = void (*)(const ZEDECXXExceptionInfo* info);

// The stack of a thread's last throw, made on the thread's first recorded
// throw and freed when the thread ends.
struct ZEDECXXThrowRecord {
    static constexpr int kMaxFrames = 128;
    // The object of the last recorded throw.
    void* thrownObject;
    // Return addresses of the throwing stack, innermost first; the first one
    // lies in the program's own throw function.
    uintptr_t frames[kMaxFrames];
    int32_t frameCount;
};

// Brings uncaught C++ exceptions to the crash service: a terminate handler,
// in place while at least one handler is registered, calls the handlers with
// the exception's type, message and the stack it was thrown from.
class ZEDECrashesUncaughtCXXExceptionHandlerManager {
public:
    // Appends `handler` (duplicates allowed); the first one installs the
    // terminate handler.
    static void addCXXExceptionHandler(ZEDECXXExceptionHandler handler);
    // Removes the first entry equal to `handler`. Removing the last one puts
    // the previous terminate handler back, unless somebody installed another
    // one after ours: that one stays in force.
    static void removeCXXExceptionHandler(ZEDECXXExceptionHandler handler);
    static std::size_t countCXXExceptionHandler();

    // The stack `exception` was thrown from on this thread, innermost first
    // and without the throw function's own frame; empty when no handler is
    // installed (nothing is recorded then) or this thread's last recorded
    // throw was another exception.
    static std::vector<uint64_t> throwStackOf(const std::exception_ptr& exception);

    // For the program's own throw function: this thread's record to fill, or
    // null when no terminate handler is installed or no memory is left.
    static ZEDECXXThrowRecord* throwRecordForRecording();
};

}  // namespace zedezedid
