/*
 * Carries an exception's name, reason and stack return addresses, captures the current stack,
 * demangles runtime type names, and keeps one process-wide handler in an atomic slot.
 */
#include "Platform/Foundation/UncaughtException.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <utility>

namespace platform {
namespace {

std::atomic<UncaughtExceptionHandler> handlerSlot{nullptr};

}  // namespace

UncaughtException::UncaughtException(std::string name, std::string reason,
                                     std::vector<uint64_t> callStackReturnAddresses)
    : name_(std::move(name)),
      reason_(std::move(reason)),
      callStackReturnAddresses_(std::move(callStackReturnAddresses)) {}

std::vector<uint64_t> UncaughtException::currentCallStackReturnAddresses() {
    constexpr int kMaxFrames = 512;
    void* frames[kMaxFrames];
    // backtrace fills at most 512 frames, so a deeper stack keeps only its innermost frames.
    int count = backtrace(frames, kMaxFrames);
    std::vector<uint64_t> addresses;
    // The first frame is this function itself.
    for (int i = 1; i < count; ++i) {
        addresses.push_back(reinterpret_cast<uint64_t>(frames[i]));
    }
    return addresses;
}

std::string demangledTypeName(const char* typeName) {
    if (typeName == nullptr) {
        return "";
    }
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer, which the unique_ptr frees with std::free on every
    // path.
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(typeName, nullptr, nullptr, &status), &std::free);
    // A nonzero status or null result falls back to the raw name unchanged.
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(typeName);
}

void setUncaughtExceptionHandler(UncaughtExceptionHandler handler) {
    handlerSlot.store(handler);
}

UncaughtExceptionHandler uncaughtExceptionHandler() {
    return handlerSlot.load();
}

}  // namespace platform
