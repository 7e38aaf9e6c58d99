#include "ZedEzedidCrashes/ZedEzedidCrashes/Internals/ZEDECrashesCXXExceptionWrapperException.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace zedezedid {
namespace {

// A null frames pointer yields no addresses, whatever frameCount says; otherwise frameCount
// addresses are copied from it.
std::vector<uint64_t> returnAddresses(const ZEDECXXExceptionInfo* info) {
    if (info->frames == nullptr) {
        return {};
    }
    return std::vector<uint64_t>(info->frames, info->frames + info->frameCount);
}

}  // namespace

// Returns a readable type name: null gives an empty string, and a name the demangler rejects comes
// back unchanged.
std::string ZEDECrashesCXXExceptionWrapperException::demangledTypeName(const char* typeName) {
    if (typeName == nullptr) {
        return "";
    }
    int status = 0;
    // The demangler returns a malloc'd buffer, released here with free when the function returns;
    // for example "St13runtime_error" becomes "std::runtime_error".
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(typeName, nullptr, nullptr, &status), &std::free);
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(typeName);
}

// info must not be null, since its fields are read here; a null message becomes empty, and the
// pointer itself is kept in info_.
ZEDECrashesCXXExceptionWrapperException::ZEDECrashesCXXExceptionWrapperException(
    const ZEDECXXExceptionInfo* info)
    : platform::UncaughtException(demangledTypeName(info->typeName),
                                  info->message != nullptr ? info->message : "", returnAddresses(info)),
      info_(info) {}

}  // namespace zedezedid
