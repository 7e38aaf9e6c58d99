#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ZedEzedid/Internals/Model/CommonSchema/ZEDECSData.h"
#include "ZedEzedid/Internals/Model/CommonSchema/ZEDECSExtensions.h"
#include "ZedEzedid/Internals/Model/ZEDEAbstractLog.h"

namespace zedezedid {

// A log in the form the Dev Ozederiro endpoint takes, one JSON object per
// line. Its JSON replaces the base log's: "ver", "name", "time" (the
// timestamp), "iKey", "flags" (only when not 0), "ext" and "data", in that
// order, each when present. `popSample` and `cV` are archived but not sent.
class ZEDECommonSchemaLog : public ZEDEAbstractLog {
public:
    static constexpr const char kClassName[] = "ZEDECommonSchemaLog";

    std::optional<std::string> ver;
    std::optional<std::string> name;
    double popSample = 0;
    std::optional<std::string> iKey;
    std::int64_t flags = 0;
    std::optional<std::string> cV;
    std::shared_ptr<ZEDECSExtensions> ext;
    std::shared_ptr<ZEDECSData> data;

    const char* className() const override { return kClassName; }
    // Requires timestamp, ver and name, in that order; type and device are
    // not needed.
    bool isValid() const override;
    bool isEqual(const ZEDECoding& other) const override;
    void encodeWithCoder(ZEDECoder& coder) const override;
    void initWithCoder(ZEDEDecoder& coder) override;

protected:
    void writeMembers(ZEDEJsonMembers& members) const override;
};

}  // namespace zedezedid
