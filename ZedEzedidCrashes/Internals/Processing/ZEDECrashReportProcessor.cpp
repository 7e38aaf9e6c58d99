/*
 * Takes the report files named by setCrashFiles through one pass. processCrashReports reads and
 * parses each file, sets aside those that cannot be used, ties saved wrapper exceptions to the
 * parsed reports, lets the delegate drop some, and leaves the rest in unprocessed_.
 * sendCrashReportsOrAwaitUserConfirmation then either sends them at once or waits for
 * notifyWithUserConfirmation. The resulting answer, in handleUserConfirmation, sends each report
 * through sendPending or removes it through discard, and then clears the context history. Every
 * shared field is guarded by the recursive mutex_, and the delegate, handler and store callbacks
 * run outside it. firstPassDone_ holds unprocessedCrashReports back until signalFirstPassDone.
 */
#include "ZedEzedidCrashes/Internals/Processing/ZEDECrashReportProcessor.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "Platform/Foundation/Dispatch.h"
#include "RUDERizorReporter/RUDERizorReport.h"
#include "RUDERizorReporter/RUDERizorReporter.h"
#include "ZedEzedid/Internals/Context/Device/ZEDEDeviceTracker.h"
#include "ZedEzedid/Internals/Context/Session/ZEDESessionContext.h"
#include "ZedEzedid/Internals/Context/UserId/ZEDEUserIdContext.h"
#include "ZedEzedid/Internals/Model/Util/ZEDEZedEzedidUserDefaults.h"
#include "ZedEzedid/Internals/Util/ZEDEDispatcherUtil.h"
#include "ZedEzedid/Internals/Util/ZEDELogger.h"
#include "ZedEzedidCrashes/Internals/Util/ZEDECrashesLogTag.h"
#include "ZedEzedidCrashes/Internals/Util/ZEDEErrorLogFormatter.h"
#include "ZedEzedidCrashes/Internals/ZEDEWrapperExceptionManager.h"

namespace zedezedid {
namespace {

namespace fs = std::filesystem;

// Attachments are enqueued with kNormalFlags and crash logs with kCriticalFlags.
constexpr std::uint64_t kNormalFlags = 1;
constexpr std::uint64_t kCriticalFlags = 2;

// Used only in Debug lines, so a report without a uuid still gets a readable name.
std::string describe(const ruderizor::RUDERizorReport& report) {
    return report.uuid() ? ruderizor::RUDERizorReport::uuidString(*report.uuid()) : std::string("(no id)");
}

bool nonEmpty(const std::optional<std::string>& text) {
    return text && !text->empty();
}

}  // namespace

// The callable is asked again at the start of every pass, not cached.
ZEDECrashReportProcessor::ZEDECrashReportProcessor(std::function<bool()> isEnabled)
    : isEnabled_(std::move(isEnabled)) {}

void ZEDECrashReportProcessor::setChannelUnit(std::shared_ptr<ZEDEChannelUnitProtocol> unit) {
    std::lock_guard lock(mutex_);
    channelUnit_ = std::move(unit);
}

void ZEDECrashReportProcessor::setService(std::weak_ptr<ZEDECrashes> service) {
    std::lock_guard lock(mutex_);
    service_ = std::move(service);
}

void ZEDECrashReportProcessor::setDelegate(std::weak_ptr<ZEDECrashesDelegate> delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
}

std::shared_ptr<ZEDECrashesDelegate> ZEDECrashReportProcessor::delegate() const {
    std::lock_guard lock(mutex_);
    return delegate_.lock();
}

void ZEDECrashReportProcessor::setUserConfirmationHandler(ZEDEUserConfirmationHandler handler) {
    std::lock_guard lock(mutex_);
    userConfirmationHandler_ = std::move(handler);
}

ZEDEUserConfirmationHandler ZEDECrashReportProcessor::userConfirmationHandler() const {
    std::lock_guard lock(mutex_);
    return userConfirmationHandler_;
}

void ZEDECrashReportProcessor::setAutomaticProcessingEnabled(bool enabled) {
    std::lock_guard lock(mutex_);
    automaticProcessing_ = enabled;
}

bool ZEDECrashReportProcessor::isAutomaticProcessingEnabled() const {
    std::lock_guard lock(mutex_);
    return automaticProcessing_;
}

void ZEDECrashReportProcessor::setCrashFiles(std::vector<fs::path> files) {
    std::lock_guard lock(mutex_);
    crashFiles_ = std::move(files);
}

std::vector<fs::path> ZEDECrashReportProcessor::crashFiles() const {
    std::lock_guard lock(mutex_);
    return crashFiles_;
}

// When disabled, only the files and wrapper exceptions go. unprocessed_ and passRan_ are left as
// they were.
void ZEDECrashReportProcessor::processCrashReports() {
    if (!isEnabled_()) {
        ZEDELogDebug(kZEDECrashesLogTag,
                     [] { return std::string("Crashes service is disabled; discard all crash reports"); });
        deleteAllFromCrashesDirectory();
        ZEDEWrapperExceptionManager::deleteAllWrapperExceptions();
        return;
    }
    struct Parsed {
        fs::path file;
        std::unique_ptr<ruderizor::RUDERizorReport> report;
        std::shared_ptr<ZEDEErrorReport> errorReport;
    };
    std::vector<Parsed> parsed;
    // crashFiles() hands back a copy, so the forgetCrashFile calls inside the loop cannot disturb
    // the iteration.
    for (const fs::path& file : crashFiles()) {
        ruderizor::ReporterError error;
        const Data data =
            ruderizor::RUDERizorReporter::readReportFile(file.string(), &error).value_or(Data());
        // A refused file is never parsed. It is moved aside and dropped from crashFiles_.
        if (error.code == ruderizor::ReporterErrorCode::UnacceptableFile) {
            folder_.setAsideUnreadable(file, "is refused: " + error.localizedDescription);
            forgetCrashFile(file);
            continue;
        }
        // An unreadable file that was not refused is skipped silently. It stays on disk and in
        // crashFiles_ for a later pass.
        if (data.empty()) {
            continue;
        }
        if (auto report = ruderizor::RUDERizorReport::initWithData(data, &error)) {
            auto errorReport = ZEDEErrorLogFormatter::errorReportFromCrashReport(report.get());
            parsed.push_back({file, std::move(report), std::move(errorReport)});
        } else {
            ZEDELogWarning(kZEDECrashesLogTag, [&error] {
                return "Crash report found but couldn't parse it, discard the crash report: " +
                       error.localizedDescription;
            });
            folder_.setAsideUnreadable(file);
            forgetCrashFile(file);
        }
    }
    std::vector<std::shared_ptr<ZEDEErrorReport>> errorReports;
    for (const Parsed& entry : parsed) {
        errorReports.push_back(entry.errorReport);
    }
    // All parsed reports are correlated before the delegate filters them. A report dropped below
    // then loses its wrapper exception through discard.
    ZEDEWrapperExceptionManager::correlateLastSavedWrapperExceptionToReport(errorReports);

    const bool automatic = isAutomaticProcessingEnabled();
    std::vector<Pending> kept;
    for (const Parsed& entry : parsed) {
        ZEDELogVerbose(kZEDECrashesLogTag, [] { return std::string("Crash reports found"); });
        auto log = ZEDEErrorLogFormatter::errorLogFromCrashReport(*entry.report);
        // The delegate is asked only in automatic mode. In manual mode every parsed report is
        // kept.
        if (automatic && !shouldProcessErrorReport(entry.errorReport)) {
            ZEDELogDebug(kZEDECrashesLogTag, [&] {
                return "shouldProcessErrorReport returned NO, discard the crash report: " +
                       describe(*entry.report);
            });
            discard(entry.file, entry.errorReport);
            continue;
        }
        ZEDELogDebug(kZEDECrashesLogTag, [&] {
            return (automatic ? "shouldProcessErrorReport is not implemented or returned YES, processing the "
                                "crash report: "
                              : "Automatic crash processing is disabled, storing the crash report for later "
                                "processing: ") +
                   describe(*entry.report);
        });
        kept.push_back({std::move(log), entry.errorReport, entry.file});
    }
    {
        // This replaces what an earlier pass left pending, rather than adding to it. passRan_ lets
        // notifyWithUserConfirmation be accepted later even without a handler.
        std::lock_guard lock(mutex_);
        unprocessed_ = std::move(kept);
        passRan_ = true;
    }
    // In manual mode nothing more happens here. The reports wait for the filtered-ids call or for
    // notifyWithUserConfirmation.
    if (automatic) {
        sendCrashReportsOrAwaitUserConfirmation();
    }
}

// Answers true whenever the service or the delegate is gone. The delegate is called after the lock
// is released.
bool ZEDECrashReportProcessor::shouldProcessErrorReport(const std::shared_ptr<ZEDEErrorReport>& report) {
    std::shared_ptr<ZEDECrashes> service;
    std::shared_ptr<ZEDECrashesDelegate> delegate;
    {
        std::lock_guard lock(mutex_);
        service = service_.lock();
        delegate = delegate_.lock();
    }
    return !service || !delegate || delegate->crashesShouldProcessErrorReport(*service, report);
}

// Cases, checked in order. When nothing is pending it returns at once and the handler is never
// called. With "always send" stored, everything is sent. In automatic mode, everything is sent
// when there is no handler or the handler answers false. When the handler answers true, nothing is
// sent and the function returns false, waiting for notifyWithUserConfirmation. In manual mode it
// only logs and waits.
bool ZEDECrashReportProcessor::sendCrashReportsOrAwaitUserConfirmation() {
    const bool alwaysSend = shouldAlwaysSend();
    bool automatic = false;
    bool hasHandler = false;
    {
        std::lock_guard lock(mutex_);
        if (unprocessed_.empty()) {
            return alwaysSend;
        }
        automatic = automaticProcessing_;
        hasHandler = static_cast<bool>(userConfirmationHandler_);
    }
    if (alwaysSend) {
        ZEDELogDebug(kZEDECrashesLogTag, [] {
            return std::string(
                "The flag for user confirmation is set to ZEDEUserConfirmationAlways, continue sending logs");
        });
        handleUserConfirmation(ZEDEUserConfirmation::Send);
        return true;
    }
    if (automatic && (!hasHandler || !userPromptedForConfirmation())) {
        ZEDELogDebug(kZEDECrashesLogTag, [] {
            return std::string(
                "The user confirmation handler is not implemented or returned NO, continue sending logs");
        });
        handleUserConfirmation(ZEDEUserConfirmation::Send);
    } else if (!automatic) {
        ZEDELogDebug(kZEDECrashesLogTag, [] {
            return std::string(
                "Automatic crash processing is disabled and \"AlwaysSend\" is false. Awaiting user "
                "confirmation.");
        });
    }
    return alwaysSend;
}

// The handler and the report list are copied under the lock. The sync dispatch blocks the caller
// until the handler has returned on the main thread.
bool ZEDECrashReportProcessor::userPromptedForConfirmation() {
    ZEDEUserConfirmationHandler handler;
    std::vector<std::shared_ptr<ZEDEErrorReport>> reports;
    {
        std::lock_guard lock(mutex_);
        handler = userConfirmationHandler_;
        for (const Pending& pending : unprocessed_) {
            reports.push_back(pending.report);
        }
    }
    bool answer = false;
    // Not under the lock: the handler may answer at once, from the main thread.
    platform::Dispatch::main().sync([&] { answer = handler && handler(reports); });
    return answer;
}

// A missing key, or a stored value that is not a bool, counts as false.
bool ZEDECrashReportProcessor::shouldAlwaysSend() {
    const auto stored = ZEDEZedEzedidUserDefaults::shared().objectForKey(kUserConfirmationKey);
    const bool* value = stored ? stored->get<bool>() : nullptr;
    return value && *value;
}

void ZEDECrashReportProcessor::notifyWithUserConfirmation(ZEDEUserConfirmation answer) {
    {
        std::lock_guard lock(mutex_);
        // The handler is read under the lock. If it is set, the call is accepted even before any
        // pass has run.
        if (!userConfirmationHandler_ && !passRan_) {
            ZEDELogError(kZEDECrashesLogTag, [] {
                return std::string(
                    "Incorrect usage of notifyWithUserConfirmation: it should only be called from "
                    "userConfirmationHandler. For more information refer to the documentation.");
            });
            return;
        }
    }
    handleUserConfirmation(answer);
}

// Casting to unsigned makes any value above Always fail the check, so only 0, 1 and 2 pass.
void ZEDECrashReportProcessor::handleUserConfirmation(ZEDEUserConfirmation answer) {
    const auto value = static_cast<unsigned>(answer);
    if (value > static_cast<unsigned>(ZEDEUserConfirmation::Always)) {
        ZEDELogError(kZEDECrashesLogTag, [value] {
            return "Refused user confirmation answer " + std::to_string(value) +
                   ": only 0 (don't send), 1 (send) and 2 (always send) are understood.";
        });
        return;
    }
    std::vector<Pending> pending;
    {
        std::lock_guard lock(mutex_);
        // Moving the list out under the lock means that a second answer arriving meanwhile finds
        // nothing to handle. clear() leaves the moved-from vector in a known empty state.
        pending = std::move(unprocessed_);
        unprocessed_.clear();
    }
    if (answer == ZEDEUserConfirmation::DontSend) {
        for (const Pending& entry : pending) {
            discard(entry.file, entry.report);
        }
    } else {
        // The flag is stored before anything is sent, so later passes take the alwaysSend branch
        // without asking again.
        if (answer == ZEDEUserConfirmation::Always) {
            ZEDEZedEzedidUserDefaults::shared().setObject(true, kUserConfirmationKey);
        }
        for (const Pending& entry : pending) {
            sendPending(entry);
        }
    }
    // Runs for every accepted answer, even when nothing was pending.
    clearContextHistoryAndKeepCurrentSession();
}

// Service, delegate and unit are snapshotted under the lock, and the delegate is asked for
// attachments after it is released.
void ZEDECrashReportProcessor::sendPending(const Pending& pending) {
    std::shared_ptr<ZEDEChannelUnitProtocol> unit;
    std::shared_ptr<ZEDECrashes> service;
    std::shared_ptr<ZEDECrashesDelegate> delegate;
    {
        std::lock_guard lock(mutex_);
        unit = channelUnit_;
        service = service_.lock();
        delegate = delegate_.lock();
    }
    std::optional<ZEDEErrorAttachments> attachments;
    if (service && delegate) {
        attachments = delegate->attachmentsWithCrashes(*service, pending.report);
    }
    if (!attachments) {
        ZEDELogDebug(kZEDECrashesLogTag,
                     [] { return std::string("attachmentsWithCrashes is not implemented"); });
    }
    // Without a timestamp, the log keeps whatever sid and userId the formatter gave it.
    if (pending.log->timestamp) {
        // The crash was in an earlier run, whose time the report keeps in
        // whole seconds (counted as at the end of that second): a restart
        // within that second must not lend it this launch's session or user.
        const Date crashedAt = *pending.log->timestamp;
        pending.log->sid = ZEDESessionContext::sharedInstance()->sessionIdOfEarlierLaunchAt(crashedAt);
        pending.log->userId = ZEDEUserIdContext::sharedInstance()->userIdOfEarlierLaunchAt(crashedAt);
    }
    if (unit) {
        // The report stays on disk until its row exists: a store that refuses
        // it now leaves the report for the next launch instead of losing it.
        unit->enqueueItem(
            pending.log, kCriticalFlags,
            [self = weak_from_this(), file = pending.file, report = pending.report](bool stored) {
                // The weak pointer keeps the completion from touching a processor that is already
                // gone. In that case the file simply stays on disk.
                if (!stored) {
                    ZEDELogWarning(kZEDECrashesLogTag, [&file] {
                        return "The crash log of " + file.filename().string() +
                               " was not stored; the report is kept for the next launch.";
                    });
                } else if (const auto processor = self.lock()) {
                    processor->discard(file, report);
                }
            });
    }
    // A report without an incident identifier passes "", which fails
    // validatePropertiesForAttachment, so all its attachments are dropped.
    sendErrorAttachments(attachments.value_or(ZEDEErrorAttachments()),
                         pending.report->incidentIdentifier().value_or(""));
}

// The result of deleteReport is not checked. The file is forgotten even if its deletion failed.
void ZEDECrashReportProcessor::discard(const fs::path& file, const std::shared_ptr<ZEDEErrorReport>& report) {
    ZEDECrashReportFolder::deleteReport(file);
    if (report && report->incidentIdentifier()) {
        ZEDEWrapperExceptionManager::deleteWrapperExceptionWithUUIDString(*report->incidentIdentifier());
    }
    forgetCrashFile(file);
}

// std::erase removes every entry equal to file, so duplicates go too.
void ZEDECrashReportProcessor::forgetCrashFile(const fs::path& file) {
    std::lock_guard lock(mutex_);
    std::erase(crashFiles_, file);
}

// stable_partition keeps the listed reports in their original order. For pending A, B, C and ids
// {"C", "A"}, the list becomes A, C, and B is discarded outside the lock. A report without an
// identifier is never listed.
bool ZEDECrashReportProcessor::sendCrashReportsOrAwaitUserConfirmationForFilteredIds(
    const std::vector<std::string>& ids) {
    std::vector<Pending> dropped;
    {
        std::lock_guard lock(mutex_);
        const auto listed = [&ids](const Pending& entry) {
            const auto& id = entry.report->incidentIdentifier();
            return id && std::find(ids.begin(), ids.end(), *id) != ids.end();
        };
        const auto firstDropped = std::stable_partition(unprocessed_.begin(), unprocessed_.end(), listed);
        dropped.assign(std::make_move_iterator(firstDropped), std::make_move_iterator(unprocessed_.end()));
        unprocessed_.erase(firstDropped, unprocessed_.end());
    }
    for (const Pending& entry : dropped) {
        discard(entry.file, entry.report);
    }
    return sendCrashReportsOrAwaitUserConfirmation();
}

// An attachment whose data is present but empty is invalid.
bool ZEDECrashReportProcessor::validatePropertiesForAttachment(const ZEDEErrorAttachmentLog& attachment) {
    return nonEmpty(attachment.errorId) && nonEmpty(attachment.attachmentId) && attachment.data &&
           !attachment.data->empty() && nonEmpty(attachment.contentType);
}

// The unit is snapshotted once for the whole loop. Null entries are skipped.
void ZEDECrashReportProcessor::sendErrorAttachments(const ZEDEErrorAttachments& attachments,
                                                    const std::string& incidentIdentifier) {
    std::shared_ptr<ZEDEChannelUnitProtocol> unit;
    {
        std::lock_guard lock(mutex_);
        unit = channelUnit_;
    }
    for (const auto& attachment : attachments) {
        if (!attachment) {
            continue;
        }
        // errorId is overwritten on the shared attachment object before validation, so the
        // delegate's own value never counts.
        attachment->errorId = incidentIdentifier;
        if (!validatePropertiesForAttachment(*attachment)) {
            ZEDELogError(kZEDECrashesLogTag, [] {
                return std::string("Not all required fields are present in ZEDEErrorAttachmentLog.");
            });
            continue;
        }
        // The comparison is strict: exactly kMaxAttachmentSize bytes is still sent.
        if (attachment->data->size() > kMaxAttachmentSize) {
            ZEDELogError(kZEDECrashesLogTag, [&attachment] {
                return "Discarding attachment with size above " + std::to_string(kMaxAttachmentSize) +
                       " bytes: size=" + std::to_string(attachment->data->size()) +
                       ", fileName=" + attachment->filename.value_or("(null)") + ".";
            });
            continue;
        }
        // Without a unit, a valid attachment is skipped without any log line.
        if (unit) {
            unit->enqueueItem(attachment, kNormalFlags);
        }
    }
}

void ZEDECrashReportProcessor::signalFirstPassDone() {
    firstPassDone_.release();
}

// Each waiter takes the token and puts it straight back, so one release opens the gate for every
// later caller.
std::vector<std::shared_ptr<ZEDEErrorReport>> ZEDECrashReportProcessor::unprocessedCrashReports() {
    firstPassDone_.acquire();
    firstPassDone_.release();
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<ZEDEErrorReport>> reports;
    for (const Pending& entry : unprocessed_) {
        reports.push_back(entry.report);
    }
    return reports;
}

// Unlike unprocessedCrashReports, this does not wait for the first pass.
std::vector<std::shared_ptr<ZEDEAppleErrorLog>> ZEDECrashReportProcessor::unprocessedLogs() const {
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<ZEDEAppleErrorLog>> logs;
    for (const Pending& entry : unprocessed_) {
        logs.push_back(entry.log);
    }
    return logs;
}

void ZEDECrashReportProcessor::clearUnprocessedReports() {
    std::lock_guard lock(mutex_);
    unprocessed_.clear();
}

// The folder is removed first and then the list. unprocessed_ is left untouched.
void ZEDECrashReportProcessor::deleteAllFromCrashesDirectory() {
    ZEDECrashReportFolder::deleteAll();
    std::lock_guard lock(mutex_);
    crashFiles_.clear();
}

void ZEDECrashReportProcessor::clearContextHistoryAndKeepCurrentSession() {
    ZEDEDeviceTracker::sharedInstance()->clearDevices();
    ZEDESessionContext::sharedInstance()->clearSessionHistoryAndKeepCurrentSession(true);
    ZEDEUserIdContext::sharedInstance()->clearUserIdHistory();
}

template <typename Call>
void ZEDECrashReportProcessor::reportCallback(const std::shared_ptr<ZEDEAbstractLog>& log, Call call) {
    const auto errorLog = std::dynamic_pointer_cast<ZEDEAppleErrorLog>(log);
    if (!errorLog) {
        return;
    }
    std::shared_ptr<ZEDECrashes> service;
    std::shared_ptr<ZEDECrashesDelegate> delegate;
    {
        std::lock_guard lock(mutex_);
        service = service_.lock();
        delegate = delegate_.lock();
    }
    if (!service || !delegate) {
        return;
    }
    auto report = ZEDEErrorLogFormatter::errorReportFromLog(*errorLog);
    ZEDEDispatcherUtil::performBlockOnMainThread(
        [service, delegate, report, call] { call(*delegate, *service, report); });
}

// Will-send, succeed and fail callbacks differ only in the delegate method they call.
void ZEDECrashReportProcessor::channelWillSendLog(ZEDEChannelProtocol&,
                                                  const std::shared_ptr<ZEDEAbstractLog>& log) {
    reportCallback(log, [](ZEDECrashesDelegate& delegate, ZEDECrashes& service, const auto& report) {
        delegate.crashesWillSendErrorReport(service, report);
    });
}

void ZEDECrashReportProcessor::channelDidSucceedSendingLog(ZEDEChannelProtocol&,
                                                           const std::shared_ptr<ZEDEAbstractLog>& log) {
    reportCallback(log, [](ZEDECrashesDelegate& delegate, ZEDECrashes& service, const auto& report) {
        delegate.crashesDidSucceedSendingErrorReport(service, report);
    });
}

void ZEDECrashReportProcessor::channelDidFailSendingLog(ZEDEChannelProtocol&,
                                                        const std::shared_ptr<ZEDEAbstractLog>& log,
                                                        const std::optional<ZEDEError>& error) {
    // The error is copied into the lambda because the callback runs later on the main thread.
    reportCallback(log, [error](ZEDECrashesDelegate& delegate, ZEDECrashes& service, const auto& report) {
        delegate.crashesDidFailSendingErrorReport(service, report, error);
    });
}

}  // namespace zedezedid
