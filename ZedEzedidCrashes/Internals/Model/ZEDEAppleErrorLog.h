#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "ZedEzedid/Internals/Model/ZEDENoAutoAssignSessionIdLog.h"
#include "ZedEzedidCrashes/Internals/Model/ZEDEAbstractErrorLog.h"
#include "ZedEzedidCrashes/Internals/Model/ZEDEBinary.h"
#include "ZedEzedidCrashes/Internals/Model/ZEDEException.h"
#include "ZedEzedidCrashes/Internals/Model/ZEDEModelFields.h"
#include "ZedEzedidCrashes/Internals/Model/ZEDEThread.h"

namespace zedezedid {

// The log of one crash of an earlier run, type "appleError". Its session is
// that run's, so the session tracker leaves it alone (see
// ZEDENoAutoAssignSessionIdLog). JSON after the crash fields, each when
// present: "primaryArchitectureId", "architectureVariantId",
// "applicationPath", "osExceptionType", "osExceptionCode",
// "osExceptionAddress", "exceptionType", "exceptionReason",
// "selectorRegisterValue", "threads", "binaries", "registers", "exception".
// Valid when the crash fields are and primaryArchitectureId,
// applicationPath, osExceptionType, osExceptionCode and osExceptionAddress
// are present.
class ZEDEAppleErrorLog : public ZEDEAbstractErrorLog, public ZEDENoAutoAssignSessionIdLog {
public:
    static constexpr const char kClassName[] = "ZEDEAppleErrorLog";

    ZEDEAppleErrorLog();

    std::optional<std::int64_t> primaryArchitectureId;
    std::optional<std::int64_t> architectureVariantId;
    std::optional<std::string> applicationPath;
    std::optional<std::string> osExceptionType;
    std::optional<std::string> osExceptionCode;
    std::optional<std::string> osExceptionAddress;
    std::optional<std::string> exceptionType;
    std::optional<std::string> exceptionReason;
    std::optional<std::string> selectorRegisterValue;
    ZEDEObjectList<ZEDEThread> threads;
    ZEDEObjectList<ZEDEBinary> binaries;
    std::optional<ZEDEStringDictionary> registers;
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
