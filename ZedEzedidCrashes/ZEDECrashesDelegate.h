#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ZedEzedid/Internals/Util/ZEDEError.h"
#include "ZedEzedidCrashes/Internals/Model/ZEDEErrorReport.h"
#include "ZedEzedidCrashes/Model/ZEDEErrorAttachmentLog.h"

namespace zedezedid {

class ZEDECrashes;

using ZEDEErrorAttachments = std::vector<std::shared_ptr<ZEDEErrorAttachmentLog>>;

// The application's say in crash reports of earlier runs. Every method has
// the answer of a delegate that does not care. The first argument is the
// service that asks.
class ZEDECrashesDelegate {
public:
    virtual ~ZEDECrashesDelegate() = default;

    // On the processing thread, before a report is sent; false deletes it unsent.
    virtual bool crashesShouldProcessErrorReport(ZEDECrashes& /*crashes*/,
                                                 const std::shared_ptr<ZEDEErrorReport>& /*report*/) {
        return true;
    }
    // On the processing thread: files to send with the report. Nothing means
    // the delegate has no attachments to offer at all.
    virtual std::optional<ZEDEErrorAttachments> attachmentsWithCrashes(
        ZEDECrashes& /*crashes*/, const std::shared_ptr<ZEDEErrorReport>& /*report*/) {
        return std::nullopt;
    }
    // On the main thread, as the report's log is handed to the ingestion and
    // once it answered.
    virtual void crashesWillSendErrorReport(ZEDECrashes& /*crashes*/,
                                            const std::shared_ptr<ZEDEErrorReport>& /*report*/) {}
    virtual void crashesDidSucceedSendingErrorReport(ZEDECrashes& /*crashes*/,
                                                     const std::shared_ptr<ZEDEErrorReport>& /*report*/) {}
    virtual void crashesDidFailSendingErrorReport(ZEDECrashes& /*crashes*/,
                                                  const std::shared_ptr<ZEDEErrorReport>& /*report*/,
                                                  const std::optional<ZEDEError>& /*error*/) {}
};

// Asked with the reports waiting to be sent; true means the application asks
// the user and answers later through notifyWithUserConfirmation. Main thread.
using ZEDEUserConfirmationHandler = std::function<bool(const std::vector<std::shared_ptr<ZEDEErrorReport>>&)>;

}  // namespace zedezedid
