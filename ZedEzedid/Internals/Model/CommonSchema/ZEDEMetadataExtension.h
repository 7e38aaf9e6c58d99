#pragma once

#include <optional>

#include "ZedEzedid/Internals/Model/CommonSchema/ZEDEPropertyTreeModel.h"

namespace zedezedid {

// The metadata part of a Common Schema log: a dictionary whose entries become
// the members of the "metadata" object (no JSON without one).
class ZEDEMetadataExtension : public ZEDEPropertyTreeModel<ZEDEMetadataExtension> {
public:
    static constexpr const char kClassName[] = "ZEDEMetadataExtension";

    std::optional<ZEDEPropertyTree> metadata() const { return tree(); }
    void setMetadata(std::optional<ZEDEPropertyTree> metadata) { setTree(std::move(metadata)); }

    ZEDEJson serializeToDictionary() const override;
};

}  // namespace zedezedid
