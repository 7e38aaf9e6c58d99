/*
 * Turns the terminate handler's record into a platform::UncaughtException: the type name is
 * demangled, a null message becomes empty text, and the throw's frames become the return
 * addresses, while the record itself is kept for info().
 */
#include "ZedEzedidCrashes/Internals/ZEDECrashesCXXExceptionWrapperException.h"

#include <string>
#include <vector>

namespace zedezedid {
namespace {

std::vector<uint64_t> returnAddresses(const ZEDECXXExceptionInfo* info) {
    // A null frame array gives no addresses; otherwise exactly frameCount entries are copied, so
    // frameCount must not exceed the array.
    if (info->frames == nullptr) {
        return {};
    }
    return std::vector<uint64_t>(info->frames, info->frames + info->frameCount);
}

}  // namespace

std::string ZEDECrashesCXXExceptionWrapperException::demangledTypeName(const char* typeName) {
    return platform::demangledTypeName(typeName);
}

ZEDECrashesCXXExceptionWrapperException::ZEDECrashesCXXExceptionWrapperException(
    const ZEDECXXExceptionInfo* info)
    : platform::UncaughtException(demangledTypeName(info->typeName),
                                  info->message != nullptr ? info->message : "", returnAddresses(info)),
      info_(info) {}

}  // namespace zedezedid
