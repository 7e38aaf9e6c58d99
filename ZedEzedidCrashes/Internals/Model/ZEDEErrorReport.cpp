/*
 * Builds the summary of an error log from values taken by move, and tests its signal for a kill.
 */
#include "ZedEzedidCrashes/Internals/Model/ZEDEErrorReport.h"

#include <algorithm>
#include <cctype>

namespace zedezedid {

// Strings and the device pointer are moved in, so callers passing temporaries pay no copy.
ZEDEErrorReport::ZEDEErrorReport(std::optional<std::string> errorId, std::optional<std::string> reporterKey,
                                 std::optional<std::string> signal, std::optional<std::string> exceptionName,
                                 std::optional<std::string> exceptionReason, std::optional<Date> appStartTime,
                                 std::optional<Date> appErrorTime, std::shared_ptr<ZEDEDevice> device,
                                 std::uint64_t appProcessIdentifier)
    : incidentIdentifier_(std::move(errorId)),
      reporterKey_(std::move(reporterKey)),
      signal_(std::move(signal)),
      exceptionName_(std::move(exceptionName)),
      exceptionReason_(std::move(exceptionReason)),
      appStartTime_(appStartTime),
      appErrorTime_(appErrorTime),
      device_(std::move(device)),
      appProcessIdentifier_(appProcessIdentifier) {}

// An absent signal never counts as a kill.
bool ZEDEErrorReport::isAppKill() const {
    if (!signal_) {
        return false;
    }
    // Upper-cases a copy byte by byte, so "sigkill" and "SigKill" both match; the cast to unsigned
    // char keeps std::toupper defined for bytes above 127. Padding such as "SIGKILL " does not
    // match.
    std::string upper = *signal_;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return std::toupper(c); });
    return upper == "SIGKILL";
}

}  // namespace zedezedid
