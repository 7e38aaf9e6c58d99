#pragma once

#include <optional>
#include <string>

#include "ZedEzedid/Internals/Model/ZEDELogWithProperties.h"

namespace zedezedid {

// A log with a name: the base of page views and events. JSON and archive key
// "name", written only when set; a log without a name is not valid.
class ZEDELogWithNameAndProperties : public ZEDELogWithProperties {
public:
    static constexpr const char kClassName[] = "ZEDELogWithNameAndProperties";

    std::optional<std::string> name;

    const char* className() const override { return kClassName; }
    bool isValid() const override;
    bool isEqual(const ZEDECoding& other) const override;
    void encodeWithCoder(ZEDECoder& coder) const override;
    void initWithCoder(ZEDEDecoder& coder) override;

protected:
    void writeMembers(ZEDEJsonMembers& members) const override;
};

}  // namespace zedezedid
