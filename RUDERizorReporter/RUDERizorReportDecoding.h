#pragma once

#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "RUDERizorReporter/RUDERizorError.h"
#include "RUDERizorReporter/RUDERizorReportInfo.h"
#include "ruderizor.pb-c.h"

namespace ruderizor::decoding {

// The steps of RUDERizorReport::initWithData, one per section of the file.
// Each takes the unpacked section (null when the file lacks it), answers the
// decoded value, or nothing with `*error` set to the text of the first
// problem (code InvalidReport). The unpacking already rejects files that lack
// a required field; the steps check again so that a message built in memory
// gets the same answers.

struct UnpackedReportDeleter {
    void operator()(Ruderizor__CrashReport* report) const;
};
using UnpackedReport = std::unique_ptr<Ruderizor__CrashReport, UnpackedReportDeleter>;

// Checks the header and unpacks the message.
UnpackedReport decodeCrashData(std::span<const uint8_t> data, ReporterError* error);

std::optional<RUDERizorReportProcessorInfo> extractProcessorInfo(
    const Ruderizor__CrashReport__Processor* processor, ReporterError* error);
std::optional<RUDERizorReportProcessorInfo> synthesizeProcessorInfoFromArchitecture(int32_t architecture,
                                                                                    ReporterError* error);
// `processorInfo` comes from the machine section; without it the processor is
// synthesized from the architecture.
std::optional<RUDERizorReportSystemInfo> extractSystemInfo(
    const Ruderizor__CrashReport__SystemInfo* system,
    const std::optional<RUDERizorReportProcessorInfo>& processorInfo, ReporterError* error);
std::optional<RUDERizorReportMachineInfo> extractMachineInfo(
    const Ruderizor__CrashReport__MachineInfo* machine, ReporterError* error);
std::optional<RUDERizorReportApplicationInfo> extractApplicationInfo(
    const Ruderizor__CrashReport__ApplicationInfo* application, ReporterError* error);
std::optional<RUDERizorReportProcessInfo> extractProcessInfo(
    const Ruderizor__CrashReport__ProcessInfo* process, ReporterError* error);
std::optional<RUDERizorReportSymbolInfo> extractSymbolInfo(const Ruderizor__CrashReport__Symbol* symbol,
                                                           ReporterError* error);
// `stripPointerAuthentication` keeps the low 36 bits of the pointer (arm64e).
std::optional<RUDERizorReportStackFrameInfo> extractStackFrameInfo(
    const Ruderizor__CrashReport__Thread__StackFrame* frame, bool stripPointerAuthentication,
    ReporterError* error);
std::optional<std::vector<RUDERizorReportThreadInfo>> extractThreadInfo(const Ruderizor__CrashReport* report,
                                                                        bool stripPointerAuthentication,
                                                                        ReporterError* error);
std::optional<std::vector<RUDERizorReportBinaryImageInfo>> extractImageInfo(
    const Ruderizor__CrashReport* report, ReporterError* error);
std::optional<RUDERizorReportExceptionInfo> extractExceptionInfo(
    const Ruderizor__CrashReport__Exception* exception, bool stripPointerAuthentication,
    ReporterError* error);
std::optional<RUDERizorReportSignalInfo> extractSignalInfo(const Ruderizor__CrashReport__Signal* signal,
                                                           ReporterError* error);
std::optional<RUDERizorReportMachExceptionInfo> extractMachExceptionInfo(
    const Ruderizor__CrashReport__Signal__MachException* machException, ReporterError* error);

}  // namespace ruderizor::decoding
