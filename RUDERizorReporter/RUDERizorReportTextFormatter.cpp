/*
 * Renders a decoded report as a text crash log and encodes it as bytes. stringValueForCrashReport
 * writes the header block, exception summary, the exception backtrace when present, every thread's
 * frames, the registers of the last crashed thread, and the binary images sorted by address. The
 * code type is worked out once per report and its lp64 flag picks 16 or 8 hex digits for every
 * pointer column. formatStackFrame resolves each frame through the report's image lookup and its
 * symbol; formatReport finally converts the UTF-8 text to the formatter's byte encoding.
 */
#include "RUDERizorReporter/RUDERizorReportTextFormatter.h"

#include <syslog.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <ctime>

#include "Platform/Foundation/Log.h"

namespace ruderizor {
namespace {

constexpr const char* kMissing = "???";

// Two passes: the first call only measures, the second writes into a buffer sized for the text
// plus terminator.
[[gnu::format(printf, 1, 2)]] std::string format(const char* pattern, ...) {
    va_list arguments;
    va_start(arguments, pattern);
    va_list copy;
    // The measuring call consumes its va_list, so it runs on a copy and the original is kept for
    // the writing pass.
    va_copy(copy, arguments);
    int length = std::vsnprintf(nullptr, 0, pattern, copy);
    va_end(copy);
    // A negative length from an encoding error leaves room for the terminator alone, so the result
    // is then an empty string.
    std::string text(static_cast<size_t>(std::max(length, 0)) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), pattern, arguments);
    va_end(arguments);
    // Drops the terminator written by vsnprintf so the string's size is the text's length.
    text.resize(text.size() - 1);
    return text;
}

void logLine(const std::string& line) {
    platform::Log::write(LOG_INFO, "[RUDERizorReporter] " + line);
}

struct CodeType {
    std::string name;
    bool lp64;
};

// lp64 is true only for the 64-bit CPU types; unknown types give nothing so callers can pick their
// own fallback.
std::optional<CodeType> codeTypeOfCPU(uint64_t type) {
    switch (type) {
        case kCPUTypeX86:
            return CodeType{"X86", false};
        case kCPUTypeARM:
            return CodeType{"ARM", false};
        case kCPUTypePowerPC:
            return CodeType{"PPC", false};
        case kCPUTypeX86_64:
            return CodeType{"X86-64", true};
        case kCPUTypeARM64:
            return CodeType{"ARM-64", true};
        default:
            return std::nullopt;
    }
}

// The first image whose Mach-encoded CPU type is known decides; else the
// system's processor.
CodeType codeTypeOfReport(const RUDERizorReport& report) {
    for (const RUDERizorReportBinaryImageInfo& image : report.images()) {
        if (image.codeType && image.codeType->typeEncoding == kProcessorTypeEncodingMach) {
            if (std::optional<CodeType> known = codeTypeOfCPU(image.codeType->type)) {
                return *known;
            }
        }
    }
    const RUDERizorReportProcessorInfo& processor = report.systemInfo().processorInfo;
    if (processor.typeEncoding != kProcessorTypeEncodingMach) {
        // Neither an image nor the system gives a Mach type, so the name is "Unknown" and 64-bit
        // widths are used.
        return {"Unknown", true};
    }
    if (std::optional<CodeType> known = codeTypeOfCPU(processor.type)) {
        return *known;
    }
    // A Mach type outside the known list is named with its number, e.g. "Unknown (42)", also with
    // 64-bit widths.
    return {format("Unknown (%llu)", static_cast<unsigned long long>(processor.type)), true};
}

std::string operatingSystemName(int32_t code) {
    switch (code) {
        case kOperatingSystemMacOSX:
        // The simulator code prints the same name as Mac OS X.
        case kOperatingSystemiPhoneSimulator:
            return "Mac OS X";
        case kOperatingSystemiPhoneOS:
            return "iPhone OS";
        case kOperatingSystemAppleTVOS:
            return "Apple tvOS";
        case kOperatingSystemLinux:
            return "Linux";
        default:
            // Codes 3 and any unlisted number print as "Unknown (n)", e.g. "Unknown (3)".
            return format("Unknown (%d)", code);
    }
}

std::string architectureName(const std::optional<RUDERizorReportProcessorInfo>& codeType) {
    if (!codeType || codeType->typeEncoding != kProcessorTypeEncodingMach) {
        return kMissing;
    }
    // Only the low 24 bits of the subtype choose the name, so an arm64 subtype of 0x80000002 still
    // prints as arm64e.
    uint64_t subtype = codeType->subtype & 0xFFFFFF;
    switch (codeType->type) {
        case kCPUTypeX86:
            return "i386";
        case kCPUTypeARM:
            return subtype == 11 ? "armv7s" : subtype == 9 ? "armv7" : subtype == 6 ? "armv6" : "arm-unknown";
        case kCPUTypePowerPC:
            return "powerpc";
        case kCPUTypeX86_64:
            return "x86_64";
        case kCPUTypeARM64:
            return subtype == 2   ? "arm64e"
                   : subtype == 1 ? "armv8"
                   : subtype == 0 ? "arm64"
                                  : "arm64-unknown";
        default:
            return kMissing;
    }
}

std::string dateText(const std::optional<ReportDate>& date) {
    if (!date) {
        return "(null)";
    }
    // Printed in UTC through gmtime_r, hence the fixed +0000; an absent date prints as "(null)".
    time_t seconds = std::chrono::system_clock::to_time_t(*date);
    tm parts{};
    gmtime_r(&seconds, &parts);
    char text[64];
    std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S +0000", &parts);
    return text;
}

// Pads a UTF-8 text with blanks to `width` characters (not bytes).
std::string padToCharacters(const std::string& text, size_t width) {
    size_t characters = 0;
    for (unsigned char byte : text) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so only the other bytes are
        // counted: "é" is two bytes but one character.
        if ((byte & 0xC0) != 0x80) {
            ++characters;
        }
    }
    // Text already at or beyond the width is returned untouched, never cut.
    return characters >= width ? text : text + std::string(width - characters, ' ');
}

bool stripsSymbolUnderscore(int32_t operatingSystem) {
    return operatingSystem == kOperatingSystemMacOSX || operatingSystem == kOperatingSystemiPhoneOS ||
           operatingSystem == kOperatingSystemiPhoneSimulator || operatingSystem == kOperatingSystemAppleTVOS;
}

std::string processText(const std::optional<std::string>& name, bool known, uint32_t id) {
    return format("%s [%s]", known && name ? name->c_str() : kMissing,
                  known ? std::to_string(id).c_str() : kMissing);
}

void appendRegisters(std::string& text, const RUDERizorReport& report,
                     const RUDERizorReportThreadInfo& thread, const CodeType& codeType) {
    text += format("Thread %lld crashed with %s Thread State:\n", static_cast<long long>(thread.threadNumber),
                   codeType.name.c_str());
    const std::optional<RUDERizorReportMachineInfo>& machine = report.machineInfo();
    // The machine's type is masked to its low 24 bits, so ARM64 (0x0100000C) also matches
    // kCPUTypeARM here and gets the r12 renaming.
    bool arm = machine && machine->processorInfo &&
               machine->processorInfo->typeEncoding == kProcessorTypeEncodingMach &&
               (machine->processorInfo->type & 0xFFFFFF) == kCPUTypeARM;
    size_t column = 0;
    for (const RUDERizorReportRegisterInfo& reg : thread.registers) {
        std::string name = arm && reg.registerName == "r12" ? "ip" : reg.registerName;
        text += format(codeType.lp64 ? "%6s: 0x%016llx " : "%6s: 0x%08llx ", name.c_str(),
                       static_cast<unsigned long long>(reg.registerValue));
        // Four registers to a row; a partly filled last row is closed below, then a blank line
        // ends the block.
        if (++column == 4) {
            text += "\n";
            column = 0;
        }
    }
    if (column != 0) {
        text += "\n";
    }
    text += "\n";
}

void appendImages(std::string& text, const RUDERizorReport& report, bool lp64) {
    std::vector<const RUDERizorReportBinaryImageInfo*> images;
    for (const RUDERizorReportBinaryImageInfo& image : report.images()) {
        images.push_back(&image);
    }
    // Stable sort keeps report order among equal base addresses, so the skip below keeps the first
    // image the report listed at that address.
    std::stable_sort(images.begin(), images.end(),
                     [](const auto* a, const auto* b) { return a->imageBaseAddress < b->imageBaseAddress; });
    text += "Binary Images:\n";
    const std::optional<RUDERizorReportProcessInfo>& process = report.processInfo();
    const RUDERizorReportBinaryImageInfo* previous = nullptr;
    for (const RUDERizorReportBinaryImageInfo* image : images) {
        if (previous != nullptr && previous->imageBaseAddress == image->imageBaseAddress) {
            continue;
        }
        previous = image;
        // The end is inclusive, base + size - 1; a size of 0 prints the base as its own end.
        uint64_t end =
            image->imageSize > 0 ? image->imageBaseAddress + image->imageSize - 1 : image->imageBaseAddress;
        // The image whose name equals the process path is marked with "+".
        bool main = process && process->processPath && *process->processPath == image->imageName;
        text += format(lp64 ? "%#18llx - %#18llx %s%s %s  <%s> %s\n" : "%#10llx - %#10llx %s%s %s  <%s> %s\n",
                       static_cast<unsigned long long>(image->imageBaseAddress),
                       static_cast<unsigned long long>(end), main ? "+" : " ",
                       lastPathComponent(image->imageName).c_str(), architectureName(image->codeType).c_str(),
                       image->imageUUID.value_or(kMissing).c_str(), image->imageName.c_str());
    }
}

std::vector<uint8_t> encode(const std::string& text, ReportStringEncoding encoding) {
    if (encoding == ReportStringEncoding::UTF8) {
        return std::vector<uint8_t>(text.begin(), text.end());
    }
    // Non-UTF-8 targets decode each UTF-8 sequence and keep its code point as one byte when it is
    // at most the limit, else '?': "é" (C3 A9) becomes 0xE9, or '?' for ASCII.
    unsigned limit = encoding == ReportStringEncoding::ASCII ? 0x7F : 0xFF;
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < text.size();) {
        auto lead = static_cast<unsigned char>(text[i]);
        // The sequence length comes from the lead byte alone and is cut to the bytes left, so a
        // truncated sequence at the end never reads past the text.
        size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 4;
        length = std::min(length, text.size() - i);
        // 0x7F >> length masks the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07
        // for four.
        unsigned scalar = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            scalar = (scalar << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        bytes.push_back(scalar <= limit ? static_cast<uint8_t>(scalar) : '?');
        i += length;
    }
    return bytes;
}

}  // namespace

std::vector<uint8_t> RUDERizorReportTextFormatter::formatReport(const RUDERizorReport& report) const {
    // The text is always built as UTF-8 and converted only at this last step.
    return encode(stringValueForCrashReport(report, textFormat_), stringEncoding_);
}

std::string RUDERizorReportTextFormatter::stringValueForCrashReport(const RUDERizorReport& report,
                                                                    RUDERizorReportTextFormat) {
    // Worked out once so every stack line, the register block and the image list share one pointer
    // width.
    CodeType codeType = codeTypeOfReport(report);
    const std::optional<RUDERizorReportProcessInfo>& process = report.processInfo();
    const std::optional<RUDERizorReportMachineInfo>& machine = report.machineInfo();
    const RUDERizorReportApplicationInfo& application = report.applicationInfo();
    const RUDERizorReportSystemInfo& system = report.systemInfo();

    std::string text;
    text += format("Incident Identifier: %s\n",
                   report.uuid() ? RUDERizorReport::uuidString(*report.uuid()).c_str() : kMissing);
    text += format("Hardware Model:      %s\n",
                   machine && machine->modelName ? machine->modelName->c_str() : kMissing);
    text += "Process:         " +
            processText(process ? process->processName : std::nullopt, process.has_value(),
                        process ? process->processID : 0) +
            "\n";
    text += format("Path:            %s\n",
                   process && process->processPath ? process->processPath->c_str() : kMissing);
    text += format("Identifier:      %s\n", application.applicationIdentifier.c_str());
    if (application.applicationMarketingVersion) {
        text += format("Version:         %s (%s)\n", application.applicationMarketingVersion->c_str(),
                       application.applicationVersion.c_str());
    } else {
        text += format("Version:         %s\n", application.applicationVersion.c_str());
    }
    text += format("Code Type:       %s\n", codeType.name.c_str());
    text += "Parent Process:  " +
            processText(process ? process->parentProcessName : std::nullopt, process.has_value(),
                        process ? process->parentProcessID : 0) +
            "\n";
    text += "\n";
    text += format("Date/Time:       %s\n", dateText(system.timestamp).c_str());
    text +=
        format("OS Version:      %s %s (%s)\n", operatingSystemName(system.operatingSystem).c_str(),
               system.operatingSystemVersion.c_str(), system.operatingSystemBuild.value_or(kMissing).c_str());
    // The report version is a fixed 104 whatever the file's own version is.
    text += "Report Version:  104\n\n";
    text += format("Exception Type:  %s\n", report.signalInfo().name.c_str());
    text += format("Exception Codes: %s at 0x%llx\n", report.signalInfo().code.c_str(),
                   static_cast<unsigned long long>(report.signalInfo().address));
    const std::vector<RUDERizorReportThreadInfo>& threads = report.threads();
    // The header names the first crashed thread, while the register block further down uses the
    // last one; with a single crashed thread they agree.
    auto firstCrashed = std::find_if(threads.begin(), threads.end(), [](const auto& t) { return t.crashed; });
    if (firstCrashed != threads.end()) {
        text += format("Crashed Thread:  %lld\n", static_cast<long long>(firstCrashed->threadNumber));
    }
    text += "\n";

    if (const std::optional<RUDERizorReportExceptionInfo>& exception = report.exceptionInfo()) {
        text += "Application Specific Information:\n";
        text += format("*** Terminating app due to uncaught exception '%s', reason: '%s'\n",
                       exception->exceptionName.c_str(), exception->exceptionReason.c_str());
        text += "\n";
        // Only present when the exception carried frames, since the decoder leaves stackFrames
        // absent for zero frames.
        if (exception->stackFrames) {
            text += "Last Exception Backtrace:\n";
            for (size_t i = 0; i < exception->stackFrames->size(); ++i) {
                text += formatStackFrame((*exception->stackFrames)[i], static_cast<int64_t>(i), report,
                                         codeType.lp64);
            }
            text += "\n";
        }
    }

    for (const RUDERizorReportThreadInfo& thread : threads) {
        text += format(thread.crashed ? "Thread %lld Crashed:\n" : "Thread %lld:\n",
                       static_cast<long long>(thread.threadNumber));
        for (size_t i = 0; i < thread.stackFrames.size(); ++i) {
            text += formatStackFrame(thread.stackFrames[i], static_cast<int64_t>(i), report, codeType.lp64);
        }
        text += "\n";
    }

    auto lastCrashed =
        std::find_if(threads.rbegin(), threads.rend(), [](const auto& t) { return t.crashed; });
    if (lastCrashed != threads.rend()) {
        appendRegisters(text, report, *lastCrashed, codeType);
    }
    appendImages(text, report, codeType.lp64);
    return text;
}

std::string RUDERizorReportTextFormatter::formatStackFrame(const RUDERizorReportStackFrameInfo& frame,
                                                           int64_t frameIndex, const RUDERizorReport& report,
                                                           bool lp64) {
    uint64_t pointer = frame.instructionPointer;
    std::string label = kMissing;
    uint64_t base = 0;
    uint64_t offset = 0;
    if (const RUDERizorReportBinaryImageInfo* image = report.imageForAddress(pointer)) {
        label = lastPathComponent(image->imageName);
        base = image->imageBaseAddress;
        offset = pointer - base;
    } else if (pointer != 0) {
        logLine(format("Cannot find image for 0x%llx", static_cast<unsigned long long>(pointer)));
    }

    std::string description;
    if (frame.symbolInfo) {
        std::string name = frame.symbolInfo->symbolName;
        int32_t operatingSystem = report.systemInfo().operatingSystem;
        // A name of just "_" stays as it is; longer names lose the underscore only on the Apple
        // systems listed in stripsSymbolUnderscore.
        if (name.size() >= 2 && name[0] == '_') {
            if (stripsSymbolUnderscore(operatingSystem)) {
                name.erase(0, 1);
            } else if (operatingSystem != kOperatingSystemLinux) {
                // ELF symbols carry no added underscore, so Linux names stay
                // as they are without a word; other systems are not known.
                logLine(format("Symbol \"%s\" prefix rules are unknown for this OS!", name.c_str()));
            }
        }
        // The offset is measured from the symbol's start, not from the image base.
        description = format("%s + %lld", name.c_str(),
                             static_cast<long long>(pointer - frame.symbolInfo->startAddress));
    } else {
        description =
            format("0x%llx + %lld", static_cast<unsigned long long>(base), static_cast<long long>(offset));
    }
    // Index left-aligned in four columns, the label padded to 35 characters, the pointer
    // zero-filled to 16 or 8 hex digits, e.g. "0   app ... 0x0000000100003f20 main + 32".
    return format("%-4lld%s 0x%0*llx %s\n", static_cast<long long>(frameIndex),
                  padToCharacters(label, 35).c_str(), lp64 ? 16 : 8, static_cast<unsigned long long>(pointer),
                  description.c_str());
}

}  // namespace ruderizor
