#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "ZedEzedidCrashes/Internals/Model/ZEDEException.h"

namespace zedezedid {

// What a wrapper layer (an SDK for another language on top of the crash
// service) saves while its process crashes: its exception model, its own
// serialized exception (opaque here) and the crashed process's id. Never
// sent, so it has no validity rule and no value equality.
class ZEDEWrapperException : public ZEDESerializableObject {
public:
    static constexpr const char kClassName[] = "ZEDEWrapperException";

    std::shared_ptr<ZEDEException> modelException;
    std::optional<Data> exceptionData;
    std::optional<std::int64_t> processId;

    const char* className() const override { return kClassName; }
    // "modelException" (the model's own JSON), "processId", "exceptionData"
    // (Base64), each when present.
    ZEDEJson serializeToDictionary() const override;
    // Identity only.
    bool isEqual(const ZEDECoding& other) const override { return &other == this; }
    void encodeWithCoder(ZEDECoder& coder) const override;
    void initWithCoder(ZEDEDecoder& coder) override;
};

}  // namespace zedezedid
