#pragma once

#include <climits>
#include <filesystem>
#include <memory>
#include <mutex>
#include <semaphore>
#include <string>
#include <vector>

#include "ZedEzedid/Internals/Channel/ZEDEChannelDelegate.h"
#include "ZedEzedid/Internals/Channel/ZEDEChannelUnitProtocol.h"
#include "ZedEzedidCrashes/Internals/Model/ZEDEAppleErrorLog.h"
#include "ZedEzedidCrashes/Internals/Processing/ZEDECrashReportFolder.h"
#include "ZedEzedidCrashes/ZEDECrashesDelegate.h"
#include "ZedEzedidCrashes/ZEDEUserConfirmation.h"

namespace zedezedid {

// Turns the stored crash reports of earlier runs into "appleError" logs on the
// "Crashes" unit: the application's delegate may drop reports, a confirmation
// handler may hold them for the user, attachments go with them. A report's file
// is deleted only once the store has kept its log, so a refused row leaves the
// report for the next launch. As a channel delegate it turns the sending of
// those logs into report callbacks on the main thread.
//
// Owned by a shared_ptr. Any thread; the confirmation handler runs on the main thread while the pass
// waits for it, so a pass must not run on the main thread while the main
// thread waits for the pass.
class ZEDECrashReportProcessor : public ZEDEChannelDelegate,
                                 public std::enable_shared_from_this<ZEDECrashReportProcessor> {
public:
    // Attachments of up to this many bytes are sent; larger ones are dropped.
    static constexpr std::size_t kMaxAttachmentSize = 7340032;
    // The stored "always send" answer.
    static constexpr const char kUserConfirmationKey[] = "CrashesUserConfirmation";

    // `isEnabled` is the service's stored enabled state.
    explicit ZEDECrashReportProcessor(std::function<bool()> isEnabled);

    // ---- Wiring ----

    // The "Crashes" unit that logs and attachments are enqueued on.
    void setChannelUnit(std::shared_ptr<ZEDEChannelUnitProtocol> unit);
    // The service named to the delegate; without one the delegate is not asked.
    void setService(std::weak_ptr<ZEDECrashes> service);
    void setDelegate(std::weak_ptr<ZEDECrashesDelegate> delegate);
    std::shared_ptr<ZEDECrashesDelegate> delegate() const;
    void setUserConfirmationHandler(ZEDEUserConfirmationHandler handler);
    ZEDEUserConfirmationHandler userConfirmationHandler() const;
    // Off: reports are read and kept, but neither shown to the delegate nor
    // sent until a wrapper layer picks them (filtered sending). On at start.
    void setAutomaticProcessingEnabled(bool enabled);
    bool isAutomaticProcessingEnabled() const;

    ZEDECrashReportFolder& folder() { return folder_; }

    // ---- Processing ----

    // The stored reports still to be handled.
    void setCrashFiles(std::vector<std::filesystem::path> files);
    std::vector<std::filesystem::path> crashFiles() const;

    // One pass over crashFiles: reads each report (those that don't decode are
    // set aside, never sent), lets the delegate drop some, then sends the rest
    // or waits for the user. With the service disabled it deletes them all.
    void processCrashReports();
    // Sends the pending reports unless the user is to be asked; answers the
    // stored "always send" choice.
    bool sendCrashReportsOrAwaitUserConfirmation();
    // Deletes the pending reports whose incident identifier is not listed, then
    // goes on as above.
    bool sendCrashReportsOrAwaitUserConfirmationForFilteredIds(const std::vector<std::string>& ids);
    // The application's answer: 0, 1 or 2; any other value is refused with
    // an Error line and changes nothing. Also refused (Error) before any pass
    // ran while no confirmation handler is set.
    void notifyWithUserConfirmation(ZEDEUserConfirmation answer);
    // Enqueues each valid attachment of at most kMaxAttachmentSize bytes with
    // `incidentIdentifier` as its errorId; the others are dropped with an Error.
    void sendErrorAttachments(const ZEDEErrorAttachments& attachments, const std::string& incidentIdentifier);
    // errorId, attachmentId, data and contentType all present and not empty.
    static bool validatePropertiesForAttachment(const ZEDEErrorAttachmentLog& attachment);

    // Ends the wait of unprocessedCrashReports: after the first pass, or at
    // once when there was nothing to process.
    void signalFirstPassDone();
    // Waits for the first pass, then answers the reports kept for a decision.
    std::vector<std::shared_ptr<ZEDEErrorReport>> unprocessedCrashReports();
    std::vector<std::shared_ptr<ZEDEAppleErrorLog>> unprocessedLogs() const;

    void clearUnprocessedReports();
    // Deletes every stored report and forgets them.
    void deleteAllFromCrashesDirectory();
    // Forgets the devices, sessions and user ids of earlier runs, once no
    // stored report needs them any more.
    static void clearContextHistoryAndKeepCurrentSession();

    // ---- Report callbacks ----

    void channelWillSendLog(ZEDEChannelProtocol& channel,
                            const std::shared_ptr<ZEDEAbstractLog>& log) override;
    void channelDidSucceedSendingLog(ZEDEChannelProtocol& channel,
                                     const std::shared_ptr<ZEDEAbstractLog>& log) override;
    void channelDidFailSendingLog(ZEDEChannelProtocol& channel, const std::shared_ptr<ZEDEAbstractLog>& log,
                                  const std::optional<ZEDEError>& error) override;

private:
    struct Pending {
        std::shared_ptr<ZEDEAppleErrorLog> log;
        std::shared_ptr<ZEDEErrorReport> report;
        std::filesystem::path file;
    };

    bool shouldProcessErrorReport(const std::shared_ptr<ZEDEErrorReport>& report);
    bool userPromptedForConfirmation();
    static bool shouldAlwaysSend();
    void handleUserConfirmation(ZEDEUserConfirmation answer);
    void sendPending(const Pending& pending);
    // Deletes a report's file and wrapper exception and forgets its file.
    void discard(const std::filesystem::path& file, const std::shared_ptr<ZEDEErrorReport>& report);
    void forgetCrashFile(const std::filesystem::path& file);
    // Runs `call` with the delegate and the service on the main queue, for an
    // "appleError" log only.
    template <typename Call>
    void reportCallback(const std::shared_ptr<ZEDEAbstractLog>& log, Call call);

    const std::function<bool()> isEnabled_;
    ZEDECrashReportFolder folder_;
    std::counting_semaphore<INT_MAX> firstPassDone_{0};

    mutable std::recursive_mutex mutex_;
    std::shared_ptr<ZEDEChannelUnitProtocol> channelUnit_;
    std::weak_ptr<ZEDECrashes> service_;
    std::weak_ptr<ZEDECrashesDelegate> delegate_;
    ZEDEUserConfirmationHandler userConfirmationHandler_;
    bool automaticProcessing_ = true;
    bool passRan_ = false;
    std::vector<std::filesystem::path> crashFiles_;
    std::vector<Pending> unprocessed_;
};

}  // namespace zedezedid
