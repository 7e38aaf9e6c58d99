#pragma once

#include "ZedEzedidAnalytics/Internals/Model/ZEDELogWithNameAndProperties.h"

namespace zedezedid {

// One page view, type "page": the page's name and its string properties.
class ZEDEPageLog : public ZEDELogWithNameAndProperties {
public:
    static constexpr const char kClassName[] = "ZEDEPageLog";

    ZEDEPageLog() { type = "page"; }

    const char* className() const override { return kClassName; }
    bool isEqual(const ZEDECoding& other) const override;
};

}  // namespace zedezedid
