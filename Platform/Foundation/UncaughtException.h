#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace platform {

// An exception the application means crash reporting to see when nothing
// catches it: a name (its kind, "std::runtime_error"), a reason (its
// message) and the return addresses of the stack where it was made.
class UncaughtException : public std::exception {
public:
    UncaughtException(std::string name, std::string reason,
                      std::vector<uint64_t> callStackReturnAddresses = {});

    const std::string& name() const { return name_; }
    const std::string& reason() const { return reason_; }
    // Innermost first; empty when none were recorded.
    const std::vector<uint64_t>& callStackReturnAddresses() const { return callStackReturnAddresses_; }

    const char* what() const noexcept override { return reason_.c_str(); }

    // The return addresses of the caller's stack, innermost first, for a new
    // exception to carry.
    static std::vector<uint64_t> currentCallStackReturnAddresses();

private:
    std::string name_;
    std::string reason_;
    std::vector<uint64_t> callStackReturnAddresses_;
};

// The readable form of a type name as the C++ runtime gives it
// ("St13runtime_error" becomes "std::runtime_error"); the name itself when it
// does not demangle, "" for null.
std::string demangledTypeName(const char* typeName);

// The process-wide slot for the function that receives an exception nothing
// caught, just before the process ends. One slot for the whole process:
// whoever installs a handler keeps the previous one and calls it on. Safe to
// read and set from any thread.
using UncaughtExceptionHandler = void (*)(const UncaughtException& exception);

// Installs `handler` (null to clear the slot).
void setUncaughtExceptionHandler(UncaughtExceptionHandler handler);

// The handler in the slot, or null.
UncaughtExceptionHandler uncaughtExceptionHandler();

}  // namespace platform
