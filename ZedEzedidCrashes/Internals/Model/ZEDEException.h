#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ZedEzedidCrashes/Internals/Model/ZEDEModelFields.h"
#include "ZedEzedidCrashes/Internals/Model/ZEDEStackFrame.h"

namespace zedezedid {

// An exception: the uncaught one of a crash, a handled error's, or the model
// a wrapper layer saved. Valid with a type and at least one frame. JSON order:
// type, message, stackTrace, wrapperSdkName, frames, innerExceptions.
class ZEDEException : public ZEDESerializableObject {
public:
    static constexpr const char kClassName[] = "ZEDEException";

    std::optional<std::string> type;
    std::optional<std::string> message;
    std::optional<std::string> stackTrace;
    std::optional<std::string> wrapperSdkName;
    ZEDEObjectList<ZEDEStackFrame> frames;
    ZEDEObjectList<ZEDEException> innerExceptions;

    const char* className() const override { return kClassName; }
    ZEDEJson serializeToDictionary() const override;
    // Requires type, then a non-empty frames list.
    bool isValid() const override;
    bool isEqual(const ZEDECoding& other) const override;
    void encodeWithCoder(ZEDECoder& coder) const override;
    void initWithCoder(ZEDEDecoder& coder) override;
};

}  // namespace zedezedid
