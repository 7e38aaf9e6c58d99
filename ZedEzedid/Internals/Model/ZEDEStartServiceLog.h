#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ZedEzedid/Internals/Model/ZEDEAbstractLog.h"

namespace zedezedid {

// Sent once at start-up with the names of the services that were started
// ("services"). Its type is "startService".
class ZEDEStartServiceLog : public ZEDEAbstractLog {
public:
    static constexpr const char kClassName[] = "ZEDEStartServiceLog";

    ZEDEStartServiceLog() { type = "startService"; }

    std::optional<std::vector<std::string>> services;

    const char* className() const override { return kClassName; }
    bool isEqual(const ZEDECoding& other) const override;
    void encodeWithCoder(ZEDECoder& coder) const override;
    void initWithCoder(ZEDEDecoder& coder) override;

protected:
    void writeMembers(ZEDEJsonMembers& members) const override;
};

}  // namespace zedezedid
