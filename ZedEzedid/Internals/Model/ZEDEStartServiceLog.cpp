#include "ZedEzedid/Internals/Model/ZEDEStartServiceLog.h"

#include "ZedEzedid/Internals/Util/ZEDECoder.h"

namespace zedezedid {

ZEDEJson ZEDEStartServiceLog::serializeToDictionary() const {
    ZEDEJson json = ZEDEAbstractLog::serializeToDictionary();
    if (services) {
        json["services"] = *services;
    }
    return json;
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
