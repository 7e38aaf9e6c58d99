/*
 * Builds the registry of the core's archivable model classes: a map from a string key to a
 * factory, with one entry per listed type produced by ZEDEArchiveClassEntry. Code that decodes
 * archives can use this map to turn a stored key back into a new object of the right type.
 * Devices, the history records, the log types, the Common Schema parts and the typed properties
 * all appear here.
 */
#include "ZedEzedid/Internals/Context/Device/ZEDEHistoryInfo.h"
#include "ZedEzedid/Internals/Context/UserId/ZEDEUserIdHistoryInfo.h"
#include "ZedEzedid/Internals/Model/CommonSchema/ZEDECommonSchemaLog.h"
#include "ZedEzedid/Internals/Model/Properties/ZEDETypedProperty.h"
#include "ZedEzedid/Internals/Model/ZEDECustomPropertiesLog.h"
#include "ZedEzedid/Internals/Model/ZEDELogWithProperties.h"
#include "ZedEzedid/Internals/Model/ZEDEStartServiceLog.h"
#include "ZedEzedid/Internals/Util/ZEDEArchiveClassRegistry.h"
#include "ZedEzedid/Model/ZEDEDevice.h"
#include "ZedEzedid/Model/ZEDEWrapperSdk.h"

namespace zedezedid {

// Each line adds one type through ZEDEArchiveClassEntry. The result is a std::map, so listing
// order has no effect on lookup. If two entries produce the same key, the map's initializer-list
// construction keeps the first and drops the later one. A type left off this list gets no factory
// from this function.
std::map<std::string, ZEDEArchiveClassFactory> ZEDECoreArchiveClasses() {
    // One class a line.
    // clang-format off
    return {
        ZEDEArchiveClassEntry<ZEDEWrapperSdk>(),
        ZEDEArchiveClassEntry<ZEDEDevice>(),
        ZEDEArchiveClassEntry<ZEDEHistoryInfo>(),
        ZEDEArchiveClassEntry<ZEDESessionHistoryInfo>(),
        ZEDEArchiveClassEntry<ZEDETestSessionInfo>(),
        ZEDEArchiveClassEntry<ZEDEDeviceHistoryInfo>(),
        ZEDEArchiveClassEntry<ZEDEUserIdHistoryInfo>(),
        ZEDEArchiveClassEntry<ZEDEAbstractLog>(),
        ZEDEArchiveClassEntry<ZEDEStartServiceLog>(),
        ZEDEArchiveClassEntry<ZEDELogWithProperties>(),
        ZEDEArchiveClassEntry<ZEDECustomPropertiesLog>(),
        ZEDEArchiveClassEntry<ZEDECommonSchemaLog>(),
        ZEDEArchiveClassEntry<ZEDECSExtensions>(),
        ZEDEArchiveClassEntry<ZEDEMetadataExtension>(),
        ZEDEArchiveClassEntry<ZEDEProtocolExtension>(),
        ZEDEArchiveClassEntry<ZEDEUserExtension>(),
        ZEDEArchiveClassEntry<ZEDEDeviceExtension>(),
        ZEDEArchiveClassEntry<ZEDEOSExtension>(),
        ZEDEArchiveClassEntry<ZEDEAppExtension>(),
        ZEDEArchiveClassEntry<ZEDENetExtension>(),
        ZEDEArchiveClassEntry<ZEDESDKExtension>(),
        ZEDEArchiveClassEntry<ZEDELocExtension>(),
        ZEDEArchiveClassEntry<ZEDECSData>(),
        ZEDEArchiveClassEntry<ZEDETypedProperty>(),
        ZEDEArchiveClassEntry<ZEDEStringTypedProperty>(),
        ZEDEArchiveClassEntry<ZEDEBooleanTypedProperty>(),
        ZEDEArchiveClassEntry<ZEDEDateTimeTypedProperty>(),
        ZEDEArchiveClassEntry<ZEDELongTypedProperty>(),
        ZEDEArchiveClassEntry<ZEDEDoubleTypedProperty>(),
    };
    // clang-format on
}

}  // namespace zedezedid
