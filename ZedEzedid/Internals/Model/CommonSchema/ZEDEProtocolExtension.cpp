/*
 * Writes, compares and archives the protocol extension. One table, kFields, holds the two text
 * fields and is shared by the JSON, equality and archive code. ticketKeys is handled separately,
 * before that table.
 */
#include "ZedEzedid/Internals/Model/CommonSchema/ZEDEProtocolExtension.h"

#include "ZedEzedid/Internals/Util/ZEDEStringFields.h"

namespace zedezedid {
namespace {

const ZEDEStringFields<ZEDEProtocolExtension> kFields = {{"devMake", &ZEDEProtocolExtension::devMake},
                                                         {"devModel", &ZEDEProtocolExtension::devModel}};

}  // namespace

ZEDEJson ZEDEProtocolExtension::serializeToDictionary() const {
    // Starts as null, not as an empty object, so a value with nothing set serializes to null. The
    // first assignment turns it into an object.
    ZEDEJson json;
    if (ticketKeys) {
        json["ticketKeys"] = *ticketKeys;
    }
    for (const auto& [key, member] : kFields) {
        // Each absent field is left out rather than written as null.
        if (const auto& value = this->*member) {
            json[key] = *value;
        }
    }
    return json;
}

bool ZEDEProtocolExtension::isEqual(const ZEDECoding& other) const {
    const auto* extension = dynamic_cast<const ZEDEProtocolExtension*>(&other);
    return extension && ticketKeys == extension->ticketKeys &&
           ZEDEStringFieldsEqual(*this, *extension, kFields);
}

void ZEDEProtocolExtension::encodeWithCoder(ZEDECoder& coder) const {
    coder.encodeStringArray("ticketKeys", ticketKeys);
    ZEDEEncodeStringFields(*this, coder, kFields);
}

void ZEDEProtocolExtension::initWithCoder(ZEDEDecoder& coder) {
    ticketKeys = coder.decodeStringArray("ticketKeys");
    ZEDEDecodeStringFields(*this, coder, kFields);
}

}  // namespace zedezedid
