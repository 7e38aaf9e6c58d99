/*
 * Writes, compares and archives the client extension. The three text fields go through the shared
 * table kFields, and seq is handled after them.
 */
#include "ZedEzedid/Internals/Model/CommonSchema/ZEDESDKExtension.h"

#include "ZedEzedid/Internals/Util/ZEDEStringFields.h"

namespace zedezedid {
namespace {

const ZEDEStringFields<ZEDESDKExtension> kFields = {{"libVer", &ZEDESDKExtension::libVer},
                                                    {"epoch", &ZEDESDKExtension::epoch},
                                                    {"installId", &ZEDESDKExtension::installId}};

}  // namespace

ZEDEJson ZEDESDKExtension::serializeToDictionary() const {
    ZEDEJson json = ZEDEStringFieldsJson(*this, kFields);
    // A seq of 0 adds nothing, so an extension with no text fields and seq 0 still serializes to
    // null.
    if (seq != 0) {
        json["seq"] = seq;
    }
    return json;
}

bool ZEDESDKExtension::isEqual(const ZEDECoding& other) const {
    const auto* extension = dynamic_cast<const ZEDESDKExtension*>(&other);
    return extension && seq == extension->seq && ZEDEStringFieldsEqual(*this, *extension, kFields);
}

void ZEDESDKExtension::encodeWithCoder(ZEDECoder& coder) const {
    ZEDEEncodeStringFields(*this, coder, kFields);
    // seq is archived even when it is 0, unlike in the JSON, so decoding restores it exactly.
    coder.encodeInt64("seq", seq);
}

void ZEDESDKExtension::initWithCoder(ZEDEDecoder& coder) {
    ZEDEDecodeStringFields(*this, coder, kFields);
    seq = coder.decodeInt64("seq");
}

}  // namespace zedezedid
