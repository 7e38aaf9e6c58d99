/*
 * Equality requires a page log that matches on every named-log base field.
 */
#include "ZedEzedidAnalytics/Internals/Model/ZEDEPageLog.h"

namespace zedezedid {

bool ZEDEPageLog::isEqual(const ZEDECoding& other) const {
    return dynamic_cast<const ZEDEPageLog*>(&other) && ZEDELogWithNameAndProperties::isEqual(other);
}

}  // namespace zedezedid
