#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/UncaughtException.h"
#include "RUDERizorReporter/RUDERizorReporter.h"
#include "ZedEzedid/Internals/Util/ZEDETypes.h"
#include "ZedEzedid/ZEDEService.h"
#include "ZedEzedidCrashes/Internals/Buffer/ZEDECrashBufferRecorder.h"
#include "ZedEzedidCrashes/Internals/Processing/ZEDECrashReportProcessor.h"
#include "ZedEzedidCrashes/Internals/ZEDECrashesCXXExceptionWrapperException.h"
#include "ZedEzedidCrashes/ZEDECrashesDelegate.h"
#include "ZedEzedidCrashes/ZEDEMemoryWarningSource.h"
#include "ZedEzedidCrashes/ZEDEUserConfirmation.h"
#include "ZedEzedidCrashes/ZEDEWrapperCrashesHelper.h"

namespace zedezedid {

// The Crashes service. Enabled, it installs the crash reporter (once per
// process: its settings are those of the first enable), takes over the report
// the last run left, and one second later sends every stored report as an
// "appleError" log on the "Crashes" unit (priority 2: critical). While it runs,
// every log the channels prepare is copied into the crash-time buffer until it
// is stored, so a crash loses none; the next launch replays them on
// "CrashesBuffer". Disabling removes every crash file it owns; the reporter
// stays installed but records nothing until the service is enabled again,
// and a report found while the service is off (at launch or when it is
// switched on) is purged unsent.
//
// Start it through ZEDEZedEzedid with serviceClass(). Class operations act on
// the shared instance; failures are logged (tag "ZedEzedidCrashes") and
// answered with false, null or nothing.
class ZEDECrashes : public ZEDEService<ZEDECrashes>,
                    public ZEDEWrapperCrashesForwarding,
                    public std::enable_shared_from_this<ZEDECrashes> {
public:
    static constexpr const char kServiceName[] = "Crashes";
    static constexpr const char kGroupId[] = "Crashes";
    static constexpr const char kLogTag[] = "ZedEzedidCrashes";
    static constexpr std::int64_t kInitializationPriority = 999;
    // Settings keys, behind the client's settings prefix.
    static constexpr const char kMemoryWarningKey[] = "AppDidReceiveMemoryWarning";

    ZEDECrashes();
    ~ZEDECrashes() override;

    // ---- Class operations ----

    // Whether the reporter held a report of the last run when the service was enabled.
    static bool hasCrashedInLastSession();
    static bool hasReceivedMemoryWarningInLastSession();
    // The last run's crash; null without one or when it could not be read.
    static std::shared_ptr<ZEDEErrorReport> lastSessionCrashReport();
    // Held weakly.
    static void setDelegate(const std::shared_ptr<ZEDECrashesDelegate>& delegate);
    static std::shared_ptr<ZEDECrashesDelegate> delegate();
    static void setUserConfirmationHandler(ZEDEUserConfirmationHandler handler);
    static ZEDEUserConfirmationHandler userConfirmationHandler();
    // The user's answer to the confirmation handler's question.
    static void notifyWithUserConfirmation(ZEDEUserConfirmation answer);
    // Before the first enable only: the reporter is built once.
    static void disableMachExceptionHandler();
    static bool validatePropertiesForAttachment(const ZEDEErrorAttachmentLog& attachment);
    // Hands an exception the application reported to the uncaught-exception
    // handler the reporter installed, unless a debugger is attached.
    static void applicationDidReportException(const platform::UncaughtException& exception);
    // Ends the process at once with an illegal instruction (SIGILL), which
    // the reporter records; does nothing before the service is started.
    static void generateTestCrash();
    // Drops the shared instance and lets the next one run its first pass
    // again: a new launch in tests.
    static void resetSharedInstance();
    // How memory warnings are watched: the system's memory-pressure watch
    // unless replaced (null puts it back).
    static void setMemoryWarningSourceFactory(ZEDEMemoryWarningSourceFactory factory);

    // ---- Service ----

    std::optional<ZEDEChannelUnitConfiguration> channelUnitConfiguration() const override;
    std::int64_t initializationPriority() const override { return kInitializationPriority; }
    void startWithChannelGroup(const std::shared_ptr<ZEDEChannelGroupProtocol>& channelGroup,
                               const std::optional<std::string>& appSecret,
                               const std::optional<std::string>& transmissionTargetToken,
                               bool fromApplication) override;
    void updateConfigurationWithAppSecret(const std::optional<std::string>& appSecret,
                                          const std::optional<std::string>& transmissionTargetToken) override;
    void applyEnabledState(bool isEnabled) override;

    // Builds and enables the reporter the first time; later calls only log.
    void configureCrashReporterWithUncaughtExceptionHandlerEnabled(bool enableUncaughtExceptionHandler);
    void didReceiveMemoryWarning();
    void processMemoryWarningInLastSession();
    void setEnableMachExceptionHandler(bool enabled);
    bool isMachExceptionHandlerEnabled() const;
    // Runs the first processing pass one second from now on a global queue,
    // once per process.
    void startDelayedCrashProcessing();
    void startCrashProcessing();
    void applicationWillEnterForeground();

    // ---- Wrapper layers ----

    void setAutomaticProcessingEnabled(bool enabled) override;
    bool isAutomaticProcessingEnabled() override;
    std::vector<std::shared_ptr<ZEDEErrorReport>> unprocessedCrashReports() override;
    bool sendCrashReportsOrAwaitUserConfirmationForFilteredIds(
        const std::vector<std::string>& incidentIdentifiers) override;
    void sendErrorAttachments(const ZEDEErrorAttachments& attachments,
                              const std::string& incidentIdentifier) override;
    // Records an error the application handled: an "handledError" log with a
    // new error id and the validated properties, then the attachments with
    // that id. Null before the service is started or while it is disabled.
    std::optional<std::string> trackModelException(const std::shared_ptr<ZEDEException>& exception,
                                                   const std::map<std::string, std::string>& properties,
                                                   const ZEDEErrorAttachments& attachments) override;
    std::shared_ptr<ZEDEErrorReport> buildHandledErrorReportWithErrorID(const std::string& errorId) override;

    // ---- State ----

    bool didCrashInLastSession() const;
    bool didReceiveMemoryWarningInLastSession() const;
    std::shared_ptr<ZEDEErrorReport> getLastSessionCrashReport() const;
    Date appStartTime() const { return appStartTime_; }
    // The reporter, once built; null before.
    ruderizor::RUDERizorReporter* plCrashReporter() const;
    platform::UncaughtExceptionHandler exceptionHandler() const;
    bool hasMemoryWarningSource() const;
    ZEDECrashReportProcessor& processor() { return *processor_; }
    ZEDECrashBufferRecorder& bufferRecorder() { return *recorder_; }

private:
    static void handleUncaughtCXXException(const ZEDECXXExceptionInfo* info);
    // What isEnabled() answers, readable without this object.
    std::function<bool()> storedEnabledState() const;
    void enable();
    void disable();

    const Date appStartTime_;
    const std::shared_ptr<ZEDECrashReportProcessor> processor_;
    const std::shared_ptr<ZEDECrashBufferRecorder> recorder_;
    bool didCrashInLastSession_ = false;
    bool didReceiveMemoryWarningInLastSession_ = false;
    std::shared_ptr<ZEDEErrorReport> lastSessionCrashReport_;
    bool enableMachExceptionHandler_ = true;
    std::unique_ptr<ruderizor::RUDERizorReporter> plCrashReporter_;
    platform::UncaughtExceptionHandler exceptionHandler_ = nullptr;
    std::unique_ptr<ZEDEMemoryWarningSource> memoryWarningSource_;
};

}  // namespace zedezedid
