#include "ZedEzedid/Internals/Util/ZEDECoding.h"

#include "ZedEzedid/Internals/Util/ZEDELogger.h"

namespace zedezedid {

void ZEDELogInvalidField(const char* className, const char* field, const std::source_location& where) {
    ZEDELog(
        ZEDELogLevel::Verbose, kZEDELogTag,
        [className, field] { return std::string(className) + ": \"" + field + "\" is not valid."; }, where);
}

}  // namespace zedezedid
