#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ZedEzedid/Internals/Util/ZEDECoding.h"

namespace zedezedid {

// One image loaded in a crashed process. Valid with binaryId, startAddress,
// endAddress, name and path (checked in that order). JSON: "id",
// "startAddress", "endAddress", "name", "path", "architecture",
// "primaryArchitectureId", "architectureVariantId".
class ZEDEBinary : public ZEDESerializableObject {
public:
    static constexpr const char kClassName[] = "ZEDEBinary";

    // The image's identifier as lowercase hexadecimal (its build-id on Linux).
    std::optional<std::string> binaryId;
    std::optional<std::string> startAddress;
    std::optional<std::string> endAddress;
    std::optional<std::string> name;
    // Anonymous: no user's home folder in it.
    std::optional<std::string> path;
    std::optional<std::string> architecture;
    std::optional<std::int64_t> primaryArchitectureId;
    std::optional<std::int64_t> architectureVariantId;

    const char* className() const override { return kClassName; }
    ZEDEJson serializeToDictionary() const override;
    bool isValid() const override;
    bool isEqual(const ZEDECoding& other) const override;
    void encodeWithCoder(ZEDECoder& coder) const override;
    void initWithCoder(ZEDEDecoder& coder) override;
};

}  // namespace zedezedid
