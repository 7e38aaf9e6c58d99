#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "RUDERizorReporter/RUDERizorError.h"
#include "RUDERizorReporter/RUDERizorReportInfo.h"

namespace ruderizor {

using ReportUUID = std::array<uint8_t, 16>;

// Everything a report holds, section by section; what the decoder fills and
// what a caller hands in to build a report by hand.
struct RUDERizorReportContents {
    RUDERizorReportSystemInfo systemInfo;
    std::optional<RUDERizorReportMachineInfo> machineInfo;
    RUDERizorReportApplicationInfo applicationInfo;
    std::optional<RUDERizorReportProcessInfo> processInfo;
    RUDERizorReportSignalInfo signalInfo;
    std::optional<RUDERizorReportMachExceptionInfo> machExceptionInfo;
    // In file order; a decoded report has at least one of each.
    std::vector<RUDERizorReportThreadInfo> threads;
    std::vector<RUDERizorReportBinaryImageInfo> images;
    std::optional<RUDERizorReportExceptionInfo> exceptionInfo;
    std::optional<std::vector<uint8_t>> customData;
    std::optional<ReportUUID> uuid;
};

// A crash report read back from its file: an immutable tree of the sections
// above, independent of the file's bytes once built. Safe to read from any
// thread.
class RUDERizorReport {
public:
    explicit RUDERizorReport(RUDERizorReportContents contents) : contents_(std::move(contents)) {}

    // Decodes one whole report file ("rzcrash", version 1, the message).
    // Answers null and fills `*error` (when given) on the first problem: code
    // InvalidReport with an English text naming it. No input makes it read
    // outside `data` or crash.
    static std::unique_ptr<RUDERizorReport> initWithData(std::span<const uint8_t> data, ReporterError* error);

    const RUDERizorReportSystemInfo& systemInfo() const { return contents_.systemInfo; }
    const std::optional<RUDERizorReportMachineInfo>& machineInfo() const { return contents_.machineInfo; }
    bool hasMachineInfo() const { return contents_.machineInfo.has_value(); }
    const RUDERizorReportApplicationInfo& applicationInfo() const { return contents_.applicationInfo; }
    const std::optional<RUDERizorReportProcessInfo>& processInfo() const { return contents_.processInfo; }
    bool hasProcessInfo() const { return contents_.processInfo.has_value(); }
    const RUDERizorReportSignalInfo& signalInfo() const { return contents_.signalInfo; }
    const std::optional<RUDERizorReportMachExceptionInfo>& machExceptionInfo() const {
        return contents_.machExceptionInfo;
    }
    const std::vector<RUDERizorReportThreadInfo>& threads() const { return contents_.threads; }
    const std::vector<RUDERizorReportBinaryImageInfo>& images() const { return contents_.images; }
    const std::optional<RUDERizorReportExceptionInfo>& exceptionInfo() const {
        return contents_.exceptionInfo;
    }
    bool hasExceptionInfo() const { return contents_.exceptionInfo.has_value(); }
    const std::optional<std::vector<uint8_t>>& customData() const { return contents_.customData; }
    // The report's own identifier; absent when the file carries none.
    const std::optional<ReportUUID>& uuid() const { return contents_.uuid; }

    // The first image, in report order, whose range [base, base + size)
    // holds `address`; null when none does.
    const RUDERizorReportBinaryImageInfo* imageForAddress(uint64_t address) const;

    // "E621E1F8-C36C-495A-93FC-0C247A3E6E5F": uppercase, hyphenated.
    static std::string uuidString(const ReportUUID& uuid);

private:
    RUDERizorReportContents contents_;
};

}  // namespace ruderizor
