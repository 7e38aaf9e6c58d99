/*
 * Adds a string-to-string properties map to the base log for JSON output, equality and archiving.
 * Each override calls the ZEDEAbstractLog version first.
 */
#include "ZedEzedid/Internals/Model/ZEDELogWithProperties.h"

#include "ZedEzedid/Internals/Util/ZEDECoder.h"
#include "ZedEzedid/Internals/Util/ZEDEJsonMembers.h"

namespace zedezedid {

void ZEDELogWithProperties::writeMembers(ZEDEJsonMembers& members) const {
    ZEDEAbstractLog::writeMembers(members);
    // Absent and empty maps are both left out of the JSON. isEqual still tells them apart, since
    // nullopt is not equal to an empty map.
    if (properties && !properties->empty()) {
        members.putStringDictionary("properties", *properties);
    }
}

bool ZEDELogWithProperties::isEqual(const ZEDECoding& other) const {
    const auto* log = dynamic_cast<const ZEDELogWithProperties*>(&other);
    return log && ZEDEAbstractLog::isEqual(other) && properties == log->properties;
}

void ZEDELogWithProperties::encodeWithCoder(ZEDECoder& coder) const {
    ZEDEAbstractLog::encodeWithCoder(coder);
    // The optional map goes to the coder as it is, without the empty-map check that writeMembers
    // applies.
    coder.encodeStringDictionary("properties", properties);
}

void ZEDELogWithProperties::initWithCoder(ZEDEDecoder& coder) {
    ZEDEAbstractLog::initWithCoder(coder);
    properties = coder.decodeStringDictionary("properties");
}

}  // namespace zedezedid
