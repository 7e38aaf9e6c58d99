#pragma once

#include <memory>
#include <optional>
#include <string>

#include "ZedEzedid/Internals/Model/ZEDELogWithProperties.h"
#include "ZedEzedidCrashes/Internals/Model/ZEDEException.h"

namespace zedezedid {

// The log of an error the application handled itself, type "handledError".
// JSON after the base log's: "id", "exception", each when present. Valid when
// the base log is and errorId and exception are present (the exception is
// not checked further).
class ZEDEHandledErrorLog : public ZEDELogWithProperties {
public:
    static constexpr const char kClassName[] = "ZEDEHandledErrorLog";

    ZEDEHandledErrorLog();

    std::optional<std::string> errorId;
    std::shared_ptr<ZEDEException> exception;

    const char* className() const override { return kClassName; }
    bool isValid() const override;
    bool isEqual(const ZEDECoding& other) const override;
    void encodeWithCoder(ZEDECoder& coder) const override;
    void initWithCoder(ZEDEDecoder& coder) override;

protected:
    void writeMembers(ZEDEJsonMembers& members) const override;
};

}  // namespace zedezedid
