#include "ZedEzedidAnalytics/Internals/Model/ZEDELogWithNameAndProperties.h"

#include "ZedEzedid/Internals/Util/ZEDECoder.h"

namespace zedezedid {

ZEDEJson ZEDELogWithNameAndProperties::serializeToDictionary() const {
    ZEDEJson json = ZEDELogWithProperties::serializeToDictionary();
    if (name) {
        json["name"] = *name;
    }
    return json;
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
