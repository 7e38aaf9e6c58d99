#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ZedEzedid/Internals/Util/ZEDECoding.h"

namespace zedezedid {

// The client part of a Common Schema log: "libVer" (name-version), the
// "epoch" of this process's log sequence, the "installId" (upper-case UUID
// text) and the sequence number "seq" (written only when not 0). Null JSON
// when nothing is written. Always valid.
class ZEDESDKExtension : public ZEDESerializableObject {
public:
    static constexpr const char kClassName[] = "ZEDESDKExtension";

    std::optional<std::string> libVer;
    std::optional<std::string> epoch;
    std::optional<std::string> installId;
    std::int64_t seq = 0;

    const char* className() const override { return kClassName; }
    ZEDEJson serializeToDictionary() const override;
    bool isEqual(const ZEDECoding& other) const override;
    void encodeWithCoder(ZEDECoder& coder) const override;
    void initWithCoder(ZEDEDecoder& coder) override;
};

}  // namespace zedezedid
