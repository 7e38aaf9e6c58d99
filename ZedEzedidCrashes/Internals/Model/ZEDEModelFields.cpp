/*
 * Archives byte data as Base64 text through the string coder and turns it back into bytes.
 */
#include "ZedEzedidCrashes/Internals/Model/ZEDEModelFields.h"

#include "Platform/Foundation/Base64.h"

namespace zedezedid {

void ZEDEEncodeData(ZEDECoder& coder, const char* key, const std::optional<Data>& value) {
    if (value) {
        coder.encodeString(key, platform::Base64::encode(*value));
    }
}

std::optional<Data> ZEDEDecodeData(ZEDEDecoder& coder, const char* key) {
    std::optional<std::string> text = coder.decodeString(key);
    if (!text) {
        return std::nullopt;
    }
    std::optional<std::vector<std::uint8_t>> bytes = platform::Base64::decode(*text);
    // Text that is present but not valid Base64 fails the read as a wrong type and yields absent;
    // absent text yields absent without failing.
    if (!bytes) {
        coder.failWrongType(key);
        return std::nullopt;
    }
    return Data(bytes->begin(), bytes->end());
}

}  // namespace zedezedid
