#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "ZedEzedid/Internals/Model/CommonSchema/ZEDECommonSchemaLog.h"
#include "ZedEzedidAnalytics/Internals/Model/ZEDELogWithNameAndProperties.h"
#include "ZedEzedidAnalytics/Model/ZEDEEventProperties.h"

namespace zedezedid {

// One custom event, type "event". JSON and archive keys "id" (a random UUID
// given when the event is tracked) and "typedProperties" (an array of the
// properties' JSON objects), each only when set. A log without an id is not
// valid. Equality leaves the typed properties out.
//
// For a Dev Ozederiro target the event becomes a Common Schema log whose
// data is the property tree of the dotted names and whose metadata gives the
// type of each long, double and date-time value ("f" trees). The conversion
// works on a copy of the properties, which may belong to the caller.
class ZEDEEventLog : public ZEDELogWithNameAndProperties {
public:
    static constexpr const char kClassName[] = "ZEDEEventLog";

    ZEDEEventLog() { type = "event"; }

    std::optional<std::string> eventId;
    std::shared_ptr<ZEDEEventProperties> typedProperties;

    // The Common Schema type id of each typed-property type that has one
    // (strings and booleans have none).
    static const std::map<std::string, std::int64_t>& metadataTypeIdMapping();

    const char* className() const override { return kClassName; }
    bool isValid() const override;
    bool isEqual(const ZEDECoding& other) const override;
    void encodeWithCoder(ZEDECoder& coder) const override;
    void initWithCoder(ZEDEDecoder& coder) override;

    std::shared_ptr<ZEDECommonSchemaLog> toCommonSchemaLogForTargetToken(const std::string& token,
                                                                         std::int64_t flags) const override;
    // Fills the data and the metadata extension of `log` from the typed
    // properties; adds nothing without them.
    void setPropertiesAndMetadataForCSLog(ZEDECommonSchemaLog& log) const;
    // Places one property in the property tree under its dotted name and its
    // type id in the metadata tree. A name whose place is taken (by a value,
    // or by a value on its way) is refused with a warning, and leaves no
    // metadata behind.
    static bool addTypedProperty(const std::string& name, const ZEDETypedProperty& property,
                                 ZEDEPropertyTree& metadata, ZEDEPropertyTree& properties);
    // Stores the JSON value of `property` under `key` of `tree` unless the key
    // already holds one.
    static bool addTypedProperty(const ZEDETypedProperty& property, ZEDEPropertyTree& tree,
                                 const std::string& key);

protected:
    void writeMembers(ZEDEJsonMembers& members) const override;
};

}  // namespace zedezedid
