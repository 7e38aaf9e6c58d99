#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "RUDERizorReporter/RUDERizorReport.h"

namespace ruderizor {

// The one text layout a report is rendered in.
enum RUDERizorReportTextFormat : int32_t {
    RUDERizorReportTextFormatiOS = 0,
};

// Byte encodings the rendered text can be handed out in. Characters an
// encoding cannot hold become "?".
enum class ReportStringEncoding { UTF8, ASCII, ISOLatin1 };

// Renders a decoded report as a human-readable crash log: header block,
// exception, backtraces of every thread, the crashed thread's registers and
// the binary images. Reads only the report; "???" stands in for what it
// lacks, so rendering never fails. Safe on any thread.
class RUDERizorReportTextFormatter {
public:
    // The text format does not change the text; it is kept for callers that
    // name one.
    RUDERizorReportTextFormatter(RUDERizorReportTextFormat textFormat, ReportStringEncoding stringEncoding)
        : textFormat_(textFormat), stringEncoding_(stringEncoding) {}

    // The whole text in the formatter's encoding.
    std::vector<uint8_t> formatReport(const RUDERizorReport& report) const;

    // The whole text (UTF-8).
    static std::string stringValueForCrashReport(const RUDERizorReport& report,
                                                 RUDERizorReportTextFormat textFormat);

    // One backtrace line: index, image, instruction pointer (16 hexadecimal
    // digits when `lp64`, else 8), and symbol + offset or image base + offset.
    // A pointer outside every image (other than 0) is logged.
    static std::string formatStackFrame(const RUDERizorReportStackFrameInfo& frame, int64_t frameIndex,
                                        const RUDERizorReport& report, bool lp64);

private:
    RUDERizorReportTextFormat textFormat_;
    ReportStringEncoding stringEncoding_;
};

}  // namespace ruderizor
