/*
 * Registers the crash model types with the archive class registry so that archives holding them
 * can be read back.
 */
#include "ZedEzedidCrashes/ZedEzedidCrashes/Internals/Model/ZEDECrashesArchiveClasses.h"

#include <mutex>

#include "ZedEzedid/Internals/Util/ZEDEArchiveClassRegistry.h"
#include "ZedEzedidCrashes/ZedEzedidCrashes/Internals/Model/ZEDEAppleErrorLog.h"
#include "ZedEzedidCrashes/ZedEzedidCrashes/Internals/Model/ZEDEBinary.h"
#include "ZedEzedidCrashes/ZedEzedidCrashes/Internals/Model/ZEDEException.h"
#include "ZedEzedidCrashes/ZedEzedidCrashes/Internals/Model/ZEDEHandledErrorLog.h"
#include "ZedEzedidCrashes/ZedEzedidCrashes/Internals/Model/ZEDEStackFrame.h"
#include "ZedEzedidCrashes/ZedEzedidCrashes/Internals/Model/ZEDEThread.h"
#include "ZedEzedidCrashes/ZedEzedidCrashes/Internals/Model/ZEDEWrapperException.h"
#include "ZedEzedidCrashes/ZedEzedidCrashes/Model/ZEDEErrorAttachmentLog.h"

namespace zedezedid {

void ZEDERegisterCrashesArchiveClasses() {
    // call_once makes repeated or concurrent calls register each type only once per process; a
    // caller racing another waits until the first registration has finished.
    static std::once_flag once;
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
