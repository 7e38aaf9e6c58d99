/*
 * Builds the uploaded error log from a decoded crash report and the short summary made from that
 * log. errorLogFromCrashReport fills process data, times, architecture, signal and exception
 * fields, then threads, registers and binaries; the crashed thread is found once and handed to
 * both thread and register extraction. The chosen processor's type decides whether addresses are
 * padded to 16 or 8 digits throughout. Images are classified against the process path, which
 * decides how frames are formatted and which binaries are kept. Paths pass through home-folder and
 * login-name anonymization before they enter the log.
 */
#include "ZedEzedidCrashes/Internals/Util/ZEDEErrorLogFormatter.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "ZedEzedid/Internals/Context/Device/ZEDEDeviceTracker.h"
#include "ZedEzedid/Internals/Util/ZEDEInstallId.h"
#include "ZedEzedid/Internals/Util/ZEDELogger.h"
#include "ZedEzedid/Internals/Util/ZEDEUuid.h"
#include "ZedEzedidCrashes/Internals/Util/ZEDECrashesLogTag.h"
#include "ZedEzedidCrashes/Internals/ZEDEWrapperExceptionManager.h"

namespace zedezedid {

using namespace ruderizor;

namespace {

// Placeholder for text fields the report lacks: process and parent names, application path, binary
// id and binary name.
constexpr const char kMissing[] = "???";

// Unpadded, unlike formatAddress: 4096 becomes "0x1000".
std::string hexText(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof(text), "0x%" PRIx64, value);
    return text;
}

// The CPU of the machine section, replaced by the first image whose code
// type is Mach-encoded.
RUDERizorReportProcessorInfo chosenProcessor(const RUDERizorReport& report) {
    // Left default-constructed when the machine section has no processor info.
    RUDERizorReportProcessorInfo processor;
    if (report.machineInfo() && report.machineInfo()->processorInfo) {
        processor = *report.machineInfo()->processorInfo;
    }
    // Images are scanned in report order, so the first matching one wins over any later ones.
    for (const RUDERizorReportBinaryImageInfo& image : report.images()) {
        if (image.codeType && image.codeType->typeEncoding == kProcessorTypeEncodingMach) {
            return *image.codeType;
        }
    }
    return processor;
}

std::optional<std::string> processPathOf(const RUDERizorReport& report) {
    return report.processInfo() ? report.processInfo()->processPath : std::nullopt;
}

std::optional<std::string> loginName() {
    // sysconf answers -1 when there is no fixed limit; a 16384-byte buffer is used then.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A failed lookup, no entry or an empty name all give no login name, so the caller skips the
    // component check.
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_name == nullptr || found->pw_name[0] == '\0') {
        return std::nullopt;
    }
    return std::string(found->pw_name);
}

// Compares whole pieces between slashes: "/opt/bob/app" holds "bob", but "/opt/bobby/app" does
// not.
bool hasComponent(const std::string& path, const std::string& component) {
    size_t start = 0;
    // The <= lets the piece after the last slash be compared; start then passes size() and the
    // loop ends.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        if (path.compare(start, end - start, component) == 0 && end - start == component.size()) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

// Every "/home/<name>" component pair becomes "/home/USER".
std::string replaceHomeFolders(const std::string& path) {
    static const std::string kHome = "/home/";
    std::string result;
    size_t position = 0;
    while (true) {
        // Searching resumes after the name, so the inserted "/home/USER" is never scanned again.
        size_t found = path.find(kHome, position);
        if (found == std::string::npos) {
            result.append(path, position, std::string::npos);
            return result;
        }
        size_t nameEnd = path.find('/', found + kHome.size());
        if (nameEnd == std::string::npos) {
            nameEnd = path.size();
        }
        result.append(path, position, found - position);
        // For "/home/ann/x": found 0, nameEnd 9, which is past 6, so "/home/USER" is written and
        // copying resumes at "/x", giving "/home/USER/x"; an empty name writes "/home" and resumes
        // at the slash.
        result += nameEnd > found + kHome.size() ? "/home/USER" : kHome.substr(0, kHome.size() - 1);
        position = nameEnd;
    }
}

}  // namespace

std::shared_ptr<ZEDEAppleErrorLog> ZEDEErrorLogFormatter::errorLogFromCrashReport(
    const RUDERizorReport& report) {
    auto log = std::make_shared<ZEDEAppleErrorLog>();
    log->errorId = errorIdForCrashReport(report);
    addProcessInfoAndApplicationPathTo(*log, report);
    // No crashed thread leaves errorThreadId at 0, the registers empty and the exception attached
    // to no thread.
    const RUDERizorReportThreadInfo* crashedThread = findCrashedThreadInReport(report);
    log->errorThreadId = crashedThread != nullptr ? crashedThread->threadNumber : 0;
    log->fatal = true;
    log->appLaunchTimestamp = getAppLaunchTimeFromReport(report);
    log->timestamp = getCrashTimeFromReport(report);

    RUDERizorReportProcessorInfo processor = chosenProcessor(report);
    // This single flag sets the address width for threads, registers and binaries alike.
    bool is64bit = isCodeType64bit(processor.type);
    log->primaryArchitectureId = static_cast<int64_t>(processor.type);
    log->architectureVariantId = static_cast<int64_t>(processor.subtype);

    log->osExceptionType = report.signalInfo().name;
    log->osExceptionCode = report.signalInfo().code;
    // Unpadded, unlike the frame, register and binary addresses.
    log->osExceptionAddress = hexText(report.signalInfo().address);
    log->exceptionReason = extractExceptionReasonFromReport(report);
    if (report.exceptionInfo()) {
        log->exceptionType = report.exceptionInfo()->exceptionName;
    }
    log->threads = extractThreadsFromReport(report, crashedThread, is64bit);
    log->registers = extractRegistersFromCrashedThread(crashedThread, is64bit);
    log->binaries = extractBinaryImagesFromReport(report, is64bit);
    // Uses the adjusted crash time, so a whole-second crash is looked up 0.999 s later.
    log->device = ZEDEDeviceTracker::sharedInstance()->deviceForTimestamp(log->timestamp);
    // Only a report with a UUID can find a saved wrapper exception; its model exception then fills
    // the log's exception.
    if (std::optional<std::string> uuid = uuidRefToString(report.uuid())) {
        if (auto wrapper = ZEDEWrapperExceptionManager::loadWrapperExceptionWithUUIDString(*uuid)) {
            log->exception = wrapper->modelException;
        }
    }
    return log;
}

std::shared_ptr<ZEDEErrorReport> ZEDEErrorLogFormatter::errorReportFromCrashReport(
    const RUDERizorReport* report) {
    if (report == nullptr) {
        return nullptr;
    }
    // The whole log is built, including threads and binaries, and only the summary fields are
    // kept.
    return errorReportFromLog(*errorLogFromCrashReport(*report));
}

std::shared_ptr<ZEDEErrorReport> ZEDEErrorLogFormatter::errorReportFromLog(const ZEDEAppleErrorLog& log) {
    // The device is looked up again from the tracker rather than copied from log.device; an absent
    // process id becomes 0.
    return std::make_shared<ZEDEErrorReport>(
        log.errorId, ZEDEInstallId::installId(), log.osExceptionType, log.exceptionType, log.exceptionReason,
        log.appLaunchTimestamp, log.timestamp,
        ZEDEDeviceTracker::sharedInstance()->deviceForTimestamp(log.timestamp),
        static_cast<uint64_t>(log.processId.value_or(0)));
}

std::string ZEDEErrorLogFormatter::errorIdForCrashReport(const RUDERizorReport& report) {
    return report.uuid() ? RUDERizorReport::uuidString(*report.uuid()) : ZEDEMakeUuidString();
}

ZEDEAppleErrorLog& ZEDEErrorLogFormatter::addProcessInfoAndApplicationPathTo(ZEDEAppleErrorLog& log,
                                                                             const RUDERizorReport& report) {
    // Every process field is reset first, so a log passed in carries nothing over from an earlier
    // report.
    log.processId = 0;
    log.processName = kMissing;
    log.parentProcessName = kMissing;
    log.parentProcessId.reset();
    log.applicationPath = kMissing;
    if (const std::optional<RUDERizorReportProcessInfo>& process = report.processInfo()) {
        log.processId = process->processID;
        if (process->processName) {
            log.processName = *process->processName;
        }
        if (process->processPath) {
            log.applicationPath = anonymizedPathFromPath(*process->processPath);
        }
        if (process->parentProcessName) {
            log.parentProcessName = *process->parentProcessName;
        }
        log.parentProcessId = process->parentProcessID;
    }
    return log;
}

std::optional<Date> ZEDEErrorLogFormatter::getAppLaunchTimeFromReport(const RUDERizorReport& report) {
    if (report.processInfo()) {
        return report.processInfo()->processStartTime;
    }
    return report.systemInfo().timestamp;
}

Date ZEDEErrorLogFormatter::getCrashTimeFromReport(const RUDERizorReport& report) {
    Date time = report.systemInfo().timestamp.value_or(Date{});
    // For example 12:00:05.000 becomes 12:00:05.999, while 12:00:05.250 stays as it is.
    if (time.time_since_epoch() % std::chrono::seconds(1) == Date::duration::zero()) {
        time += std::chrono::milliseconds(999);
    }
    return time;
}

const RUDERizorReportThreadInfo* ZEDEErrorLogFormatter::findCrashedThreadInReport(
    const RUDERizorReport& report) {
    for (const RUDERizorReportThreadInfo& thread : report.threads()) {
        if (thread.crashed) {
            return &thread;
        }
    }
    return nullptr;
}

std::vector<std::shared_ptr<ZEDEThread>> ZEDEErrorLogFormatter::extractThreadsFromReport(
    const RUDERizorReport& report, const RUDERizorReportThreadInfo* crashedThread, bool is64bit) {
    std::shared_ptr<ZEDEException> exception;
    const std::optional<RUDERizorReportExceptionInfo>& info = report.exceptionInfo();
    // Built only when there is at least one frame; these frames carry only an address, with no
    // code text.
    if (info && info->stackFrames && !info->stackFrames->empty()) {
        exception = std::make_shared<ZEDEException>();
        exception->message = info->exceptionReason;
        exception->type = info->exceptionName;
        std::vector<std::shared_ptr<ZEDEStackFrame>> frames;
        for (const RUDERizorReportStackFrameInfo& frameInfo : *info->stackFrames) {
            auto frame = std::make_shared<ZEDEStackFrame>();
            frame->address = formatAddress(frameInfo.instructionPointer, is64bit);
            frames.push_back(frame);
        }
        exception->frames = frames;
    }
    std::vector<std::shared_ptr<ZEDEThread>> threads;
    for (const RUDERizorReportThreadInfo& threadInfo : report.threads()) {
        auto thread = std::make_shared<ZEDEThread>();
        thread->threadId = threadInfo.threadNumber;
        // Attached only to the thread whose number matches the crashed thread's.
        if (crashedThread != nullptr && exception && threadInfo.threadNumber == crashedThread->threadNumber) {
            thread->exception = exception;
        }
        for (const RUDERizorReportStackFrameInfo& frameInfo : threadInfo.stackFrames) {
            auto frame = std::make_shared<ZEDEStackFrame>();
            frame->address = formatAddress(frameInfo.instructionPointer, is64bit);
            frame->code = formatStackFrame(frameInfo, report);
            thread->frames->push_back(frame);
        }
        threads.push_back(thread);
    }
    return threads;
}

std::string ZEDEErrorLogFormatter::formatStackFrame(const RUDERizorReportStackFrameInfo& frame,
                                                    const RUDERizorReport& report) {
    uint64_t pointer = frame.instructionPointer;
    uint64_t base = 0;
    uint64_t offset = 0;
    // An address inside no image leaves base and offset at 0, giving "0x0 + 0"; a zero pointer is
    // not logged.
    const RUDERizorReportBinaryImageInfo* image = report.imageForAddress(pointer);
    if (image != nullptr) {
        base = image->imageBaseAddress;
        offset = pointer - base;
    } else if (pointer != 0) {
        ZEDELogWarning(kZEDECrashesLogTag, [pointer] { return "Cannot find image for " + hexText(pointer); });
    }
    std::optional<std::string> imagePath;
    if (image != nullptr) {
        imagePath = image->imageName;
    }
    ImageType kind = imageTypeForImagePath(imagePath, processPathOf(report));
    if (kind == kImageTypeOther && frame.symbolInfo) {
        std::string name = frame.symbolInfo->symbolName;
        int32_t system = report.systemInfo().operatingSystem;
        // On the listed Apple systems "_main" becomes "main"; an unknown system keeps the
        // underscore with a warning, any other keeps it silently, and a lone "_" is never
        // stripped.
        if (name.size() >= 2 && name[0] == '_') {
            if (system == kOperatingSystemMacOSX || system == kOperatingSystemiPhoneOS ||
                system == kOperatingSystemiPhoneSimulator || system == kOperatingSystemAppleTVOS) {
                name.erase(0, 1);
            } else if (system == kOperatingSystemUnknown) {
                ZEDELogWarning(kZEDECrashesLogTag, [name] {
                    return "Symbol \"" + name + "\" prefix rules are unknown for this OS!";
                });
            }
        }
        // Offset from the symbol's start: pointer 0x1010 with start 0x1000 gives "main + 16"; the
        // signed cast shows a pointer below the start as a negative number.
        return name + " + " + std::to_string(static_cast<int64_t>(pointer - frame.symbolInfo->startAddress));
    }
    // For base 0x100000 and pointer 0x100040 this gives "0x100000 + 64".
    return hexText(base) + " + " + std::to_string(static_cast<int64_t>(offset));
}

ZEDEStringDictionary ZEDEErrorLogFormatter::extractRegistersFromCrashedThread(
    const RUDERizorReportThreadInfo* crashedThread, bool is64bit) {
    ZEDEStringDictionary registers;
    if (crashedThread != nullptr) {
        for (const RUDERizorReportRegisterInfo& reg : crashedThread->registers) {
            // A repeated register name keeps the value of its last entry.
            registers[reg.registerName] = formatAddress(reg.registerValue, is64bit);
        }
    }
    return registers;
}

std::optional<std::string> ZEDEErrorLogFormatter::extractExceptionReasonFromReport(
    const RUDERizorReport& report) {
    if (!report.exceptionInfo()) {
        return std::nullopt;
    }
    return report.exceptionInfo()->exceptionReason;
}

std::vector<std::shared_ptr<ZEDEBinary>> ZEDEErrorLogFormatter::extractBinaryImagesFromReport(
    const RUDERizorReport& report, bool is64bit) {
    // Collected once and checked against every image.
    std::vector<uint64_t> addresses = addressesFromReport(report);
    std::vector<const RUDERizorReportBinaryImageInfo*> images;
    for (const RUDERizorReportBinaryImageInfo& image : report.images()) {
        images.push_back(&image);
    }
    // stable_sort keeps report order among images with the same base.
    std::stable_sort(images.begin(), images.end(),
                     [](const auto* a, const auto* b) { return a->imageBaseAddress < b->imageBaseAddress; });
    std::optional<std::string> processPath = processPathOf(report);
    std::vector<std::shared_ptr<ZEDEBinary>> binaries;
    for (const RUDERizorReportBinaryImageInfo* image : images) {
        uint64_t start = image->imageBaseAddress;
        // A size of 0 counts as 1, so end equals start rather than wrapping; base 0x1000 with size
        // 0x200 gives end 0x11ff.
        uint64_t end = start + std::max<uint64_t>(image->imageSize, 1) - 1;
        ImageType kind = imageTypeForImagePath(image->imageName, processPath);
        // The application's own images are kept even when no address points into them.
        if (!isBinaryWithStart(start, end, addresses) && kind == kImageTypeOther) {
            continue;
        }
        auto binary = std::make_shared<ZEDEBinary>();
        binary->binaryId = image->imageUUID.value_or(kMissing);
        binary->startAddress = formatAddress(start, is64bit);
        binary->endAddress = formatAddress(end, is64bit);
        // May be "" when the path holds a user's name outside a home folder.
        binary->path = anonymizedPathFromPath(image->imageName);
        std::string name = lastPathComponent(image->imageName);
        binary->name = name.empty() ? kMissing : name;
        // An image without a code type reports 0 for both architecture ids.
        binary->primaryArchitectureId = image->codeType ? static_cast<int64_t>(image->codeType->type) : 0;
        binary->architectureVariantId = image->codeType ? static_cast<int64_t>(image->codeType->subtype) : 0;
        binaries.push_back(binary);
    }
    return binaries;
}

std::vector<uint64_t> ZEDEErrorLogFormatter::addressesFromReport(const RUDERizorReport& report) {
    std::vector<uint64_t> addresses;
    if (report.exceptionInfo() && report.exceptionInfo()->stackFrames) {
        for (const RUDERizorReportStackFrameInfo& frame : *report.exceptionInfo()->stackFrames) {
            addresses.push_back(frame.instructionPointer);
        }
    }
    for (const RUDERizorReportThreadInfo& thread : report.threads()) {
        for (const RUDERizorReportStackFrameInfo& frame : thread.stackFrames) {
            addresses.push_back(frame.instructionPointer);
        }
        for (const RUDERizorReportRegisterInfo& reg : thread.registers) {
            addresses.push_back(reg.registerValue);
        }
    }
    return addresses;
}

bool ZEDEErrorLogFormatter::isBinaryWithStart(uint64_t start, uint64_t end,
                                              const std::vector<uint64_t>& addresses) {
    return std::any_of(addresses.begin(), addresses.end(),
                       [&](uint64_t address) { return address >= start && address <= end; });
}

ZEDEErrorLogFormatter::ImageType ZEDEErrorLogFormatter::imageTypeForImagePath(
    const std::optional<std::string>& imagePath, const std::optional<std::string>& processPath) {
    // Without both paths nothing can be matched, so the image counts as other.
    if (!imagePath || !processPath) {
        return kImageTypeOther;
    }
    if (*imagePath == *processPath) {
        return kImageTypeApplication;
    }
    // The application's own libraries live in <prefix>/lib/scrivloom/, where
    // the executable is <prefix>/bin/scrivloom.
    size_t slash = processPath->rfind('/');
    // A slash at 0 means the executable sits in the root folder and has no parent folder.
    if (slash == std::string::npos || slash == 0) {
        return kImageTypeOther;
    }
    size_t parent = processPath->rfind('/', slash - 1);
    // A path like "bin/scrivloom" has no second slash and so no prefix.
    if (parent == std::string::npos) {
        return kImageTypeOther;
    }
    std::string libraries = processPath->substr(0, parent) + "/lib/scrivloom/";
    return imagePath->compare(0, libraries.size(), libraries) == 0 ? kImageTypeApplicationLibrary
                                                                   : kImageTypeOther;
}

std::string ZEDEErrorLogFormatter::anonymizedPathFromPath(const std::string& path) {
    if (path.empty()) {
        return "";
    }
    const char* home = std::getenv("HOME");
    std::string homePath = home != nullptr ? home : "";
    // Trailing slashes are trimmed so "/home/ann/" matches like "/home/ann"; a HOME of one
    // character or none is not used.
    while (homePath.size() > 1 && homePath.back() == '/') {
        homePath.pop_back();
    }
    // The boundary check stops HOME "/home/ann" from matching "/home/anna/x".
    if (homePath.size() > 1 && path.compare(0, homePath.size(), homePath) == 0 &&
        (path.size() == homePath.size() || path[homePath.size()] == '/')) {
        // With HOME "/Users/ann", "/Users/ann/lib/x.so" becomes "/home/USER/lib/x.so".
        return replaceHomeFolders("/home/USER" + path.substr(homePath.size()));
    }
    if (path.rfind("/home/", 0) == 0) {
        return replaceHomeFolders(path);
    }
    std::optional<std::string> login = loginName();
    // Any "/home/" left further inside, or the login name as a whole component, drops the path
    // entirely.
    if (path.find("/home/") != std::string::npos || (login && hasComponent(path, *login))) {
        return "";
    }
    return path;
}

bool ZEDEErrorLogFormatter::isCodeType64bit(uint64_t type) {
    // Every other type counts as 32-bit, which only narrows address padding to 8 digits.
    return type == kCPUTypeX86_64 || type == kCPUTypeARM64;
}

std::optional<std::string> ZEDEErrorLogFormatter::uuidRefToString(const std::optional<ReportUUID>& uuid) {
    if (!uuid) {
        return std::nullopt;
    }
    return RUDERizorReport::uuidString(*uuid);
}

std::string ZEDEErrorLogFormatter::formatAddress(uint64_t address, bool is64bit) {
    char text[24];
    // The width is a minimum, so a 32-bit log prints a value wider than 8 digits in full; 24 bytes
    // hold "0x", 16 digits and the terminator.
    std::snprintf(text, sizeof(text), "0x%0*" PRIx64, is64bit ? 16 : 8, address);
    return text;
}

}  // namespace zedezedid
