#include "ZedEzedid/Internals/Context/Device/ZEDEHistoryInfo.h"
#include "ZedEzedid/Internals/Util/ZEDEArchiveClassRegistry.h"
#include "ZedEzedid/Model/ZEDEDevice.h"
#include "ZedEzedid/Model/ZEDEWrapperSdk.h"

namespace zedezedid {

std::map<std::string, ZEDEArchiveClassFactory> ZEDECoreArchiveClasses() {
    return {
        ZEDEArchiveClassEntry<ZEDEWrapperSdk>(),      ZEDEArchiveClassEntry<ZEDEDevice>(),
        ZEDEArchiveClassEntry<ZEDEHistoryInfo>(),     ZEDEArchiveClassEntry<ZEDESessionHistoryInfo>(),
        ZEDEArchiveClassEntry<ZEDETestSessionInfo>(), ZEDEArchiveClassEntry<ZEDEDeviceHistoryInfo>(),
    };
}

}  // namespace zedezedid
