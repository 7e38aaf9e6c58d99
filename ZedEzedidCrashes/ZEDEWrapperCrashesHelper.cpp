/*
 * Keeps one process-wide helper that holds, under one mutex, weak references to a crash-handler
 * setup delegate and to the crash service that wrapper layers talk to. Each forwarding call
 * resolves the service through crashes(), which prefers the registered one and otherwise takes the
 * shared ZEDECrashes instance. When no service is found, the calls do nothing or answer false, an
 * empty list, nullopt or null.
 */
#include "ZedEzedidCrashes/ZEDEWrapperCrashesHelper.h"

#include "ZedEzedidCrashes/ZEDECrashes.h"

namespace zedezedid {

ZEDEWrapperCrashesHelper& ZEDEWrapperCrashesHelper::sharedInstance() {
    // Allocated once and never deleted, so the helper is never destroyed and calls made during
    // static destruction still reach it.
    static ZEDEWrapperCrashesHelper* instance = new ZEDEWrapperCrashesHelper();
    return *instance;
}

void ZEDEWrapperCrashesHelper::setCrashHandlerSetupDelegate(
    const std::shared_ptr<ZEDECrashHandlerSetupDelegate>& delegate) {
    ZEDEWrapperCrashesHelper& helper = sharedInstance();
    std::lock_guard lock(helper.mutex_);
    // Held weakly: the caller must keep the delegate alive, or later reads return null.
    helper.crashHandlerSetupDelegate_ = delegate;
}

std::shared_ptr<ZEDECrashHandlerSetupDelegate> ZEDEWrapperCrashesHelper::crashHandlerSetupDelegate() {
    ZEDEWrapperCrashesHelper& helper = sharedInstance();
    std::lock_guard lock(helper.mutex_);
    return helper.crashHandlerSetupDelegate_.lock();
}

void ZEDEWrapperCrashesHelper::setCrashes(const std::shared_ptr<ZEDEWrapperCrashesForwarding>& crashes) {
    ZEDEWrapperCrashesHelper& helper = sharedInstance();
    std::lock_guard lock(helper.mutex_);
    // Also held weakly; once this service is released, crashes() falls back to the shared
    // instance.
    helper.crashes_ = crashes;
}

std::shared_ptr<ZEDEWrapperCrashesForwarding> ZEDEWrapperCrashesHelper::crashes() {
    ZEDEWrapperCrashesHelper& helper = sharedInstance();
    {
        // The lock is scoped so the mutex is released before the shared instance is fetched below.
        std::lock_guard lock(helper.mutex_);
        if (auto registered = helper.crashes_.lock()) {
            return registered;
        }
    }
    // Wrappers set the service up before they start it: what they set then
    // has to reach the instance the start will take.
    return ZEDECrashes::sharedInstance();
}

void ZEDEWrapperCrashesHelper::setAutomaticProcessing(bool automaticProcessing) {
    if (auto service = crashes()) {
        service->setAutomaticProcessingEnabled(automaticProcessing);
    }
}

bool ZEDEWrapperCrashesHelper::automaticProcessing() {
    auto service = crashes();
    // With no service, automatic processing reads as off.
    return service && service->isAutomaticProcessingEnabled();
}

std::vector<std::shared_ptr<ZEDEErrorReport>> ZEDEWrapperCrashesHelper::unprocessedCrashReports() {
    auto service = crashes();
    return service ? service->unprocessedCrashReports() : std::vector<std::shared_ptr<ZEDEErrorReport>>{};
}

bool ZEDEWrapperCrashesHelper::sendCrashReportsOrAwaitUserConfirmationForFilteredIds(
    const std::vector<std::string>& incidentIdentifiers) {
    auto service = crashes();
    // False with no service, the same answer as a send that did not happen.
    return service && service->sendCrashReportsOrAwaitUserConfirmationForFilteredIds(incidentIdentifiers);
}

void ZEDEWrapperCrashesHelper::sendErrorAttachments(
    const std::vector<std::shared_ptr<ZEDEErrorAttachmentLog>>& attachments,
    const std::string& incidentIdentifier) {
    if (auto service = crashes()) {
        service->sendErrorAttachments(attachments, incidentIdentifier);
    }
}

std::optional<std::string> ZEDEWrapperCrashesHelper::trackModelException(
    const std::shared_ptr<ZEDEException>& exception, const std::map<std::string, std::string>& properties,
    const std::vector<std::shared_ptr<ZEDEErrorAttachmentLog>>& attachments) {
    auto service = crashes();
    return service ? service->trackModelException(exception, properties, attachments) : std::nullopt;
}

std::shared_ptr<ZEDEErrorReport> ZEDEWrapperCrashesHelper::buildHandledErrorReportWithErrorID(
    const std::string& errorId) {
    auto service = crashes();
    return service ? service->buildHandledErrorReportWithErrorID(errorId) : nullptr;
}

}  // namespace zedezedid
