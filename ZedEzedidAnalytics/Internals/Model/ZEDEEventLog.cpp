/*
 * Serializes, validates and compares event logs by adding the event id and typed properties on top
 * of the named-log base. Each method runs the base class's version first, so the name and
 * properties are written, checked or restored before the event's own fields. JSON and archive use
 * the same keys, "id" and "typedProperties".
 */
#include "ZedEzedidAnalytics/Internals/Model/ZEDEEventLog.h"

#include "ZedEzedid/Internals/Util/ZEDECoder.h"
#include "ZedEzedid/Internals/Util/ZEDEJsonMembers.h"

namespace zedezedid {

const std::map<std::string, std::int64_t>& ZEDEEventLog::metadataTypeIdMapping() {
    // Built on the first call under the language's thread-safe static initialization, then shared
    // by every later lookup in addTypedProperty.
    static const std::map<std::string, std::int64_t> mapping{
        {ZEDELongTypedProperty::kType, 4},
        {ZEDEDoubleTypedProperty::kType, 6},
        {ZEDEDateTimeTypedProperty::kType, 9},
    };
    return mapping;
}

void ZEDEEventLog::writeMembers(ZEDEJsonMembers& members) const {
    ZEDELogWithNameAndProperties::writeMembers(members);
    if (eventId) {
        members.putString("id", *eventId);
    }
    if (typedProperties) {
        members.putJson("typedProperties", typedProperties->serializeToArray());
    }
}

bool ZEDEEventLog::isValid() const {
    if (!ZEDELogWithNameAndProperties::isValid()) {
        return false;
    }
    // Reached only after the base has accepted the name and properties, so an event missing both
    // reports the name first.
    if (!eventId) {
        ZEDELogInvalidField(className(), "eventId");
        return false;
    }
    return true;
}

bool ZEDEEventLog::isEqual(const ZEDECoding& other) const {
    const auto* log = dynamic_cast<const ZEDEEventLog*>(&other);
    return log && ZEDELogWithNameAndProperties::isEqual(other) && eventId == log->eventId;
}

void ZEDEEventLog::encodeWithCoder(ZEDECoder& coder) const {
    ZEDELogWithNameAndProperties::encodeWithCoder(coder);
    coder.encodeString("id", eventId);
    coder.encodeObject("typedProperties", typedProperties);
}

void ZEDEEventLog::initWithCoder(ZEDEDecoder& coder) {
    ZEDELogWithNameAndProperties::initWithCoder(coder);
    eventId = coder.decodeString("id");
    // Decoded after the base fields, in the same order encodeWithCoder wrote them.
    typedProperties = coder.decodeObject<ZEDEEventProperties>("typedProperties");
}

}  // namespace zedezedid
