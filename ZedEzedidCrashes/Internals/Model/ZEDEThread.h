#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ZedEzedidCrashes/Internals/Model/ZEDEException.h"
#include "ZedEzedidCrashes/Internals/Model/ZEDEModelFields.h"
#include "ZedEzedidCrashes/Internals/Model/ZEDEStackFrame.h"

namespace zedezedid {

// One thread of a crashed process. A new thread starts with an empty frames
// list; one read from an archive without frames has none at all. Valid with
// an id and at least one frame (the frames and the exception are not checked).
// JSON: "id", "name", "frames", "exception".
class ZEDEThread : public ZEDESerializableObject {
public:
    static constexpr const char kClassName[] = "ZEDEThread";

    ZEDEThread() : frames(std::vector<std::shared_ptr<ZEDEStackFrame>>{}) {}

    std::optional<std::int64_t> threadId;
    std::optional<std::string> name;
    ZEDEObjectList<ZEDEStackFrame> frames;
    // The exception that ended the process, on the crashed thread only.
    std::shared_ptr<ZEDEException> exception;

    const char* className() const override { return kClassName; }
    ZEDEJson serializeToDictionary() const override;
    bool isValid() const override;
    bool isEqual(const ZEDECoding& other) const override;
    void encodeWithCoder(ZEDECoder& coder) const override;
    void initWithCoder(ZEDEDecoder& coder) override;
};

}  // namespace zedezedid
