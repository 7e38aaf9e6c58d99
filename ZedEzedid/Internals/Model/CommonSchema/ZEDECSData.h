#pragma once

#include <optional>

#include "ZedEzedid/Internals/Model/CommonSchema/ZEDEPropertyTreeModel.h"

namespace zedezedid {

// The data part of a Common Schema log: the event's property tree. Its JSON
// lists "baseType" first and "baseData" second when present, then every other
// entry; no JSON without properties.
class ZEDECSData : public ZEDEPropertyTreeModel<ZEDECSData> {
public:
    static constexpr const char kClassName[] = "ZEDECSData";

    std::optional<ZEDEPropertyTree> properties() const { return tree(); }
    void setProperties(std::optional<ZEDEPropertyTree> properties) { setTree(std::move(properties)); }

    ZEDEJson serializeToDictionary() const override;
};

}  // namespace zedezedid
