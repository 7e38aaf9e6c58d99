#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ZedEzedid/Internals/Util/ZEDECoding.h"

namespace zedezedid {

// The protocol part of a Common Schema log: ticket keys and the device's
// maker and model. JSON and archive keys "ticketKeys", "devMake", "devModel";
// null JSON when all are absent. Always valid.
class ZEDEProtocolExtension : public ZEDESerializableObject {
public:
    static constexpr const char kClassName[] = "ZEDEProtocolExtension";

    std::optional<std::vector<std::string>> ticketKeys;
    std::optional<std::string> devMake;
    std::optional<std::string> devModel;

    const char* className() const override { return kClassName; }
    ZEDEJson serializeToDictionary() const override;
    bool isEqual(const ZEDECoding& other) const override;
    void encodeWithCoder(ZEDECoder& coder) const override;
    void initWithCoder(ZEDEDecoder& coder) override;
};

}  // namespace zedezedid
