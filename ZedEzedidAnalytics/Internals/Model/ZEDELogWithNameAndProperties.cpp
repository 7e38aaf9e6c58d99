/*
 * Adds the optional "name" to the properties log. Every method delegates to ZEDELogWithProperties
 * first and then handles the name, so validation fails on a base problem before the name is
 * checked. Equality needs both the base fields and the name to match. JSON carries the name only
 * when it is set.
 */
#include "ZedEzedidAnalytics/Internals/Model/ZEDELogWithNameAndProperties.h"

#include "ZedEzedid/Internals/Util/ZEDECoder.h"
#include "ZedEzedid/Internals/Util/ZEDEJsonMembers.h"

namespace zedezedid {

void ZEDELogWithNameAndProperties::writeMembers(ZEDEJsonMembers& members) const {
    ZEDELogWithProperties::writeMembers(members);
    if (name) {
        members.putString("name", *name);
    }
}

bool ZEDELogWithNameAndProperties::isValid() const {
    if (!ZEDELogWithProperties::isValid()) {
        return false;
    }
    if (!name) {
        ZEDELogInvalidField(className(), "name");
        return false;
    }
    return true;
}

bool ZEDELogWithNameAndProperties::isEqual(const ZEDECoding& other) const {
    const auto* log = dynamic_cast<const ZEDELogWithNameAndProperties*>(&other);
    // The base comparison also receives other, so it can apply its own type check to it.
    return log && ZEDELogWithProperties::isEqual(other) && name == log->name;
}

void ZEDELogWithNameAndProperties::encodeWithCoder(ZEDECoder& coder) const {
    ZEDELogWithProperties::encodeWithCoder(coder);
    coder.encodeString("name", name);
}

void ZEDELogWithNameAndProperties::initWithCoder(ZEDEDecoder& coder) {
    ZEDELogWithProperties::initWithCoder(coder);
    name = coder.decodeString("name");
}

}  // namespace zedezedid
