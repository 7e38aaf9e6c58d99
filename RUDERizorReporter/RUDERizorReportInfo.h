#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ruderizor {

// The sections of a decoded crash report. Each is a plain value: the decoder
// fills it once and the report hands out only const references. An absent
// optional is a field the file did not carry; an empty string or list is one
// it carried empty.

using ReportDate = std::chrono::system_clock::time_point;

// Operating-system codes of the report's system section.
enum ReportOperatingSystem : int32_t {
    kOperatingSystemMacOSX = 0,
    kOperatingSystemiPhoneOS = 1,
    kOperatingSystemiPhoneSimulator = 2,
    kOperatingSystemUnknown = 3,
    kOperatingSystemAppleTVOS = 4,
    kOperatingSystemLinux = 5,
};

// Architecture codes of the report's system section.
enum ReportArchitecture : int32_t {
    kArchitectureX86_32 = 0,
    kArchitectureX86_64 = 1,
    kArchitectureARMv6 = 2,
    kArchitecturePPC = 3,
    kArchitecturePPC64 = 4,
    kArchitectureARMv7 = 5,
    kArchitectureUnknown = 6,
};

// Processor type encodings: with kProcessorTypeEncodingMach, type and subtype
// are Mach-O CPU type and subtype numbers (x86-64: 0x01000007 and 3).
enum ReportProcessorTypeEncoding : int32_t {
    kProcessorTypeEncodingUnknown = 0,
    kProcessorTypeEncodingMach = 1,
};

// Mach-O CPU types the readers of a report recognise.
inline constexpr uint64_t kCPUTypeX86 = 7;
inline constexpr uint64_t kCPUTypeARM = 12;
inline constexpr uint64_t kCPUTypePowerPC = 18;
inline constexpr uint64_t kCPUTypeX86_64 = 0x01000007;
inline constexpr uint64_t kCPUTypeARM64 = 0x0100000C;
inline constexpr uint64_t kCPUTypePowerPC64 = 0x01000012;

struct RUDERizorReportProcessorInfo {
    int32_t typeEncoding = kProcessorTypeEncodingUnknown;
    uint64_t type = 0;
    uint64_t subtype = 0;
    bool operator==(const RUDERizorReportProcessorInfo&) const = default;
};

struct RUDERizorReportSystemInfo {
    int32_t operatingSystem = kOperatingSystemUnknown;
    std::string operatingSystemVersion;
    std::optional<std::string> operatingSystemBuild;
    int32_t architecture = kArchitectureUnknown;
    // Absent when the file's timestamp is 0.
    std::optional<ReportDate> timestamp;
    RUDERizorReportProcessorInfo processorInfo;
};

struct RUDERizorReportMachineInfo {
    std::optional<std::string> modelName;
    std::optional<RUDERizorReportProcessorInfo> processorInfo;
    uint64_t processorCount = 0;
    uint64_t logicalProcessorCount = 0;
};

struct RUDERizorReportApplicationInfo {
    std::string applicationIdentifier;
    std::string applicationVersion;
    std::optional<std::string> applicationMarketingVersion;
};

struct RUDERizorReportProcessInfo {
    std::optional<std::string> processName;
    uint32_t processID = 0;
    std::optional<std::string> processPath;
    std::optional<ReportDate> processStartTime;
    std::optional<std::string> parentProcessName;
    uint32_t parentProcessID = 0;
    bool native = false;
};

struct RUDERizorReportSymbolInfo {
    std::string symbolName;
    uint64_t startAddress = 0;
    // 0 when the file has none.
    uint64_t endAddress = 0;
};

struct RUDERizorReportStackFrameInfo {
    uint64_t instructionPointer = 0;
    std::optional<RUDERizorReportSymbolInfo> symbolInfo;
};

struct RUDERizorReportRegisterInfo {
    std::string registerName;
    uint64_t registerValue = 0;
};

struct RUDERizorReportThreadInfo {
    int64_t threadNumber = 0;
    std::vector<RUDERizorReportStackFrameInfo> stackFrames;
    bool crashed = false;
    std::vector<RUDERizorReportRegisterInfo> registers;
};

struct RUDERizorReportBinaryImageInfo {
    std::optional<RUDERizorReportProcessorInfo> codeType;
    uint64_t imageBaseAddress = 0;
    uint64_t imageSize = 0;
    std::string imageName;
    // Lowercase hexadecimal, two digits per byte, no separators: 32 digits
    // for a UUID, 40 for a 20-byte build-id.
    std::optional<std::string> imageUUID;

    bool hasImageUUID() const { return imageUUID.has_value(); }

    // The imageUUID text of raw identifier bytes.
    static std::string uuidText(const uint8_t* bytes, size_t length);
};

struct RUDERizorReportExceptionInfo {
    std::string exceptionName;
    std::string exceptionReason;
    // Absent, not empty, when the exception carries no frames.
    std::optional<std::vector<RUDERizorReportStackFrameInfo>> stackFrames;
};

struct RUDERizorReportSignalInfo {
    std::string name;
    std::string code;
    uint64_t address = 0;
};

struct RUDERizorReportMachExceptionInfo {
    uint64_t type = 0;
    std::vector<uint64_t> codes;
};

// The file name of an image path ("libc.so.6" of "/usr/lib/libc.so.6");
// trailing slashes are ignored, "/" stays "/" and "" stays "".
std::string lastPathComponent(std::string_view path);

}  // namespace ruderizor
