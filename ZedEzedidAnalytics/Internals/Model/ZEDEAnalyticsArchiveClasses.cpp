/*
 * Registers the analytics log and property classes with the archive class registry, so stored
 * analytics logs can be decoded again. std::call_once runs the registration once per process, even
 * when several threads call at the same moment; every later call returns at once.
 */
#include "ZedEzedidAnalytics/Internals/Model/ZEDEAnalyticsArchiveClasses.h"

#include <mutex>

#include "ZedEzedid/Internals/Util/ZEDEArchiveClassRegistry.h"
#include "ZedEzedidAnalytics/Internals/Model/ZEDEEventLog.h"
#include "ZedEzedidAnalytics/Internals/Model/ZEDEPageLog.h"
#include "ZedEzedidAnalytics/Internals/Model/ZEDEStartSessionLog.h"
#include "ZedEzedidAnalytics/Model/ZEDEEventProperties.h"

namespace zedezedid {

void ZEDERegisterAnalyticsArchiveClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        ZEDEArchiveClassRegistry::registerClass<ZEDELogWithNameAndProperties>();
        ZEDEArchiveClassRegistry::registerClass<ZEDEPageLog>();
        ZEDEArchiveClassRegistry::registerClass<ZEDEEventLog>();
        ZEDEArchiveClassRegistry::registerClass<ZEDEEventProperties>();
        ZEDEArchiveClassRegistry::registerClass<ZEDEStartSessionLog>();
    });
}

}  // namespace zedezedid
