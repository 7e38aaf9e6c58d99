// Crash report files are read back at the next launch from a folder other
// programs can write to, and a crash can leave one cut anywhere: any bytes must
// decode or be refused with an error, and whatever decodes must render as text
// without reading outside the report.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string_view>

#include "Platform/Foundation/Log.h"
#include "RUDERizorReporter/RUDERizorReport.h"
#include "RUDERizorReporter/RUDERizorReportTextFormatter.h"

namespace {

// The renderer logs frames outside every image; millions of runs must not
// reach the system log.
class DiscardingSink : public platform::LogSink {
public:
    void write(int, std::string_view) override {}
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platform::Log::setSink(std::make_shared<DiscardingSink>());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ruderizor;
    ReporterError error;
    std::unique_ptr<RUDERizorReport> report = RUDERizorReport::initWithData(std::span(data, size), &error);
    if (!report) {
        if (error.code != ReporterErrorCode::InvalidReport || error.localizedDescription.empty()) {
            std::abort();
        }
        return 0;
    }
    if (report->threads().empty() || report->images().empty()) {
        std::abort();
    }
    RUDERizorReportTextFormatter formatter(RUDERizorReportTextFormatiOS, ReportStringEncoding::ASCII);
    if (formatter.formatReport(*report).empty()) {
        std::abort();
    }
    return 0;
}
