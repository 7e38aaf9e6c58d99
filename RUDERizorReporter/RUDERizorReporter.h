#pragma once

#include <signal.h>
#include <sys/types.h>
#include <ucontext.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "RUDERizorReporter/RUDERizorError.h"
#include "RUDERizorReporter/RUDERizorReporterConfig.h"

namespace ruderizor {

// The application's crash callback, called on the crashing thread after the
// report was written and before the process ends. Runs inside a signal
// handler: it must be async-signal-safe.
struct ruderizor_crash_callbacks {
    // Must be 0.
    uint16_t version;
    void* context;
    void (*handleSignal)(siginfo_t* info, ucontext_t* uap, void* context);
};

// The in-process crash reporter. Enabled once per process; from then on a
// fatal signal or an uncaught exception writes one report,
// "live_report.rzcrash", into the reporter's folder under the user's cache
// directory, which the next launch reads and purges.
class RUDERizorReporter {
public:
    // The application's identity from Platform/Foundation's AppInfo, or the
    // process name when there is none.
    static RUDERizorReporter& sharedReporter();

    explicit RUDERizorReporter(const RUDERizorReporterConfig& configuration = RUDERizorReporterConfig());
    RUDERizorReporter(std::string applicationIdentifier, std::string applicationVersion,
                      std::optional<std::string> applicationMarketingVersion,
                      const RUDERizorReporterConfig& configuration);

    const RUDERizorReporterConfig& configuration() const { return configuration_; }
    const std::string& applicationIdentifier() const { return applicationIdentifier_; }

    // $XDG_CACHE_HOME (~/.cache when unset)/org.scrivloom.CrashReporter/<the
    // identifier with "/" replaced by "_">.
    const std::string& crashReportDirectory() const { return crashReportDirectory_; }
    std::string crashReportPath() const;
    std::string queuedCrashReportDirectory() const;

    // Creates the reporter's folder and the queued folder (0700).
    bool populateCrashReportDirectory(ReporterError* error);
    // Whether anything (a dangling link included) stands at crashReportPath().
    bool hasPendingCrashReport() const;
    // The pending report's bytes, read as readReportFile() reads them.
    std::optional<std::vector<uint8_t>> loadPendingCrashReportData(ReporterError* error) const;
    bool purgePendingCrashReport(ReporterError* error);

    // The bytes of the report file at `path` (links followed). Only a regular
    // file of at most kReportSizeLimit bytes is read; anything else is refused
    // with UnacceptableFile before a byte is read, and opening a named pipe
    // never waits for a writer. A missing file is an OperatingSystem error
    // (ENOENT); a file that cannot be read otherwise an Unknown one. Each
    // description names the path.
    static std::optional<std::vector<uint8_t>> readReportFile(const std::string& path, ReporterError* error);

    // Installs the handlers; code 3 when any reporter of this process was
    // enabled before (successfully or not). Built for a processor whose
    // crashes cannot be captured, it refuses (see checkCaptureSupport) and
    // installs nothing.
    bool enableCrashReporter(ReporterError* error);

    // True when crashes can be captured on `processor` (the build's own is
    // ruderizor_build_processor()); else false with an operating-system error
    // (ENOTSUP) that names the processor.
    static bool checkCaptureSupport(std::string_view processor, ReporterError* error);

    // A report of the process as it is now, with the calling thread marked
    // crashed (it is not ended); nothing when it cannot be written or
    // crashes cannot be captured on this processor.
    std::optional<std::vector<uint8_t>> generateLiveReport(ReporterError* error);
    // The same with `thread` (a kernel thread id of this process) as the
    // crashed thread. For a thread other than the caller, the caller is left
    // out of the report.
    std::optional<std::vector<uint8_t>> generateLiveReportWithThread(pid_t thread, ReporterError* error);

    // Whether a crash is recorded: on until switched off. While off, the
    // handlers stay installed but a crash writes no report and calls no
    // callback; the process still ends by its signal. Process-wide, like the
    // handlers, and read by them without a lock, so it may change at any time.
    void setCaptureEnabled(bool enabled);
    bool isCaptureEnabled() const;

    // Only before enabling: afterwards it is a fatal error.
    void setCrashCallbacks(const ruderizor_crash_callbacks* callbacks);
    void setCustomData(std::optional<std::vector<uint8_t>> data);
    const std::optional<std::vector<uint8_t>>& customData() const { return customData_; }

    uint32_t mapToAsyncSymbolicationStrategy(uint64_t strategy) const;

private:
    RUDERizorReporterConfig configuration_;
    bool enabled_ = false;
    std::string applicationIdentifier_;
    std::string applicationVersion_;
    std::optional<std::string> applicationMarketingVersion_;
    std::string crashReportDirectory_;
    std::optional<std::vector<uint8_t>> customData_;
};

}  // namespace ruderizor
