#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ZedEzedid/Internals/Util/ZEDECoding.h"

namespace zedezedid {

// One frame of a crashed thread or of an exception. Crash logs fill only the
// address and the code; wrapper layers may fill the rest. Never invalid.
// JSON and archive keys are the field names.
class ZEDEStackFrame : public ZEDESerializableObject {
public:
    static constexpr const char kClassName[] = "ZEDEStackFrame";

    // Instruction address as hexadecimal text.
    std::optional<std::string> address;
    // "symbol + offset" or "0xbase + offset".
    std::optional<std::string> code;
    // "className" in JSON and archives (className() names the model class).
    std::optional<std::string> frameClassName;
    std::optional<std::string> methodName;
    std::optional<std::int64_t> lineNumber;
    std::optional<std::string> fileName;

    const char* className() const override { return kClassName; }
    ZEDEJson serializeToDictionary() const override;
    bool isEqual(const ZEDECoding& other) const override;
    void encodeWithCoder(ZEDECoder& coder) const override;
    void initWithCoder(ZEDEDecoder& coder) override;
};

}  // namespace zedezedid
