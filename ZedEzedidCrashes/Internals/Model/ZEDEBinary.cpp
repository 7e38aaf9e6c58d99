/*
 * Drives ZEDEBinary's JSON form, validity check, equality and archiving from one table of its six
 * string fields. All four walk the same keys in the same order, and only the two architecture
 * numbers are handled one by one. Adding a string field takes one table row, whose key is used
 * both in JSON and in the archive.
 */
#include "ZedEzedidCrashes/Internals/Model/ZEDEBinary.h"

#include "ZedEzedidCrashes/Internals/Model/ZEDEModelFields.h"

namespace zedezedid {
namespace {

// One row per string field; key names the field in JSON and in the archive alike.
struct StringField {
    const char* key;
    // The name validity messages use.
    const char* field;
    // Pointer to the member, read and written through this->*member so one loop serves every
    // field.
    std::optional<std::string> ZEDEBinary::*member;
    bool required;
};

// Row order fixes the JSON and archive key order and which missing field is reported first: with
// binaryId and name both absent, only "binaryId" is logged before returning false.
constexpr StringField kStrings[] = {
    {"id", "binaryId", &ZEDEBinary::binaryId, true},
    {"startAddress", "startAddress", &ZEDEBinary::startAddress, true},
    {"endAddress", "endAddress", &ZEDEBinary::endAddress, true},
    {"name", "name", &ZEDEBinary::name, true},
    {"path", "path", &ZEDEBinary::path, true},
    {"architecture", "architecture", &ZEDEBinary::architecture, false},
};

}  // namespace

ZEDEJson ZEDEBinary::serializeToDictionary() const {
    ZEDEJson json = ZEDEJson::object();
    for (const StringField& field : kStrings) {
        ZEDEPutString(json, field.key, this->*field.member);
    }
    ZEDEPutNumber(json, "primaryArchitectureId", primaryArchitectureId);
    ZEDEPutNumber(json, "architectureVariantId", architectureVariantId);
    return json;
}

bool ZEDEBinary::isValid() const {
    for (const StringField& field : kStrings) {
        // Only rows marked required are checked, so an absent architecture never makes a binary
        // invalid.
        if (field.required && !(this->*field.member)) {
            ZEDELogInvalidField(kClassName, field.field);
            return false;
        }
    }
    return true;
}

bool ZEDEBinary::isEqual(const ZEDECoding& other) const {
    const auto* binary = dynamic_cast<const ZEDEBinary*>(&other);
    if (!binary) {
        return false;
    }
    for (const StringField& field : kStrings) {
        // Optional comparison: two absent values match, absent against present does not.
        if (this->*field.member != binary->*field.member) {
            return false;
        }
    }
    return primaryArchitectureId == binary->primaryArchitectureId &&
           architectureVariantId == binary->architectureVariantId;
}

void ZEDEBinary::encodeWithCoder(ZEDECoder& coder) const {
    for (const StringField& field : kStrings) {
        coder.encodeString(field.key, this->*field.member);
    }
    ZEDEEncodeNumber(coder, "primaryArchitectureId", primaryArchitectureId);
    ZEDEEncodeNumber(coder, "architectureVariantId", architectureVariantId);
}

void ZEDEBinary::initWithCoder(ZEDEDecoder& coder) {
    for (const StringField& field : kStrings) {
        this->*field.member = coder.decodeString(field.key);
    }
    primaryArchitectureId = ZEDEDecodeNumber(coder, "primaryArchitectureId");
    architectureVariantId = ZEDEDecodeNumber(coder, "architectureVariantId");
}

}  // namespace zedezedid
