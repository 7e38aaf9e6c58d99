/*
 * Turns the unpacked protobuf-c message of a report file into the plain section values of
 * RUDERizorReportInfo.h, one function per section. decodeCrashData checks the header bytes, hands
 * the rest to the generated unpacker and wraps the result in an owner that frees it with the
 * matching free call. The extract functions then read from that message, so it must outlive every
 * call that uses its pointers. Each extractor answers std::nullopt after recording one
 * InvalidReport text; nested extractors (processor, symbol, frame) pass a failure straight up
 * without writing a second text, so the first problem found is the one the caller sees. Strings
 * and arrays are copied into the decoded values, which share nothing with the message.
 */
#include "RUDERizorReporter/RUDERizorReportDecoding.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "RUDERizorReporter/ReportFieldPacker.h"

namespace ruderizor::decoding {
namespace {

// Upper bound on the codes of the Mach exception section; a longer list makes
// extractMachExceptionInfo fail instead of copying it.
constexpr size_t kMaxMachExceptionCodes = 255;
// arm64e keeps pointer-authentication bits above the 36-bit address.
constexpr uint64_t kPointerAuthenticationMask = 0xFFFFFFFFFull;

// Shared failure path: records the text under InvalidReport and answers an empty optional of
// whatever type the caller returns, so each check is a single return statement.
template <typename T>
std::optional<T> fail(ReporterError* error, std::string text) {
    setReporterError(error, ReporterErrorCode::InvalidReport, std::move(text));
    return std::nullopt;
}

// protobuf-c stores any number it reads into an enumeration field, also one
// outside the enumeration; reading such a field as the C enum type is
// undefined, so its bits are read as the 32-bit integer they are.
template <typename Enum>
int32_t enumValue(const Enum& field) {
    static_assert(sizeof(Enum) == sizeof(int32_t));
    // Copies the raw bits into a plain integer instead of reading the field as the enum, so any
    // stored number, such as 99 in the architecture field, comes through unchanged.
    int32_t value;
    std::memcpy(&value, &field, sizeof(value));
    return value;
}

// Null means the field is absent and gives an empty optional; an empty C string is carried and
// gives a present empty string.
std::optional<std::string> optionalString(const char* text) {
    return text != nullptr ? std::optional<std::string>(text) : std::nullopt;
}

// The clock counts nanoseconds in 64 bits; seconds beyond its range (about
// 292 years either side of 1970) are clamped rather than overflowing.
constexpr int64_t kMaxClockSeconds = INT64_MAX / 1000000000;

// Clamping to ±kMaxClockSeconds (INT64_MAX / 1e9, 9223372036) keeps the conversion to the clock's
// nanoseconds in range; a timestamp of 1e12 seconds becomes 9223372036.
ReportDate dateFromSeconds(int64_t seconds) {
    return ReportDate(std::chrono::seconds(std::clamp(seconds, -kMaxClockSeconds, kMaxClockSeconds)));
}

}  // namespace

// Passing nullptr as allocator makes protobuf-c use its default one, the same one
// decodeCrashData's unpack call uses.
void UnpackedReportDeleter::operator()(Ruderizor__CrashReport* report) const {
    ruderizor__crash_report__free_unpacked(report, nullptr);
}

UnpackedReport decodeCrashData(std::span<const uint8_t> data, ReporterError* error) {
    // A file no longer than the header has no message bytes, so a file of exactly the header size
    // is rejected as truncated too.
    if (data.size() <= kReportHeaderSize) {
        setReporterError(error, ReporterErrorCode::InvalidReport, "Could not decode truncated crash log");
        return nullptr;
    }
    // The size check above comes first so that comparing the magic and then reading the version
    // byte right after it both stay inside `data`.
    if (!std::equal(std::begin(kReportFileMagic), std::end(kReportFileMagic), data.begin())) {
        setReporterError(error, ReporterErrorCode::InvalidReport,
                         "Could not decode invalid crash log header");
        return nullptr;
    }
    // The version byte sits directly after the magic; anything but kReportFileVersion is refused
    // before the message is parsed.
    uint8_t version = data[sizeof(kReportFileMagic)];
    if (version != kReportFileVersion) {
        setReporterError(error, ReporterErrorCode::InvalidReport,
                         "Could not decode unsupported crash report version: " + std::to_string(version));
        return nullptr;
    }
    // Only the bytes after the header are given to the unpacker, with their exact length, so
    // parsing never reaches outside `data`.
    Ruderizor__CrashReport* report = ruderizor__crash_report__unpack(nullptr, data.size() - kReportHeaderSize,
                                                                     data.data() + kReportHeaderSize);
    // A failed unpack still falls through to the return below, which then wraps null; callers test
    // the returned pointer, not the error.
    if (report == nullptr) {
        setReporterError(error, ReporterErrorCode::InvalidReport,
                         "An unknown error occured decoding the crash report");
    }
    return UnpackedReport(report);
}

std::optional<RUDERizorReportProcessorInfo> extractProcessorInfo(
    const Ruderizor__CrashReport__Processor* processor, ReporterError* error) {
    // A null processor is a failure here, while extractMachineInfo and extractImageInfo only call
    // this for processors the file carries.
    if (processor == nullptr) {
        return fail<RUDERizorReportProcessorInfo>(error, "Crash report is missing processor info section");
    }
    // The encoding is read through enumValue, so an unknown encoding number is kept as is and
    // later formatting treats it as not Mach.
    return RUDERizorReportProcessorInfo{enumValue(processor->encoding), processor->type, processor->subtype};
}

std::optional<RUDERizorReportProcessorInfo> synthesizeProcessorInfoFromArchitecture(int32_t architecture,
                                                                                    ReporterError* error) {
    struct Row {
        int32_t architecture;
        uint64_t type;
        uint64_t subtype;
    };
    // Each listed architecture gets a Mach type and subtype; subtypes 6 and 9 are the ones the
    // text formatter prints as armv6 and armv7.
    static constexpr Row kRows[] = {
        {kArchitectureX86_32, kCPUTypeX86, 3},      {kArchitectureX86_64, kCPUTypeX86_64, 3},
        {kArchitectureARMv6, kCPUTypeARM, 6},       {kArchitecturePPC, kCPUTypePowerPC, 0},
        {kArchitecturePPC64, kCPUTypePowerPC64, 0}, {kArchitectureARMv7, kCPUTypeARM, 9},
    };
    for (const Row& row : kRows) {
        if (row.architecture == architecture) {
            return RUDERizorReportProcessorInfo{kProcessorTypeEncodingMach, row.type, row.subtype};
        }
    }
    // kArchitectureUnknown and any number outside the table end here, which makes the whole system
    // section fail.
    return fail<RUDERizorReportProcessorInfo>(error, "Crash report has an unknown architecture");
}

std::optional<RUDERizorReportSystemInfo> extractSystemInfo(
    const Ruderizor__CrashReport__SystemInfo* system,
    const std::optional<RUDERizorReportProcessorInfo>& processorInfo, ReporterError* error) {
    if (system == nullptr) {
        return fail<RUDERizorReportSystemInfo>(error, "Crash report is missing System Information section");
    }
    if (system->os_version == nullptr) {
        return fail<RUDERizorReportSystemInfo>(error,
                                               "Crash report is missing System Information OS version field");
    }
    RUDERizorReportSystemInfo info;
    // When the file leaves the operating system unset the value becomes kOperatingSystemUnknown
    // (3) rather than the field's zero, which would read as Mac OS X.
    info.operatingSystem =
        system->has_operating_system ? enumValue(system->operating_system) : int32_t{kOperatingSystemUnknown};
    info.operatingSystemVersion = system->os_version;
    info.operatingSystemBuild = optionalString(system->os_build);
    info.architecture = enumValue(system->architecture);
    // Zero is taken as no timestamp, so the optional stays empty instead of holding the 1970
    // epoch.
    if (system->timestamp != 0) {
        info.timestamp = dateFromSeconds(system->timestamp);
    }
    // A processor from the machine section wins; only without one is it built from the
    // architecture, and that fallback's failure becomes this section's failure.
    if (processorInfo) {
        info.processorInfo = *processorInfo;
    } else {
        std::optional<RUDERizorReportProcessorInfo> synthesized =
            synthesizeProcessorInfoFromArchitecture(info.architecture, error);
        if (!synthesized) {
            return std::nullopt;
        }
        info.processorInfo = *synthesized;
    }
    return info;
}

std::optional<RUDERizorReportMachineInfo> extractMachineInfo(
    const Ruderizor__CrashReport__MachineInfo* machine, ReporterError* error) {
    if (machine == nullptr) {
        return fail<RUDERizorReportMachineInfo>(error, "Crash report is missing Machine Information section");
    }
    RUDERizorReportMachineInfo info;
    info.modelName = optionalString(machine->model);
    // The machine's processor is optional, but one that is present and fails to decode fails the
    // whole section.
    if (machine->processor != nullptr) {
        info.processorInfo = extractProcessorInfo(machine->processor, error);
        if (!info.processorInfo) {
            return std::nullopt;
        }
    }
    info.processorCount = machine->processor_count;
    info.logicalProcessorCount = machine->logical_processor_count;
    return info;
}

std::optional<RUDERizorReportApplicationInfo> extractApplicationInfo(
    const Ruderizor__CrashReport__ApplicationInfo* application, ReporterError* error) {
    if (application == nullptr) {
        return fail<RUDERizorReportApplicationInfo>(
            error, "Crash report is missing Application Information section");
    }
    if (application->identifier == nullptr) {
        return fail<RUDERizorReportApplicationInfo>(
            error, "Crash report is missing Application Information app identifier field");
    }
    if (application->version == nullptr) {
        return fail<RUDERizorReportApplicationInfo>(
            error, "Crash report is missing Application Information app version field");
    }
    return RUDERizorReportApplicationInfo{application->identifier, application->version,
                                          optionalString(application->marketing_version)};
}

std::optional<RUDERizorReportProcessInfo> extractProcessInfo(
    const Ruderizor__CrashReport__ProcessInfo* process, ReporterError* error) {
    if (process == nullptr) {
        return fail<RUDERizorReportProcessInfo>(error, "Crash report is missing Process Information section");
    }
    RUDERizorReportProcessInfo info;
    info.processName = optionalString(process->process_name);
    info.processID = process->process_id;
    info.processPath = optionalString(process->process_path);
    if (process->has_start_time) {
        // The unsigned start time is limited before the cast, so a value above INT64_MAX, such as
        // UINT64_MAX, becomes 9223372036 rather than a negative number.
        uint64_t seconds = std::min<uint64_t>(process->start_time, kMaxClockSeconds);
        info.processStartTime = dateFromSeconds(static_cast<int64_t>(seconds));
    }
    info.parentProcessName = optionalString(process->parent_process_name);
    info.parentProcessID = process->parent_process_id;
    // Any nonzero value counts as native.
    info.native = process->native != 0;
    return info;
}

std::optional<RUDERizorReportSymbolInfo> extractSymbolInfo(const Ruderizor__CrashReport__Symbol* symbol,
                                                           ReporterError* error) {
    if (symbol == nullptr || symbol->name == nullptr) {
        return fail<RUDERizorReportSymbolInfo>(error, "Crash report is missing symbol information");
    }
    // A missing end address becomes 0, so 0 cannot be told apart from an end address of 0 stored
    // in the file.
    return RUDERizorReportSymbolInfo{symbol->name, symbol->start_address,
                                     symbol->has_end_address ? symbol->end_address : 0};
}

std::optional<RUDERizorReportStackFrameInfo> extractStackFrameInfo(
    const Ruderizor__CrashReport__Thread__StackFrame* frame, bool stripPointerAuthentication,
    ReporterError* error) {
    if (frame == nullptr) {
        return fail<RUDERizorReportStackFrameInfo>(error, "Crash report is missing stack frame information");
    }
    RUDERizorReportStackFrameInfo info;
    // Only the instruction pointer is masked; symbol addresses are copied as stored.
    info.instructionPointer = stripPointerAuthentication ? frame->pc & kPointerAuthenticationMask : frame->pc;
    if (frame->symbol != nullptr) {
        info.symbolInfo = extractSymbolInfo(frame->symbol, error);
        if (!info.symbolInfo) {
            return std::nullopt;
        }
    }
    return info;
}

namespace {

// All or nothing: the first frame that fails drops the frames decoded so far, and its error
// stands.
std::optional<std::vector<RUDERizorReportStackFrameInfo>> extractFrames(
    size_t count, Ruderizor__CrashReport__Thread__StackFrame* const* frames, bool stripPointerAuthentication,
    ReporterError* error) {
    std::vector<RUDERizorReportStackFrameInfo> result;
    result.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        std::optional<RUDERizorReportStackFrameInfo> frame =
            extractStackFrameInfo(frames[i], stripPointerAuthentication, error);
        if (!frame) {
            return std::nullopt;
        }
        result.push_back(std::move(*frame));
    }
    return result;
}

}  // namespace

std::optional<std::vector<RUDERizorReportThreadInfo>> extractThreadInfo(const Ruderizor__CrashReport* report,
                                                                        bool stripPointerAuthentication,
                                                                        ReporterError* error) {
    // A report without any thread is rejected, so a decoded report always holds at least one.
    if (report->n_threads == 0) {
        return fail<std::vector<RUDERizorReportThreadInfo>>(
            error, "Crash report is missing thread state information");
    }
    std::vector<RUDERizorReportThreadInfo> threads;
    threads.reserve(report->n_threads);
    for (size_t i = 0; i < report->n_threads; ++i) {
        const Ruderizor__CrashReport__Thread* thread = report->threads[i];
        RUDERizorReportThreadInfo info;
        std::optional<std::vector<RUDERizorReportStackFrameInfo>> frames =
            extractFrames(thread->n_frames, thread->frames, stripPointerAuthentication, error);
        if (!frames) {
            return std::nullopt;
        }
        info.stackFrames = std::move(*frames);
        // Registers keep the file's order, which is the order the formatter prints them, four to a
        // row.
        for (size_t r = 0; r < thread->n_registers; ++r) {
            const Ruderizor__CrashReport__Thread__RegisterValue* value = thread->registers[r];
            if (value->name == nullptr) {
                return fail<std::vector<RUDERizorReportThreadInfo>>(
                    error, "Missing register name in register value");
            }
            // Values are copied without any pointer-authentication masking, unlike stack frame
            // pointers.
            info.registers.push_back({value->name, value->value});
        }
        info.threadNumber = thread->thread_number;
        info.crashed = thread->crashed != 0;
        threads.push_back(std::move(info));
    }
    return threads;
}

std::optional<std::vector<RUDERizorReportBinaryImageInfo>> extractImageInfo(
    const Ruderizor__CrashReport* report, ReporterError* error) {
    if (report->n_binary_images == 0) {
        return fail<std::vector<RUDERizorReportBinaryImageInfo>>(
            error, "Crash report is missing binary image information");
    }
    std::vector<RUDERizorReportBinaryImageInfo> images;
    images.reserve(report->n_binary_images);
    for (size_t i = 0; i < report->n_binary_images; ++i) {
        const Ruderizor__CrashReport__BinaryImage* image = report->binary_images[i];
        if (image->name == nullptr) {
            return fail<std::vector<RUDERizorReportBinaryImageInfo>>(error,
                                                                     "Missing image name in image record");
        }
        RUDERizorReportBinaryImageInfo info;
        // The identifier counts as absent unless it is both flagged present and non-empty, so an
        // empty byte field leaves imageUUID unset.
        if (image->has_uuid && image->uuid.len != 0) {
            // The bytes become lowercase hex of any length, 32 digits for 16 bytes, 40 for 20.
            info.imageUUID = RUDERizorReportBinaryImageInfo::uuidText(image->uuid.data, image->uuid.len);
        }
        // An image without a code type keeps codeType empty; one that fails to decode fails the
        // whole image list.
        if (image->code_type != nullptr) {
            info.codeType = extractProcessorInfo(image->code_type, error);
            if (!info.codeType) {
                return std::nullopt;
            }
        }
        info.imageBaseAddress = image->base_address;
        info.imageSize = image->size;
        info.imageName = image->name;
        images.push_back(std::move(info));
    }
    return images;
}

std::optional<RUDERizorReportExceptionInfo> extractExceptionInfo(
    const Ruderizor__CrashReport__Exception* exception, bool stripPointerAuthentication,
    ReporterError* error) {
    if (exception == nullptr) {
        return fail<RUDERizorReportExceptionInfo>(error,
                                                  "Crash report is missing Exception Information section");
    }
    if (exception->name == nullptr) {
        return fail<RUDERizorReportExceptionInfo>(error, "Crash report is missing exception name field");
    }
    if (exception->reason == nullptr) {
        return fail<RUDERizorReportExceptionInfo>(error, "Crash report is missing exception reason field");
    }
    RUDERizorReportExceptionInfo info{exception->name, exception->reason, std::nullopt};
    // With zero frames stackFrames stays std::nullopt rather than an empty vector, which the
    // formatter uses to skip the backtrace block.
    if (exception->n_frames > 0) {
        info.stackFrames =
            extractFrames(exception->n_frames, exception->frames, stripPointerAuthentication, error);
        if (!info.stackFrames) {
            return std::nullopt;
        }
    }
    return info;
}

std::optional<RUDERizorReportSignalInfo> extractSignalInfo(const Ruderizor__CrashReport__Signal* signal,
                                                           ReporterError* error) {
    if (signal == nullptr) {
        return fail<RUDERizorReportSignalInfo>(error, "Crash report is missing Signal Information section");
    }
    if (signal->name == nullptr) {
        return fail<RUDERizorReportSignalInfo>(error, "Crash report is missing signal name field");
    }
    if (signal->code == nullptr) {
        return fail<RUDERizorReportSignalInfo>(error, "Crash report is missing signal code field");
    }
    return RUDERizorReportSignalInfo{signal->name, signal->code, signal->address};
}

std::optional<RUDERizorReportMachExceptionInfo> extractMachExceptionInfo(
    const Ruderizor__CrashReport__Signal__MachException* machException, ReporterError* error) {
    if (machException == nullptr) {
        return fail<RUDERizorReportMachExceptionInfo>(
            error, "Crash report is missing Mach Exception Information section");
    }
    // The count is checked before anything is copied, so an oversized list never allocates.
    if (machException->n_codes > kMaxMachExceptionCodes) {
        return fail<RUDERizorReportMachExceptionInfo>(error,
                                                      "Crash report includes too many Mach Exception codes");
    }
    // The codes are copied from the message's array into an owned vector of exactly n_codes
    // values.
    return RUDERizorReportMachExceptionInfo{
        machException->type,
        std::vector<uint64_t>(machException->codes, machException->codes + machException->n_codes)};
}

}  // namespace ruderizor::decoding
