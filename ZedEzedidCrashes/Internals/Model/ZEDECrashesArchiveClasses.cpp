/*
 * Registers each crash model type with the archive class registry once per process, so archived
 * crash logs and the objects nested in them can be rebuilt by type when read back.
 */
#include "ZedEzedidCrashes/Internals/Model/ZEDECrashesArchiveClasses.h"

#include <mutex>

#include "ZedEzedid/Internals/Util/ZEDEArchiveClassRegistry.h"
#include "ZedEzedidCrashes/Internals/Model/ZEDEAppleErrorLog.h"
#include "ZedEzedidCrashes/Internals/Model/ZEDEBinary.h"
#include "ZedEzedidCrashes/Internals/Model/ZEDEException.h"
#include "ZedEzedidCrashes/Internals/Model/ZEDEHandledErrorLog.h"
#include "ZedEzedidCrashes/Internals/Model/ZEDEStackFrame.h"
#include "ZedEzedidCrashes/Internals/Model/ZEDEThread.h"
#include "ZedEzedidCrashes/Internals/Model/ZEDEWrapperException.h"
#include "ZedEzedidCrashes/Model/ZEDEErrorAttachmentLog.h"

namespace zedezedid {

void ZEDERegisterCrashesArchiveClasses() {
    static std::once_flag once;
    // std::call_once runs the lambda a single time even when several threads call together; the
    // others wait until it has finished, and if it throws the flag stays unset so the next call
    // retries.
    std::call_once(once, [] {
        ZEDEArchiveClassRegistry::registerClass<ZEDEStackFrame>();
        ZEDEArchiveClassRegistry::registerClass<ZEDEException>();
        ZEDEArchiveClassRegistry::registerClass<ZEDEThread>();
        ZEDEArchiveClassRegistry::registerClass<ZEDEBinary>();
        ZEDEArchiveClassRegistry::registerClass<ZEDEWrapperException>();
        ZEDEArchiveClassRegistry::registerClass<ZEDEAppleErrorLog>();
        ZEDEArchiveClassRegistry::registerClass<ZEDEHandledErrorLog>();
        ZEDEArchiveClassRegistry::registerClass<ZEDEErrorAttachmentLog>();
    });
}

}  // namespace zedezedid
