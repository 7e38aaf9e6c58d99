#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "RUDERizorReporter/RUDERizorReport.h"
#include "ZedEzedidCrashes/Internals/Model/ZEDEAppleErrorLog.h"
#include "ZedEzedidCrashes/Internals/Model/ZEDEErrorReport.h"

namespace zedezedid {

// Turns a decoded crash report into the "appleError" log that is uploaded
// and into the summary the application sees. Class operations without state;
// any thread. Nothing fails outward: what a report lacks becomes "???", 0 or
// an absent field.
class ZEDEErrorLogFormatter {
public:
    // Where an image sits relative to the application: its own executable,
    // one of its libraries (under <prefix>/lib/scrivloom/, where prefix is the
    // executable folder's parent), or anything else.
    enum ImageType { kImageTypeApplication = 0, kImageTypeApplicationLibrary = 1, kImageTypeOther = 2 };

    static std::shared_ptr<ZEDEAppleErrorLog> errorLogFromCrashReport(
        const ruderizor::RUDERizorReport& report);
    // Null for a null report.
    static std::shared_ptr<ZEDEErrorReport> errorReportFromCrashReport(
        const ruderizor::RUDERizorReport* report);
    static std::shared_ptr<ZEDEErrorReport> errorReportFromLog(const ZEDEAppleErrorLog& log);

    // The report's UUID as upper-case text, else a new random one.
    static std::string errorIdForCrashReport(const ruderizor::RUDERizorReport& report);
    static ZEDEAppleErrorLog& addProcessInfoAndApplicationPathTo(ZEDEAppleErrorLog& log,
                                                                 const ruderizor::RUDERizorReport& report);
    // The process start time when the report has process info (absent when
    // that lacks it), else the crash time.
    static std::optional<Date> getAppLaunchTimeFromReport(const ruderizor::RUDERizorReport& report);
    // The system timestamp (time 0 without one), plus 0.999 s when it is a
    // whole second, so it sorts after logs of the same second.
    static Date getCrashTimeFromReport(const ruderizor::RUDERizorReport& report);
    // The first thread with the crashed flag; null when none has it.
    static const ruderizor::RUDERizorReportThreadInfo* findCrashedThreadInReport(
        const ruderizor::RUDERizorReport& report);
    static std::vector<std::shared_ptr<ZEDEThread>> extractThreadsFromReport(
        const ruderizor::RUDERizorReport& report, const ruderizor::RUDERizorReportThreadInfo* crashedThread,
        bool is64bit);
    // "symbol + offset" for a symbol outside the application's own images,
    // else "0xbase + offset".
    static std::string formatStackFrame(const ruderizor::RUDERizorReportStackFrameInfo& frame,
                                        const ruderizor::RUDERizorReport& report);
    static ZEDEStringDictionary extractRegistersFromCrashedThread(
        const ruderizor::RUDERizorReportThreadInfo* crashedThread, bool is64bit);
    static std::optional<std::string> extractExceptionReasonFromReport(
        const ruderizor::RUDERizorReport& report);
    // The images that a frame or register points into, plus the
    // application's own images, by ascending base address.
    static std::vector<std::shared_ptr<ZEDEBinary>> extractBinaryImagesFromReport(
        const ruderizor::RUDERizorReport& report, bool is64bit);
    // Exception frames, then per thread its frames and its register values.
    static std::vector<uint64_t> addressesFromReport(const ruderizor::RUDERizorReport& report);
    // Whether an address lies in [start, end], both ends included.
    static bool isBinaryWithStart(uint64_t start, uint64_t end, const std::vector<uint64_t>& addresses);
    static ImageType imageTypeForImagePath(const std::optional<std::string>& imagePath,
                                           const std::optional<std::string>& processPath);
    // A path with no user's name in it: "/home/<name>/" and the current
    // $HOME become "/home/USER/"; any other path holding "/home/" or the
    // login name as a component becomes "".
    static std::string anonymizedPathFromPath(const std::string& path);
    // x86-64 and ARM64.
    static bool isCodeType64bit(uint64_t type);
    static std::optional<std::string> uuidRefToString(const std::optional<ruderizor::ReportUUID>& uuid);
    // "0x" and lowercase hexadecimal, zero-padded to 16 digits (64-bit) or 8.
    static std::string formatAddress(uint64_t address, bool is64bit);
};

}  // namespace zedezedid
