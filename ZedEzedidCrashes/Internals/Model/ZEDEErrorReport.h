#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ZedEzedid/Internals/Util/ZEDETypes.h"
#include "ZedEzedid/Model/ZEDEDevice.h"

namespace zedezedid {

// The summary of one error log that the application and wrapper layers see.
// Read-only except `signal`; compared by identity.
class ZEDEErrorReport {
public:
    ZEDEErrorReport(std::optional<std::string> errorId, std::optional<std::string> reporterKey,
                    std::optional<std::string> signal, std::optional<std::string> exceptionName,
                    std::optional<std::string> exceptionReason, std::optional<Date> appStartTime,
                    std::optional<Date> appErrorTime, std::shared_ptr<ZEDEDevice> device,
                    std::uint64_t appProcessIdentifier);

    // The error log's id.
    const std::optional<std::string>& incidentIdentifier() const { return incidentIdentifier_; }
    // The installation's identifier; absent for handled errors.
    const std::optional<std::string>& reporterKey() const { return reporterKey_; }
    const std::optional<std::string>& signal() const { return signal_; }
    void setSignal(std::optional<std::string> signal) { signal_ = std::move(signal); }
    const std::optional<std::string>& exceptionName() const { return exceptionName_; }
    const std::optional<std::string>& exceptionReason() const { return exceptionReason_; }
    const std::optional<Date>& appStartTime() const { return appStartTime_; }
    const std::optional<Date>& appErrorTime() const { return appErrorTime_; }
    // The device description in effect at appErrorTime.
    const std::shared_ptr<ZEDEDevice>& device() const { return device_; }
    std::uint64_t appProcessIdentifier() const { return appProcessIdentifier_; }

    // Whether the process was killed: the signal, in any case, is "SIGKILL".
    bool isAppKill() const;

private:
    std::optional<std::string> incidentIdentifier_;
    std::optional<std::string> reporterKey_;
    std::optional<std::string> signal_;
    std::optional<std::string> exceptionName_;
    std::optional<std::string> exceptionReason_;
    std::optional<Date> appStartTime_;
    std::optional<Date> appErrorTime_;
    std::shared_ptr<ZEDEDevice> device_;
    std::uint64_t appProcessIdentifier_;
};

}  // namespace zedezedid
