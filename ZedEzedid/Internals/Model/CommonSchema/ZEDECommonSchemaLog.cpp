#include "ZedEzedid/Internals/Model/CommonSchema/ZEDECommonSchemaLog.h"

#include "ZedEzedid/Internals/Model/CommonSchema/ZEDEOrderedDictionary.h"
#include "ZedEzedid/Internals/Util/ZEDECoder.h"
#include "ZedEzedid/Internals/Util/ZEDEUtility.h"

namespace zedezedid {

ZEDEJson ZEDECommonSchemaLog::serializeToDictionary() const {
    ZEDEOrderedDictionary json(7);
    if (ver) {
        json.setObject(*ver, "ver");
    }
    if (name) {
        json.setObject(*name, "name");
    }
    if (timestamp) {
        json.setObject(ZEDEUtility::dateToISO8601(*timestamp), "time");
    }
    if (iKey) {
        json.setObject(*iKey, "iKey");
    }
    if (flags != 0) {
        json.setObject(flags, "flags");
    }
    if (ext) {
        json.setObject(ext->serializeToDictionary(), "ext");
    }
    if (data) {
        if (auto object = data->serializeToDictionary(); !object.is_null()) {
            json.setObject(std::move(object), "data");
        }
    }
    return std::move(json).takeJson();
}

bool ZEDECommonSchemaLog::isValid() const {
    const char* missing = !timestamp ? "timestamp" : !ver ? "ver" : !name ? "name" : nullptr;
    if (missing) {
        ZEDELogInvalidField(kClassName, missing);
        return false;
    }
    return true;
}

bool ZEDECommonSchemaLog::isEqual(const ZEDECoding& other) const {
    const auto* log = dynamic_cast<const ZEDECommonSchemaLog*>(&other);
    return log && ZEDEAbstractLog::isEqual(other) && ver == log->ver && name == log->name &&
           popSample == log->popSample && iKey == log->iKey && flags == log->flags && cV == log->cV &&
           ZEDEObjectsEqual(ext, log->ext) && ZEDEObjectsEqual(data, log->data);
}

void ZEDECommonSchemaLog::encodeWithCoder(ZEDECoder& coder) const {
    ZEDEAbstractLog::encodeWithCoder(coder);
    coder.encodeString("ver", ver);
    coder.encodeString("name", name);
    coder.encodeDouble("popSample", popSample);
    coder.encodeString("iKey", iKey);
    coder.encodeInt64("flags", flags);
    coder.encodeString("cV", cV);
    coder.encodeObject("ext", ext);
    coder.encodeObject("data", data);
}

void ZEDECommonSchemaLog::initWithCoder(ZEDEDecoder& coder) {
    ZEDEAbstractLog::initWithCoder(coder);
    ver = coder.decodeString("ver");
    name = coder.decodeString("name");
    popSample = coder.decodeDouble("popSample");
    iKey = coder.decodeString("iKey");
    flags = coder.decodeInt64("flags");
    cV = coder.decodeString("cV");
    ext = coder.decodeObject<ZEDECSExtensions>("ext");
    data = coder.decodeObject<ZEDECSData>("data");
}

}  // namespace zedezedid
