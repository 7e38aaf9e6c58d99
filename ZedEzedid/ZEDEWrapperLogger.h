#pragma once

#include <string>

#include "ZedEzedid/Internals/Util/ZEDELogger.h"

namespace zedezedid {

// The logging entry of code that wraps the client (bindings for another
// language): its messages pass the same handler and level filter as the
// client's own, with this call as their source.
class ZEDEWrapperLogger {
public:
    static void ZEDEWrapperLog(const ZEDELogMessageProvider& message, const std::string& tag,
                               ZEDELogLevel level);
};

}  // namespace zedezedid
