#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ZedEzedid/Internals/Model/ZEDELogWithProperties.h"

namespace zedezedid {

// The fields every crash log carries after the base log's. JSON (each when
// present, "fatal" always): "id", "processId", "processName",
// "parentProcessId", "parentProcessName", "errorThreadId",
// "errorThreadName", "fatal", "appLaunchTimestamp" (ISO 8601),
// "architecture". Valid when the base log is and errorId, processId and
// processName are present (empty text and 0 count as present).
class ZEDEAbstractErrorLog : public ZEDELogWithProperties {
public:
    static constexpr const char kClassName[] = "ZEDEAbstractErrorLog";

    // The error's identifier (UUID text), also the report's incident identifier.
    std::optional<std::string> errorId;
    std::optional<std::int64_t> processId;
    std::optional<std::string> processName;
    std::optional<std::int64_t> parentProcessId;
    std::optional<std::string> parentProcessName;
    std::optional<std::int64_t> errorThreadId;
    std::optional<std::string> errorThreadName;
    bool fatal = false;
    std::optional<Date> appLaunchTimestamp;
    std::optional<std::string> architecture;

    bool isFatal() const { return fatal; }

    const char* className() const override { return kClassName; }
    bool isValid() const override;
    bool isEqual(const ZEDECoding& other) const override;
    void encodeWithCoder(ZEDECoder& coder) const override;
    void initWithCoder(ZEDEDecoder& coder) override;

protected:
    void writeMembers(ZEDEJsonMembers& members) const override;
};

}  // namespace zedezedid
