/*
 * Base JSON, equality and archive for typed properties. Each kind calls these first and then adds
 * its "value".
 */
#include "ZedEzedid/Internals/Model/Properties/ZEDETypedProperty.h"

namespace zedezedid {

ZEDEJson ZEDETypedProperty::serializeToDictionary() const {
    // Starts as an empty object, so a property with no type and no name still gives {} rather than
    // null.
    ZEDEJson json = ZEDEJson::object();
    if (type) {
        json["type"] = *type;
    }
    if (name) {
        json["name"] = *name;
    }
    return json;
}

bool ZEDETypedProperty::isEqual(const ZEDECoding& other) const {
    const auto* property = dynamic_cast<const ZEDETypedProperty*>(&other);
    // The name is left out of equality, and each kind adds its value comparison on top of this
    // one.
    return property && type == property->type;
}

void ZEDETypedProperty::encodeWithCoder(ZEDECoder& coder) const {
    coder.encodeString("type", type);
    coder.encodeString("name", name);
}

void ZEDETypedProperty::initWithCoder(ZEDEDecoder& coder) {
    type = coder.decodeString("type");
    name = coder.decodeString("name");
}

}  // namespace zedezedid
