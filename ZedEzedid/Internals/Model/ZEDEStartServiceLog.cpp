/*
 * Adds the list of started service names to the base log for JSON output, equality and archiving.
 * Each override calls the ZEDEAbstractLog version first, then handles services.
 */
#include "ZedEzedid/Internals/Model/ZEDEStartServiceLog.h"

#include "ZedEzedid/Internals/Util/ZEDECoder.h"
#include "ZedEzedid/Internals/Util/ZEDEJsonMembers.h"

namespace zedezedid {

void ZEDEStartServiceLog::writeMembers(ZEDEJsonMembers& members) const {
    ZEDEAbstractLog::writeMembers(members);
    // Only an absent list is left out. An empty list is still written through putStrings, unlike
    // ZEDELogWithProperties, which omits an empty map.
    if (services) {
        members.putStrings("services", *services);
    }
}

bool ZEDEStartServiceLog::isEqual(const ZEDECoding& other) const {
    const auto* log = dynamic_cast<const ZEDEStartServiceLog*>(&other);
    return log && ZEDEAbstractLog::isEqual(other) && services == log->services;
}

void ZEDEStartServiceLog::encodeWithCoder(ZEDECoder& coder) const {
    ZEDEAbstractLog::encodeWithCoder(coder);
    coder.encodeStringArray("services", services);
}

void ZEDEStartServiceLog::initWithCoder(ZEDEDecoder& coder) {
    ZEDEAbstractLog::initWithCoder(coder);
    services = coder.decodeStringArray("services");
}

}  // namespace zedezedid
