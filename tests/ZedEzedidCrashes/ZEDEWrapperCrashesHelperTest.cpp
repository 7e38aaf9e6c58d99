/*
 * Checks that ZEDEWrapperCrashesHelper's static forwarders reach the service registered with
 * setCrashes, or the shared ZEDECrashes instance when none is registered. It also checks that the
 * helper keeps neither the registered service nor the setup delegate alive. FakeCrashes records
 * each forwarded argument and returns fixed answers, so forwarding can be checked without starting
 * anything. The before-start fixture clears the registration and resets the shared instance, so
 * the forwarders fall back to a service that has not been started.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ZedEzedidCrashes/ZEDECrashes.h"
#include "ZedEzedidCrashes/ZEDEWrapperCrashesHelper.h"
#include "tests/ZedEzedidCrashes/CrashesFixture.h"

namespace {

using namespace zedezedid;

// Records what reaches the service and answers fixed values.
class FakeCrashes : public ZEDEWrapperCrashesForwarding {
public:
    void setAutomaticProcessingEnabled(bool enabled) override { automatic = enabled; }
    bool isAutomaticProcessingEnabled() override { return automatic; }
    // Always returns the one report built at construction, so the test can compare it by pointer
    // identity.
    std::vector<std::shared_ptr<ZEDEErrorReport>> unprocessedCrashReports() override { return {report}; }
    // Copies the ids and returns true, so the helper's result can be seen passing through
    // unchanged.
    bool sendCrashReportsOrAwaitUserConfirmationForFilteredIds(const std::vector<std::string>& ids) override {
        filtered = ids;
        return true;
    }
    void sendErrorAttachments(const std::vector<std::shared_ptr<ZEDEErrorAttachmentLog>>& attachments,
                              const std::string& incidentIdentifier) override {
        attachmentCount = attachments.size();
        attachmentIncident = incidentIdentifier;
    }
    std::optional<std::string> trackModelException(
        const std::shared_ptr<ZEDEException>& exception, const std::map<std::string, std::string>& properties,
        const std::vector<std::shared_ptr<ZEDEErrorAttachmentLog>>&) override {
        tracked = exception;
        trackedProperties = properties;
        // A fixed id tells the fake's answer apart from the nullopt an unstarted real service
        // gives.
        return "ERROR-ID";
    }
    // The error id becomes the incident identifier, and every other field is left empty.
    std::shared_ptr<ZEDEErrorReport> buildHandledErrorReportWithErrorID(const std::string& errorId) override {
        return std::make_shared<ZEDEErrorReport>(errorId, std::nullopt, std::nullopt, std::nullopt,
                                                 std::nullopt, std::nullopt, std::nullopt, nullptr, 0);
    }

    bool automatic = false;
    // Built in a member initializer; this works because buildHandledErrorReportWithErrorID reads
    // no data members.
    std::shared_ptr<ZEDEErrorReport> report = buildHandledErrorReportWithErrorID("R1");
    std::vector<std::string> filtered;
    size_t attachmentCount = 0;
    std::string attachmentIncident;
    std::shared_ptr<ZEDEException> tracked;
    std::map<std::string, std::string> trackedProperties;
};

// Overrides only willSetUpCrashHandlers, so every other method keeps the base class defaults.
class CountingDelegate : public ZEDECrashHandlerSetupDelegate {
public:
    void willSetUpCrashHandlers() override { ++calls; }
    int calls = 0;
};

// The shared crash service of a new launch, not started and with nothing
// registered with the helper; dropped again afterwards with its files.
class ZEDEWrapperCrashesHelperBeforeStart : public ::testing::Test {
protected:
    ZEDEWrapperCrashesHelperBeforeStart() {
        ZEDECrashes::resetSharedInstance();
        // With no registered service, the forwarders fall through to the shared instance.
        ZEDEWrapperCrashesHelper::setCrashes(nullptr);
    }
    ~ZEDEWrapperCrashesHelperBeforeStart() override {
        ZEDECrashes::resetSharedInstance();
        zedetest::CrashesFixture::wipeCrashFolders();
    }
};

// Wrappers set the crash service up before they start it: until a service
// registers, the forwarders reach the shared one, which the start takes.
TEST_F(ZEDEWrapperCrashesHelperBeforeStart, ForwardersReachTheSharedService) {
    // Automatic processing reads true until it is changed.
    EXPECT_TRUE(ZEDEWrapperCrashesHelper::automaticProcessing()) << "the service's default";
    ZEDEWrapperCrashesHelper::setAutomaticProcessing(false);
    EXPECT_FALSE(ZEDECrashes::sharedInstance()->isAutomaticProcessingEnabled());
    EXPECT_FALSE(ZEDEWrapperCrashesHelper::automaticProcessing());
    // The unstarted shared service refuses to send and returns no error id.
    EXPECT_FALSE(ZEDEWrapperCrashesHelper::sendCrashReportsOrAwaitUserConfirmationForFilteredIds({"a"}));
    EXPECT_EQ(ZEDEWrapperCrashesHelper::trackModelException(std::make_shared<ZEDEException>(), {}, {}),
              std::nullopt)
        << "not started";
    // Building a handled-error report works even before start.
    const auto report = ZEDEWrapperCrashesHelper::buildHandledErrorReportWithErrorID("x");
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->incidentIdentifier(), "x");
}

TEST(ZEDEWrapperCrashesHelper, ForwardersReachTheRegisteredService) {
    auto crashes = std::make_shared<FakeCrashes>();
    ZEDEWrapperCrashesHelper::setCrashes(crashes);
    ZEDEWrapperCrashesHelper::setAutomaticProcessing(true);
    EXPECT_TRUE(crashes->automatic);
    EXPECT_TRUE(ZEDEWrapperCrashesHelper::automaticProcessing());
    ASSERT_EQ(ZEDEWrapperCrashesHelper::unprocessedCrashReports().size(), 1u);
    EXPECT_EQ(ZEDEWrapperCrashesHelper::unprocessedCrashReports()[0], crashes->report);
    EXPECT_TRUE(ZEDEWrapperCrashesHelper::sendCrashReportsOrAwaitUserConfirmationForFilteredIds({"a", "b"}));
    EXPECT_EQ(crashes->filtered, (std::vector<std::string>{"a", "b"}));
    // Null entries still count: both reach the service, giving a size of 2.
    ZEDEWrapperCrashesHelper::sendErrorAttachments({nullptr, nullptr}, "INCIDENT");
    EXPECT_EQ(crashes->attachmentCount, 2u);
    EXPECT_EQ(crashes->attachmentIncident, "INCIDENT");
    auto exception = std::make_shared<ZEDEException>();
    EXPECT_EQ(ZEDEWrapperCrashesHelper::trackModelException(exception, {{"k", "v"}}, {}), "ERROR-ID");
    EXPECT_EQ(crashes->tracked, exception);
    EXPECT_EQ(crashes->trackedProperties.at("k"), "v");
    EXPECT_EQ(ZEDEWrapperCrashesHelper::buildHandledErrorReportWithErrorID("E7")->incidentIdentifier(), "E7");

    // A service that went away is not kept alive by the helper.
    const std::weak_ptr<FakeCrashes> gone = crashes;
    crashes.reset();
    EXPECT_TRUE(gone.expired());
}

TEST(ZEDEWrapperCrashesHelper, SetUpDelegateIsHeldWeakly) {
    auto delegate = std::make_shared<CountingDelegate>();
    ZEDEWrapperCrashesHelper::setCrashHandlerSetupDelegate(delegate);
    // Both accessor names return the same registered delegate.
    ASSERT_EQ(ZEDEWrapperCrashesHelper::crashHandlerSetupDelegate(), delegate);
    EXPECT_EQ(ZEDEWrapperCrashesHelper::getCrashHandlerSetupDelegate(), delegate);
    ZEDEWrapperCrashesHelper::crashHandlerSetupDelegate()->willSetUpCrashHandlers();
    EXPECT_EQ(delegate->calls, 1);
    // Methods a delegate does not answer keep the service's defaults.
    EXPECT_TRUE(delegate->shouldEnableUncaughtExceptionHandler());
    delegate.reset();
    // Once the test drops its delegate, the helper returns null, which shows that the helper holds
    // it weakly.
    EXPECT_EQ(ZEDEWrapperCrashesHelper::crashHandlerSetupDelegate(), nullptr);
    // sharedInstance returns the same object on every call.
    EXPECT_EQ(&ZEDEWrapperCrashesHelper::sharedInstance(), &ZEDEWrapperCrashesHelper::sharedInstance());
}

}  // namespace
