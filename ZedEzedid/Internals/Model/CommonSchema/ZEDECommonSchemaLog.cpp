/*
 * Turns a Common Schema log into JSON members, checks its required fields, compares it and
 * archives it. The archive methods call the base log first and then handle their own keys, and
 * decoding reads those keys in the same sequence. A "data" object that serializes to null adds no
 * member.
 */
#include "ZedEzedid/Internals/Model/CommonSchema/ZEDECommonSchemaLog.h"

#include "ZedEzedid/Internals/Util/ZEDECoder.h"
#include "ZedEzedid/Internals/Util/ZEDEJsonMembers.h"
#include "ZedEzedid/Internals/Util/ZEDEUtility.h"

namespace zedezedid {

// Only the Common Schema fields: none of the base log's members.
void ZEDECommonSchemaLog::writeMembers(ZEDEJsonMembers& members) const {
    if (ver) {
        members.putString("ver", *ver);
    }
    if (name) {
        members.putString("name", *name);
    }
    if (timestamp) {
        members.putString("time", ZEDEUtility::dateToISO8601(*timestamp));
    }
    if (iKey) {
        members.putString("iKey", *iKey);
    }
    // A flags value of 0 writes nothing, so in JSON a log with flags 0 looks the same as one whose
    // flags were never set.
    if (flags != 0) {
        members.putNumber("flags", flags);
    }
    if (ext) {
        members.putObject("ext", *ext);
    }
    if (data) {
        // A data object with nothing set serializes to null and is skipped here, so "data": null
        // is never written.
        if (auto object = data->serializeToDictionary(); !object.is_null()) {
            members.putJson("data", std::move(object));
        }
    }
}

bool ZEDECommonSchemaLog::isValid() const {
    // Only the first missing field, in this order, is logged: a log with no timestamp and no ver
    // reports "timestamp" alone.
    const char* missing = !timestamp ? "timestamp" : !ver ? "ver" : !name ? "name" : nullptr;
    if (missing) {
        ZEDELogInvalidField(kClassName, missing);
        return false;
    }
    return true;
}

bool ZEDECommonSchemaLog::isEqual(const ZEDECoding& other) const {
    const auto* log = dynamic_cast<const ZEDECommonSchemaLog*>(&other);
    // The base isEqual compares the shared fields. The data and extensions are compared through
    // ZEDEObjectsEqual, and every other field is compared with ==.
    return log && ZEDEAbstractLog::isEqual(other) && ver == log->ver && name == log->name &&
           popSample == log->popSample && iKey == log->iKey && flags == log->flags && cV == log->cV &&
           ZEDEObjectsEqual(ext, log->ext) && ZEDEObjectsEqual(data, log->data);
}

void ZEDECommonSchemaLog::encodeWithCoder(ZEDECoder& coder) const {
    // The base keys come first. initWithCoder must read the same keys that are written here.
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
