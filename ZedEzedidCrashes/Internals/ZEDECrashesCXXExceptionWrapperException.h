#pragma once

#include <cstdint>

#include "Platform/Foundation/UncaughtException.h"

namespace zedezedid {

// What the terminate handler learns about a C++ exception nothing caught,
// kept in storage the handler owns while the process ends.
struct ZEDECXXExceptionInfo {
    // The exception object itself.
    const void* exceptionObject = nullptr;
    // The type's name as the C++ runtime gives it (mangled, "St13runtime_error"); may be null.
    const char* typeName = nullptr;
    // what() of a standard exception, or the text of a thrown string; may be null.
    const char* message = nullptr;
    uint32_t frameCount = 0;
    // Return addresses of the stack the exception was thrown from.
    const uintptr_t* frames = nullptr;
};

// An uncaught C++ exception in the form the uncaught-exception handler
// records: name = the demangled type ("std::runtime_error"; the raw name when
// it does not demangle; "" without one), reason = the message ("" without
// one), return addresses = the throw's stack.
class ZEDECrashesCXXExceptionWrapperException : public platform::UncaughtException {
public:
    // `info` is not owned and must outlive the exception.
    explicit ZEDECrashesCXXExceptionWrapperException(const ZEDECXXExceptionInfo* info);

    const ZEDECXXExceptionInfo* info() const { return info_; }

    // The demangled form of a type name as above.
    static std::string demangledTypeName(const char* typeName);

private:
    const ZEDECXXExceptionInfo* info_;
};

}  // namespace zedezedid
