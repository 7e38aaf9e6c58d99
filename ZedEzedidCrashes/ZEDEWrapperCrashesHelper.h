#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ZedEzedidCrashes/Internals/Model/ZEDEErrorReport.h"
#include "ZedEzedidCrashes/Internals/Model/ZEDEException.h"

namespace zedezedid {

class ZEDEErrorAttachmentLog;

// Told around the installation of the crash handlers, for a wrapper layer
// that installs handlers of its own. Every method has the answer of a
// delegate that says nothing.
class ZEDECrashHandlerSetupDelegate {
public:
    virtual ~ZEDECrashHandlerSetupDelegate() = default;
    virtual void willSetUpCrashHandlers() {}
    virtual void didSetUpCrashHandlers() {}
    // Whether the crash service installs its own uncaught-exception handler.
    virtual bool shouldEnableUncaughtExceptionHandler() { return true; }
};

// What the crash service offers wrapper layers. The service registers itself
// with ZEDEWrapperCrashesHelper when it starts.
class ZEDEWrapperCrashesForwarding {
public:
    virtual ~ZEDEWrapperCrashesForwarding() = default;
    virtual void setAutomaticProcessingEnabled(bool enabled) = 0;
    virtual bool isAutomaticProcessingEnabled() = 0;
    virtual std::vector<std::shared_ptr<ZEDEErrorReport>> unprocessedCrashReports() = 0;
    virtual bool sendCrashReportsOrAwaitUserConfirmationForFilteredIds(
        const std::vector<std::string>& incidentIdentifiers) = 0;
    virtual void sendErrorAttachments(const std::vector<std::shared_ptr<ZEDEErrorAttachmentLog>>& attachments,
                                      const std::string& incidentIdentifier) = 0;
    virtual std::optional<std::string> trackModelException(
        const std::shared_ptr<ZEDEException>& exception, const std::map<std::string, std::string>& properties,
        const std::vector<std::shared_ptr<ZEDEErrorAttachmentLog>>& attachments) = 0;
    virtual std::shared_ptr<ZEDEErrorReport> buildHandledErrorReportWithErrorID(
        const std::string& errorId) = 0;
};

// A wrapper layer's door into the crash service: the set-up delegate (held
// weakly, so it reads as null once its owner lets it go) and forwarders to
// the registered service. Before a service registers, the forwarders reach
// the shared crash service (ZEDECrashes::sharedInstance()) as it is before its
// start, so a setting made then holds once it starts; unprocessedCrashReports
// then waits, as the service's own does, for the first pass after the start.
// Any thread.
class ZEDEWrapperCrashesHelper {
public:
    static ZEDEWrapperCrashesHelper& sharedInstance();

    static void setCrashHandlerSetupDelegate(const std::shared_ptr<ZEDECrashHandlerSetupDelegate>& delegate);
    static std::shared_ptr<ZEDECrashHandlerSetupDelegate> crashHandlerSetupDelegate();
    static std::shared_ptr<ZEDECrashHandlerSetupDelegate> getCrashHandlerSetupDelegate() {
        return crashHandlerSetupDelegate();
    }

    // The crash service registers here when it starts (null to leave); held
    // weakly.
    static void setCrashes(const std::shared_ptr<ZEDEWrapperCrashesForwarding>& crashes);

    static void setAutomaticProcessing(bool automaticProcessing);
    static bool automaticProcessing();
    static std::vector<std::shared_ptr<ZEDEErrorReport>> unprocessedCrashReports();
    static bool sendCrashReportsOrAwaitUserConfirmationForFilteredIds(
        const std::vector<std::string>& incidentIdentifiers);
    static void sendErrorAttachments(const std::vector<std::shared_ptr<ZEDEErrorAttachmentLog>>& attachments,
                                     const std::string& incidentIdentifier);
    static std::optional<std::string> trackModelException(
        const std::shared_ptr<ZEDEException>& exception, const std::map<std::string, std::string>& properties,
        const std::vector<std::shared_ptr<ZEDEErrorAttachmentLog>>& attachments);
    static std::shared_ptr<ZEDEErrorReport> buildHandledErrorReportWithErrorID(const std::string& errorId);

private:
    ZEDEWrapperCrashesHelper() = default;
    static std::shared_ptr<ZEDEWrapperCrashesForwarding> crashes();

    std::mutex mutex_;
    std::weak_ptr<ZEDECrashHandlerSetupDelegate> crashHandlerSetupDelegate_;
    std::weak_ptr<ZEDEWrapperCrashesForwarding> crashes_;
};

}  // namespace zedezedid
