#pragma once

#include <optional>

#include "ZedEzedid/Internals/Model/ZEDEAbstractLog.h"

namespace zedezedid {

// A log with string properties (the base of events and pages). "properties"
// is written only when it holds at least one entry.
class ZEDELogWithProperties : public ZEDEAbstractLog {
public:
    static constexpr const char kClassName[] = "ZEDELogWithProperties";

    std::optional<ZEDEStringDictionary> properties;

    const char* className() const override { return kClassName; }
    bool isEqual(const ZEDECoding& other) const override;
    void encodeWithCoder(ZEDECoder& coder) const override;
    void initWithCoder(ZEDEDecoder& coder) override;

protected:
    void writeMembers(ZEDEJsonMembers& members) const override;
};

}  // namespace zedezedid
