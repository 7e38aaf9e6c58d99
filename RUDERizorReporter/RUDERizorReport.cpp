/*
 * Turns a serialized crash report into a RUDERizorReport. decodeCrashData unpacks the message,
 * then each section is converted by its decoding::extract function in a fixed order; the first
 * failure returns null, and every step is given the same error pointer. Machine info is decoded
 * first because its processor feeds system-info decoding and decides whether
 * pointer-authentication bits are stripped from thread and exception addresses. Address lookup and
 * UUID formatting then work on the finished contents.
 */
#include "RUDERizorReporter/RUDERizorReport.h"

#include <cstdio>

#include "RUDERizorReporter/RUDERizorReportDecoding.h"

namespace ruderizor {
namespace {

constexpr uint64_t kARM64eSubtype = 2;

// Pointer-authentication bits are only stripped when the machine section says
// the process ran as arm64e; without that section pointers stay as written.
bool needsPointerAuthenticationStripped(const std::optional<RUDERizorReportMachineInfo>& machine) {
    return machine && machine->processorInfo && machine->processorInfo->type == kCPUTypeARM64 &&
           machine->processorInfo->subtype == kARM64eSubtype;
}

}  // namespace

std::unique_ptr<RUDERizorReport> RUDERizorReport::initWithData(std::span<const uint8_t> data,
                                                               ReporterError* error) {
    decoding::UnpackedReport message = decoding::decodeCrashData(data, error);
    if (!message) {
        return nullptr;
    }
    RUDERizorReportContents contents;
    if (message->report_info != nullptr && message->report_info->has_uuid) {
        const ProtobufCBinaryData& bytes = message->report_info->uuid;
        // A UUID of any other length rejects the whole report instead of dropping only the UUID; a
        // report without one leaves contents.uuid unset.
        if (bytes.len != sizeof(ReportUUID)) {
            setReporterError(error, ReporterErrorCode::InvalidReport,
                             "Report UUID value is not a standard 16 bytes");
            return nullptr;
        }
        ReportUUID uuid;
        std::copy(bytes.data, bytes.data + bytes.len, uuid.begin());
        contents.uuid = uuid;
    }
    if (message->machine_info != nullptr) {
        contents.machineInfo = decoding::extractMachineInfo(message->machine_info, error);
        if (!contents.machineInfo) {
            return nullptr;
        }
    }
    // Without a machine section, system info is decoded with no processor.
    std::optional<RUDERizorReportProcessorInfo> machineProcessor;
    if (contents.machineInfo) {
        machineProcessor = contents.machineInfo->processorInfo;
    }
    std::optional<RUDERizorReportSystemInfo> system =
        decoding::extractSystemInfo(message->system_info, machineProcessor, error);
    if (!system) {
        return nullptr;
    }
    contents.systemInfo = std::move(*system);
    std::optional<RUDERizorReportApplicationInfo> application =
        decoding::extractApplicationInfo(message->application_info, error);
    if (!application) {
        return nullptr;
    }
    contents.applicationInfo = std::move(*application);
    if (message->process_info != nullptr) {
        contents.processInfo = decoding::extractProcessInfo(message->process_info, error);
        if (!contents.processInfo) {
            return nullptr;
        }
    }
    std::optional<RUDERizorReportSignalInfo> signal = decoding::extractSignalInfo(message->signal, error);
    if (!signal) {
        return nullptr;
    }
    contents.signalInfo = std::move(*signal);
    if (message->signal->mach_exception != nullptr) {
        contents.machExceptionInfo =
            decoding::extractMachExceptionInfo(message->signal->mach_exception, error);
        if (!contents.machExceptionInfo) {
            return nullptr;
        }
    }
    // The decision is made once and applied to the threads and to the exception alike.
    bool strip = needsPointerAuthenticationStripped(contents.machineInfo);
    std::optional<std::vector<RUDERizorReportThreadInfo>> threads =
        decoding::extractThreadInfo(message.get(), strip, error);
    if (!threads) {
        return nullptr;
    }
    contents.threads = std::move(*threads);
    std::optional<std::vector<RUDERizorReportBinaryImageInfo>> images =
        decoding::extractImageInfo(message.get(), error);
    if (!images) {
        return nullptr;
    }
    contents.images = std::move(*images);
    if (message->exception != nullptr) {
        contents.exceptionInfo = decoding::extractExceptionInfo(message->exception, strip, error);
        if (!contents.exceptionInfo) {
            return nullptr;
        }
    }
    // The bytes are copied into the report's own vector, so the finished report does not point
    // into the decoded message.
    if (message->has_custom_data) {
        contents.customData = std::vector<uint8_t>(message->custom_data.data,
                                                   message->custom_data.data + message->custom_data.len);
    }
    return std::make_unique<RUDERizorReport>(std::move(contents));
}

const RUDERizorReportBinaryImageInfo* RUDERizorReport::imageForAddress(uint64_t address) const {
    for (const RUDERizorReportBinaryImageInfo& image : contents_.images) {
        // Subtracting instead of adding avoids overflowing base + size. With base 0x1000 and size
        // 0x200, 0x11FF matches, 0x1200 does not, and 0xFFF fails the first test. The first
        // matching image in the list wins.
        if (image.imageBaseAddress <= address && address - image.imageBaseAddress < image.imageSize) {
            return &image;
        }
    }
    return nullptr;
}

std::string RUDERizorReport::uuidString(const ReportUUID& uuid) {
    // 32 hex digits plus 4 dashes plus the terminator make 37; the digits are uppercase, grouped
    // 8-4-4-4-12.
    char text[37];
    std::snprintf(text, sizeof(text), "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                  uuid[0], uuid[1], uuid[2], uuid[3], uuid[4], uuid[5], uuid[6], uuid[7], uuid[8], uuid[9],
                  uuid[10], uuid[11], uuid[12], uuid[13], uuid[14], uuid[15]);
    return text;
}

}  // namespace ruderizor
