#pragma once

#include <optional>

#include "ZedEzedid/Internals/Model/ZEDEAbstractLog.h"
#include "ZedEzedid/Model/ZEDECustomProperties.h"

namespace zedezedid {

// Carries the installation's custom properties. Type "customProperties";
// "properties" is an array with one object per entry, in key order:
// {"name", "type": "clear"} or {"name", "type", "value"} with the types
// "boolean", "number", "dateTime" and "string".
class ZEDECustomPropertiesLog : public ZEDEAbstractLog {
public:
    static constexpr const char kClassName[] = "ZEDECustomPropertiesLog";

    ZEDECustomPropertiesLog() { type = "customProperties"; }

    std::optional<ZEDECustomPropertyMap> properties;

    // The JSON object of one value, without its name.
    static ZEDEJson serializeProperty(const ZEDECustomPropertyValue& value);

    const char* className() const override { return kClassName; }
    // The base rule, then at least one property.
    bool isValid() const override;
    bool isEqual(const ZEDECoding& other) const override;
    void encodeWithCoder(ZEDECoder& coder) const override;
    void initWithCoder(ZEDEDecoder& coder) override;

protected:
    void writeMembers(ZEDEJsonMembers& members) const override;
};

}  // namespace zedezedid
