/*
 * Sends a wrapping layer's log message through the client's logger, under the caller's tag and
 * level.
 */
#include "ZedEzedid/ZEDEWrapperLogger.h"

namespace zedezedid {

void ZEDEWrapperLogger::ZEDEWrapperLog(const ZEDELogMessageProvider& message, const std::string& tag,
                                       ZEDELogLevel level) {
    ZEDELogger::logMessage(message, level, tag, __FILE__, __func__, __LINE__);
}

}  // namespace zedezedid
