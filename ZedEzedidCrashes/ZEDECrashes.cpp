/*
 * Runs the crash service. It owns a report processor and a crash-buffer recorder, both built with
 * a reader of the stored enabled flag. It builds the crash reporter on the first enable and adds a
 * C++ terminate-path handler and a memory-pressure watch. Class operations forward to the shared
 * instance. Enabling sets up the handlers, takes over any pending report and schedules processing
 * of persisted reports one second later; disabling stops capture and deletes every stored crash
 * artefact. Most state is read and written under the service monitor, but the memory-warning
 * source is guarded by a separate factory mutex.
 */
#include "ZedEzedidCrashes/ZEDECrashes.h"

#include <atomic>
#include <cstdlib>
#include <utility>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/MemoryPressureWatch.h"
#include "ZedEzedid/Internals/Channel/ZEDEChannelGroupProtocol.h"
#include "ZedEzedid/Internals/Channel/ZEDEChannelUnitProtocol.h"
#include "ZedEzedid/Internals/Context/Device/ZEDEDeviceTracker.h"
#include "ZedEzedid/Internals/Context/UserId/ZEDEUserIdContext.h"
#include "ZedEzedid/Internals/Model/Util/ZEDEZedEzedidUserDefaults.h"
#include "ZedEzedid/Internals/Util/ZEDELogger.h"
#include "ZedEzedid/Internals/Util/ZEDEUtility.h"
#include "ZedEzedid/Internals/Util/ZEDEUuid.h"
#include "ZedEzedid/ZEDEZedEzedid.h"
#include "ZedEzedidCrashes/Internals/Model/ZEDECrashesArchiveClasses.h"
#include "ZedEzedidCrashes/Internals/Model/ZEDEHandledErrorLog.h"
#include "ZedEzedidCrashes/Internals/Util/ZEDEApplicationForwarder.h"
#include "ZedEzedidCrashes/Internals/ZEDECrashesCXXExceptionWrapperException.h"
#include "ZedEzedidCrashes/Internals/ZEDECrashesUncaughtCXXExceptionHandlerManager.h"
#include "ZedEzedidCrashes/Internals/ZEDEWrapperExceptionManager.h"

namespace zedezedid {
namespace {

// The flags passed with every handled-error log that trackModelException enqueues.
constexpr std::uint64_t kNormalFlags = 1;

// The first processing pass runs once per process, however often the
// service is enabled; resetSharedInstance lets a new launch in tests run it.
std::atomic<bool>& firstPassStarted() {
    // Set by exchange in startDelayedCrashProcessing, so only the first timer that gets past its
    // checks runs the pass.
    static std::atomic<bool> started{false};
    return started;
}

std::mutex& factoryMutex() {
    // Guards both the factory and every instance's memoryWarningSource_, so replacing the factory
    // and building or cancelling a source never interleave.
    static std::mutex mutex;
    return mutex;
}

// The system's memory-pressure watch, handing each warning to the main queue.
class SystemMemoryWarnings : public ZEDEMemoryWarningSource {
public:
    // The watch calls onWarning on the main dispatch queue until it is cancelled.
    explicit SystemMemoryWarnings(std::function<void()> onWarning)
        : watch_(platform::Dispatch::main(), std::move(onWarning)) {}
    void cancel() override { watch_.cancel(); }

private:
    platform::MemoryPressureWatch watch_;
};

ZEDEMemoryWarningSourceFactory systemMemoryWarnings() {
    // Each call creates a new watch, which the caller owns and must cancel.
    return [](std::function<void()> onWarning) -> std::unique_ptr<ZEDEMemoryWarningSource> {
        return std::make_unique<SystemMemoryWarnings>(std::move(onWarning));
    };
}

ZEDEMemoryWarningSourceFactory& memoryWarningSourceFactory() {
    // Starts as the system watch; setMemoryWarningSourceFactory replaces it, and enable reads it
    // each time it builds a source.
    static ZEDEMemoryWarningSourceFactory factory = systemMemoryWarnings();
    return factory;
}

template <typename Message>
void logCrashes(ZEDELogLevel level, Message&& message,
                const std::source_location& where = std::source_location::current()) {
    // The source location defaults at the logCrashes call, so log lines point at this file's
    // callers rather than at this helper.
    ZEDELog(level, ZEDECrashes::kLogTag, std::forward<Message>(message), where);
}

}  // namespace

// The processor and recorder get a reader of the stored flag rather than this object, because they
// can outlive it.
ZEDECrashes::ZEDECrashes()
    : appStartTime_(ZEDEUtility::now()),
      processor_(std::make_shared<ZEDECrashReportProcessor>(storedEnabledState())),
      recorder_(std::make_shared<ZEDECrashBufferRecorder>(ZEDECrashBufferRecorder::processBuffer(),
                                                          storedEnabledState())) {
    // The migration tables pair older and current names of the stored settings and archived
    // classes, so data written under either name is still found.
    ZEDEZedEzedidUserDefaults::shared().migrateKeys(
        {{"ZSZedEzedidCrashesIsEnabled", std::string("kZSCrashesIsEnabledKey")},
         {"ZSZedEzedidAppDidReceiveMemoryWarning", std::string("ZSAppDidReceiveMemoryWarning")},
         {"ZSZedEzedidCrashesUserConfirmation", std::string("ZSUserConfirmation")}},
        kServiceName);
    ZEDEUtility::addMigrationClasses({{"ZSAppleErrorLog", "ZEDEAppleErrorLog"},
                                      {"ZSThread", "ZEDEThread"},
                                      {"ZSWrapperException", "ZEDEWrapperException"},
                                      {"ZSAbstractErrorLog", "ZEDEAbstractErrorLog"},
                                      {"ZSHandledErrorLog", "ZEDEHandledErrorLog"},
                                      {"ZSException", "ZEDEException"},
                                      {"ZSStackFrame", "ZEDEStackFrame"},
                                      {"ZSBinary", "ZEDEBinary"},
                                      {"ZSErrorAttachmentLog", "ZEDEErrorAttachmentLog"},
                                      {"ZSErrorReport", "ZEDEErrorReport"}});
    ZEDERegisterCrashesArchiveClasses();
    // Set up here, before startWithChannelGroup makes the recorder a channel-group delegate and
    // replays what the buffer held after a crash.
    recorder_->setupLogBuffer();
}

// value_or(true): with no stored flag, the service counts as enabled.
std::function<bool()> ZEDECrashes::storedEnabledState() const {
    // The stored flag itself rather than this object: the channels may still
    // ask while the service goes away at exit.
    return
        [key = isEnabledKey()] { return ZEDEZedEzedidUserDefaults::shared().boolForKey(key).value_or(true); };
}

ZEDECrashes::~ZEDECrashes() {
    // Cancelled so the watch stops; its callback holds only a weak pointer, so a late warning
    // would find no service anyway.
    if (memoryWarningSource_) {
        memoryWarningSource_->cancel();
    }
}

// ---- Class operations ----

bool ZEDECrashes::hasCrashedInLastSession() {
    return sharedInstance()->didCrashInLastSession();
}

bool ZEDECrashes::hasReceivedMemoryWarningInLastSession() {
    return sharedInstance()->didReceiveMemoryWarningInLastSession();
}

std::shared_ptr<ZEDEErrorReport> ZEDECrashes::lastSessionCrashReport() {
    return sharedInstance()->getLastSessionCrashReport();
}

void ZEDECrashes::setDelegate(const std::shared_ptr<ZEDECrashesDelegate>& delegate) {
    sharedInstance()->processor_->setDelegate(delegate);
}

std::shared_ptr<ZEDECrashesDelegate> ZEDECrashes::delegate() {
    return sharedInstance()->processor_->delegate();
}

void ZEDECrashes::setUserConfirmationHandler(ZEDEUserConfirmationHandler handler) {
    sharedInstance()->processor_->setUserConfirmationHandler(std::move(handler));
}

ZEDEUserConfirmationHandler ZEDECrashes::userConfirmationHandler() {
    return sharedInstance()->processor_->userConfirmationHandler();
}

void ZEDECrashes::notifyWithUserConfirmation(ZEDEUserConfirmation answer) {
    sharedInstance()->processor_->notifyWithUserConfirmation(answer);
}

void ZEDECrashes::disableMachExceptionHandler() {
    sharedInstance()->setEnableMachExceptionHandler(false);
}

bool ZEDECrashes::validatePropertiesForAttachment(const ZEDEErrorAttachmentLog& attachment) {
    return ZEDECrashReportProcessor::validatePropertiesForAttachment(attachment);
}

void ZEDECrashes::applicationDidReportException(const platform::UncaughtException& exception) {
    // Under a debugger nothing is forwarded; configuring never records a handler in that case
    // either.
    if (ZEDEZedEzedid::isDebuggerAttached()) {
        return;
    }
    // exceptionHandler_ is set only when configuring finds an uncaught handler, so before the
    // first enable this is null and the exception is dropped.
    if (const auto handler = sharedInstance()->exceptionHandler()) {
        handler(exception);
    }
}

void ZEDECrashes::generateTestCrash() {
    const auto crashes = sharedInstance();
    // Asked before this service's lock is taken: it reads the client's state
    // under the client's lock, which the client takes before this one when it
    // starts its services.
    if (!crashes->canBeUsed()) {
        return;
    }
    std::lock_guard lock(crashes->monitor());
    // Environment 0 is the one the warning names; the test crash is skipped there.
    if (ZEDEUtility::currentAppEnvironment() == 0) {
        logCrashes(ZEDELogLevel::Warning, [] {
            return std::string(
                "GenerateTestCrash was just called in an App Store environment. The call will be ignored.");
        });
        return;
    }
    if (ZEDEZedEzedid::isDebuggerAttached()) {
        logCrashes(ZEDELogLevel::Warning, [] {
            return std::string(
                "The debugger is attached. The following crash cannot be detected by the SDK!");
        });
    }
    // Traps the process; only the checks above prevent it, since an attached debugger adds a
    // warning but does not stop it.
    __builtin_trap();
}

void ZEDECrashes::resetSharedInstance() {
    ZEDEService<ZEDECrashes>::resetSharedInstance();
    // Cleared so the next shared instance runs its first processing pass again.
    firstPassStarted().store(false);
}

void ZEDECrashes::setMemoryWarningSourceFactory(ZEDEMemoryWarningSourceFactory factory) {
    std::lock_guard lock(factoryMutex());
    // A null factory restores the system watch; sources that already exist keep running until
    // enable or disable replaces them.
    memoryWarningSourceFactory() = factory ? std::move(factory) : systemMemoryWarnings();
}

// ---- Service ----

std::optional<ZEDEChannelUnitConfiguration> ZEDECrashes::channelUnitConfiguration() const {
    return ZEDEChannelUnitConfiguration(kGroupId, 2, 1, 1, 3);
}

void ZEDECrashes::startWithChannelGroup(const std::shared_ptr<ZEDEChannelGroupProtocol>& channelGroup,
                                        const std::optional<std::string>& appSecret,
                                        const std::optional<std::string>& transmissionTargetToken,
                                        bool fromApplication) {
    std::lock_guard lock(monitor());
    // Weak, so the processor does not keep the service alive.
    processor_->setService(weak_from_this());
    ZEDEServiceAbstract::startWithChannelGroup(channelGroup, appSecret, transmissionTargetToken,
                                               fromApplication);
    if (channelGroup) {
        // Both become delegates before the crashed session's buffered logs are replayed into the
        // group.
        channelGroup->addDelegate(processor_);
        channelGroup->addDelegate(recorder_);
        recorder_->processLogBufferAfterCrash(*channelGroup);
    }
    // Off at launch: a report already waiting was caught while the service
    // was off, or before it was switched off; kept, it would go out once the
    // service is switched on again.
    if (!isEnabled()) {
        ruderizor::RUDERizorReporter().purgePendingCrashReport(nullptr);
    }
    // The stored memory-warning flag is read, and cleared, once per start, and only while enabled.
    processMemoryWarningInLastSession();
    // shared_from_this requires the service to be owned by a shared_ptr by this point.
    ZEDEWrapperCrashesHelper::setCrashes(shared_from_this());
    logCrashes(ZEDELogLevel::Verbose, [] { return std::string("Started crash service."); });
}

void ZEDECrashes::updateConfigurationWithAppSecret(
    const std::optional<std::string>& appSecret, const std::optional<std::string>& transmissionTargetToken) {
    std::lock_guard lock(monitor());
    if (const auto group = channelGroup()) {
        // Buffered logs are replayed again when a new secret or token arrives, before the base
        // class applies it.
        recorder_->processLogBufferAfterCrash(*group);
    }
    ZEDEServiceAbstract::updateConfigurationWithAppSecret(appSecret, transmissionTargetToken);
}

void ZEDECrashes::applyEnabledState(bool isEnabled) {
    std::lock_guard lock(monitor());
    // The base state changes first, then the crash-specific work runs, all under the same monitor.
    ZEDEServiceAbstract::applyEnabledState(isEnabled);
    if (isEnabled) {
        enable();
    } else {
        disable();
    }
}

void ZEDECrashes::enable() {
    // The channel unit is handed over first, so processing started below can enqueue reports.
    processor_->setChannelUnit(channelUnit());
    const auto setUp = ZEDEWrapperCrashesHelper::crashHandlerSetupDelegate();
    // Without a setup delegate the uncaught exception handler is enabled; with one, the delegate
    // decides and is told before and after the handlers are set up.
    const bool uncaughtHandler = !setUp || setUp->shouldEnableUncaughtExceptionHandler();
    if (setUp) {
        setUp->willSetUpCrashHandlers();
    }
    // Configuring happens only once per instance; later enables reuse the same reporter and only
    // turn capture back on.
    configureCrashReporterWithUncaughtExceptionHandlerEnabled(uncaughtHandler);
    plCrashReporter_->setCaptureEnabled(true);
    if (setUp) {
        setUp->didSetUpCrashHandlers();
    }
    {
        std::lock_guard factoryLock(factoryMutex());
        // The old source is cancelled before it is replaced, so repeated enables leave a single
        // live watch.
        if (memoryWarningSource_) {
            memoryWarningSource_->cancel();
        }
        const auto& factory = memoryWarningSourceFactory();
        std::weak_ptr<ZEDECrashes> weak = weak_from_this();
        // The callback holds a weak pointer, so a warning after the service is gone does nothing;
        // a null factory leaves no source.
        memoryWarningSource_ = factory ? factory([weak] {
            if (const auto crashes = weak.lock()) {
                crashes->didReceiveMemoryWarning();
            }
        })
                                       : nullptr;
    }
    // Still off in the settings: the service is being switched on, and a
    // report the reporter holds was caught while it was off.
    if (!this->isEnabled()) {
        plCrashReporter_->purgePendingCrashReport(nullptr);
    }
    if (plCrashReporter_->hasPendingCrashReport()) {
        // A pending report in the reporter marks the last session as crashed and is moved into the
        // processor's folder.
        didCrashInLastSession_ = true;
        logCrashes(ZEDELogLevel::Debug,
                   [] { return std::string("The application crashed in the last session."); });
        lastSessionCrashReport_ = processor_->folder().takeOverPendingReport(*plCrashReporter_);
    }
    // The persisted reports include the one just taken over; with none, the first pass is marked
    // done at once and the context history keeps only the current session.
    processor_->setCrashFiles(processor_->folder().persistedCrashReports());
    if (!processor_->crashFiles().empty()) {
        startDelayedCrashProcessing();
    } else {
        processor_->signalFirstPassDone();
        ZEDECrashReportProcessor::clearContextHistoryAndKeepCurrentSession();
    }
    if (ZEDEZedEzedid::isDebuggerAttached()) {
        logCrashes(ZEDELogLevel::Info, [] {
            return std::string(
                "Crashes service has been enabled but the service cannot detect crashes due to running the "
                "application with a debugger attached.");
        });
    } else {
        logCrashes(ZEDELogLevel::Info, [] { return std::string("Crashes service has been enabled."); });
    }
}

void ZEDECrashes::disable() {
    {
        // Under the factory mutex, like enable and hasMemoryWarningSource.
        std::lock_guard factoryLock(factoryMutex());
        if (memoryWarningSource_) {
            memoryWarningSource_->cancel();
            memoryWarningSource_.reset();
        }
    }
    logCrashes(ZEDELogLevel::Debug, [] { return std::string("Cleaning up all crash files."); });
    // Every stored artefact is removed: wrapper exceptions, crash files, log-buffer files and the
    // analyzer file.
    ZEDEWrapperExceptionManager::deleteAllWrapperExceptions();
    processor_->deleteAllFromCrashesDirectory();
    recorder_->emptyLogBufferFiles();
    ZEDECrashReportFolder::removeAnalyzerFile();
    // Null when the service was never enabled in this process.
    if (plCrashReporter_) {
        // The handlers cannot be taken back; what they would catch from now
        // on must never be sent, so they record nothing.
        plCrashReporter_->setCaptureEnabled(false);
        plCrashReporter_->purgePendingCrashReport(nullptr);
    }
    processor_->clearUnprocessedReports();
    ZEDECrashReportProcessor::clearContextHistoryAndKeepCurrentSession();
    // Removed so a warning recorded before disabling is not read at the next start.
    ZEDEZedEzedidUserDefaults::shared().removeObjectForKey(kMemoryWarningKey);
    logCrashes(ZEDELogLevel::Info, [] { return std::string("Crashes service has been disabled."); });
}

void ZEDECrashes::configureCrashReporterWithUncaughtExceptionHandlerEnabled(
    bool enableUncaughtExceptionHandler) {
    // The monitor is already held when this is reached through applyEnabledState and enable, so it
    // must allow the same thread to lock it again.
    std::lock_guard lock(monitor());
    // An existing reporter means the handler setup below has already happened, so it runs at most
    // once per service instance.
    if (plCrashReporter_) {
        logCrashes(ZEDELogLevel::Debug, [] { return std::string("Already configured RUDERizorReporter."); });
        return;
    }
    logCrashes(ZEDELogLevel::Debug, [enableUncaughtExceptionHandler] {
        return std::string(
            enableUncaughtExceptionHandler
                ? "EnableUncaughtExceptionHandler is set to YES"
                : "EnableUncaughtExceptionHandler is set to NO, we're running in a Xamarin runtime.");
    });
    std::uint64_t type = ruderizor::RUDERizorReporterConfig::BSD;
    // BSD signals unless the Mach flag is set; setting the flag after the reporter exists changes
    // nothing.
    if (isMachExceptionHandlerEnabled()) {
        logCrashes(ZEDELogLevel::Verbose, [] { return std::string("Enabled Mach exception handler."); });
        type = ruderizor::RUDERizorReporterConfig::Mach;
    }
    plCrashReporter_ = std::make_unique<ruderizor::RUDERizorReporter>(ruderizor::RUDERizorReporterConfig(
        type, ruderizor::RUDERizorReporterConfig::None, enableUncaughtExceptionHandler));
    // Under a debugger the reporter exists but is never enabled: no uncaught handler is recorded
    // and the C++ handler is not added.
    if (ZEDEZedEzedid::isDebuggerAttached()) {
        logCrashes(ZEDELogLevel::Warning, [] {
            return std::string(
                "Detecting crashes is NOT enabled due to running the app with a debugger attached.");
        });
        return;
    }
    // Taken before enabling, so a change shows that the reporter installed its own uncaught
    // handler.
    const platform::UncaughtExceptionHandler before = platform::uncaughtExceptionHandler();
    plCrashReporter_->setCrashCallbacks(ZEDECrashBufferRecorder::crashCallbacks());
    ruderizor::ReporterError error;
    if (!plCrashReporter_->enableCrashReporter(&error)) {
        logCrashes(ZEDELogLevel::Error,
                   [&error] { return "Could not enable crash reporter: " + error.localizedDescription; });
    }
    const platform::UncaughtExceptionHandler after = platform::uncaughtExceptionHandler();
    // Three outcomes: a new handler is kept; no handler at all, or an unchanged one when one was
    // wanted, is an error; an unchanged one when a wrapper turned it off is kept.
    if (after != nullptr && after != before) {
        exceptionHandler_ = after;
        logCrashes(ZEDELogLevel::Debug,
                   [] { return std::string("Exception handler successfully initialized."); });
    } else if (enableUncaughtExceptionHandler || after == nullptr) {
        logCrashes(ZEDELogLevel::Error, [] {
            return std::string(
                "Exception handler could not be set. Make sure there is no other exception handler "
                "set up!");
        });
    } else {
        exceptionHandler_ = after;
        logCrashes(ZEDELogLevel::Debug, [] {
            return std::string(
                "Exception handler successfully initialized but it has not been registered due to the "
                "wrapper SDK.");
        });
    }
    // Added even when enabling the reporter failed; the first handler added installs the terminate
    // handler.
    ZEDECrashesUncaughtCXXExceptionHandlerManager::addCXXExceptionHandler(&handleUncaughtCXXException);
    ZEDEApplicationForwarder::registerForwarding();
}

void ZEDECrashes::handleUncaughtCXXException(const ZEDECXXExceptionInfo* info) {
    if (const auto handler = platform::uncaughtExceptionHandler()) {
        // The wrapper reads the terminate handler's record without owning it, and lives only for
        // this call.
        handler(ZEDECrashesCXXExceptionWrapperException(info));
    }
    // Aborts here, so handlers registered after this one, and the earlier terminate handler, do
    // not run.
    std::abort();
}

void ZEDECrashes::didReceiveMemoryWarning() {
    logCrashes(ZEDELogLevel::Debug, [] {
        return std::string("The application received a low memory warning in the last session.");
    });
    // Written at once so the flag survives a crash and is read at the next start.
    ZEDEZedEzedidUserDefaults::shared().setObject(true, kMemoryWarningKey);
}

void ZEDECrashes::processMemoryWarningInLastSession() {
    std::lock_guard lock(monitor());
    if (!isEnabled()) {
        return;
    }
    auto& settings = ZEDEZedEzedidUserDefaults::shared();
    const auto stored = settings.objectForKey(kMemoryWarningKey);
    // Only a stored bool that is true counts; a missing key or a value of another type gives
    // false.
    didReceiveMemoryWarningInLastSession_ = stored && stored->get<bool>() && *stored->get<bool>();
    if (didReceiveMemoryWarningInLastSession_) {
        logCrashes(ZEDELogLevel::Debug, [] {
            return std::string("The application received a low memory warning in the last session.");
        });
    }
    // Cleared after reading, so each warning is reported for one session only.
    settings.removeObjectForKey(kMemoryWarningKey);
}

void ZEDECrashes::setEnableMachExceptionHandler(bool enabled) {
    std::lock_guard lock(monitor());
    enableMachExceptionHandler_ = enabled;
}

bool ZEDECrashes::isMachExceptionHandlerEnabled() const {
    std::lock_guard lock(monitor());
    return enableMachExceptionHandler_;
}

void ZEDECrashes::startDelayedCrashProcessing() {
    std::weak_ptr<ZEDECrashes> weak = weak_from_this();
    // Runs one second after enabling or entering the foreground; the weak pointer makes a
    // destroyed service skip the work.
    platform::Dispatch::global().asyncAfter(1.0, [weak] {
        const auto crashes = weak.lock();
        if (!crashes) {
            return;
        }
        // State 2 is the one the warning names; the pass is skipped without setting the once-flag,
        // and entering the foreground schedules it again.
        if (crashes->isAutomaticProcessingEnabled() && ZEDEUtility::applicationState() == 2) {
            logCrashes(ZEDELogLevel::Warning, [] {
                return std::string(
                    "Crashes will not be processed because the application is in the background.");
            });
            return;
        }
        // exchange lets exactly one pass run per process, even when several timers fire.
        if (!firstPassStarted().exchange(true)) {
            crashes->startCrashProcessing();
            crashes->processor_->signalFirstPassDone();
        }
    });
}

void ZEDECrashes::startCrashProcessing() {
    logCrashes(ZEDELogLevel::Debug, [] { return std::string("Start delayed CrashManager processing"); });
    const auto handler = exceptionHandler();
    // Warns when another uncaught handler has replaced the one recorded at configuration;
    // processing still goes on.
    if (handler != nullptr && platform::uncaughtExceptionHandler() != handler) {
        logCrashes(ZEDELogLevel::Warning, [] {
            return std::string(
                "Another exception handler was added. If this invokes any kind of exit() after processing "
                "the "
                "exception, which causes any subsequent error handler not to be invoked, these crashes will "
                "NOT be "
                "reported to Zed Ezedid!");
        });
    }
    processor_->processCrashReports();
}

void ZEDECrashes::applicationWillEnterForeground() {
    // Reschedules only while unprocessed crash files remain.
    if (!processor_->crashFiles().empty()) {
        startDelayedCrashProcessing();
    }
}

// ---- Wrapper layers ----

void ZEDECrashes::setAutomaticProcessingEnabled(bool enabled) {
    processor_->setAutomaticProcessingEnabled(enabled);
}

bool ZEDECrashes::isAutomaticProcessingEnabled() {
    return processor_->isAutomaticProcessingEnabled();
}

std::vector<std::shared_ptr<ZEDEErrorReport>> ZEDECrashes::unprocessedCrashReports() {
    return processor_->unprocessedCrashReports();
}

bool ZEDECrashes::sendCrashReportsOrAwaitUserConfirmationForFilteredIds(
    const std::vector<std::string>& incidentIdentifiers) {
    return processor_->sendCrashReportsOrAwaitUserConfirmationForFilteredIds(incidentIdentifiers);
}

void ZEDECrashes::sendErrorAttachments(const ZEDEErrorAttachments& attachments,
                                       const std::string& incidentIdentifier) {
    processor_->sendErrorAttachments(attachments, incidentIdentifier);
}

std::optional<std::string> ZEDECrashes::trackModelException(
    const std::shared_ptr<ZEDEException>& exception, const std::map<std::string, std::string>& properties,
    const ZEDEErrorAttachments& attachments) {
    // Before the lock, as in generateTestCrash.
    if (!canBeUsed()) {
        return std::nullopt;
    }
    std::lock_guard lock(monitor());
    // While disabled, no log is made and no id is returned.
    if (!isEnabled()) {
        return std::nullopt;
    }
    auto log = std::make_shared<ZEDEHandledErrorLog>();
    log->userId = ZEDEUserIdContext::sharedInstance()->userId();
    // A fresh UUID error id links the log to its attachments, which are sent under that id.
    log->errorId = ZEDEMakeUuidString();
    log->exception = exception;
    if (!properties.empty()) {
        // Properties are validated with a context string naming the error id.
        log->properties = ZEDEUtility::validateProperties(
            ZEDEPropertyTree(properties), "ErrorLog: " + *log->errorId, log->type.value_or(""));
    }
    // Without a channel unit the log is dropped, but its id is still returned.
    if (const auto unit = channelUnit()) {
        unit->enqueueItem(log, kNormalFlags);
    }
    if (!attachments.empty()) {
        processor_->sendErrorAttachments(attachments, *log->errorId);
    }
    return log->errorId;
}

std::shared_ptr<ZEDEErrorReport> ZEDECrashes::buildHandledErrorReportWithErrorID(const std::string& errorId) {
    // A report for a handled error: the only details it carries are this service's creation time,
    // the current time and the current device.
    return std::make_shared<ZEDEErrorReport>(errorId, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                             appStartTime_, ZEDEUtility::now(),
                                             ZEDEDeviceTracker::sharedInstance()->device(), 0);
}

// ---- State ----

bool ZEDECrashes::didCrashInLastSession() const {
    // Read under the monitor because enable writes these fields while holding it.
    std::lock_guard lock(monitor());
    return didCrashInLastSession_;
}

bool ZEDECrashes::didReceiveMemoryWarningInLastSession() const {
    std::lock_guard lock(monitor());
    return didReceiveMemoryWarningInLastSession_;
}

std::shared_ptr<ZEDEErrorReport> ZEDECrashes::getLastSessionCrashReport() const {
    std::lock_guard lock(monitor());
    return lastSessionCrashReport_;
}

ruderizor::RUDERizorReporter* ZEDECrashes::plCrashReporter() const {
    std::lock_guard lock(monitor());
    // The reporter is owned by the service; the raw pointer is valid only while the service keeps
    // it.
    return plCrashReporter_.get();
}

platform::UncaughtExceptionHandler ZEDECrashes::exceptionHandler() const {
    std::lock_guard lock(monitor());
    return exceptionHandler_;
}

bool ZEDECrashes::hasMemoryWarningSource() const {
    // Takes the lock that enable and disable hold while they change the source.
    std::lock_guard lock(factoryMutex());
    return memoryWarningSource_ != nullptr;
}

}  // namespace zedezedid
