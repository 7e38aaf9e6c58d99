/*
 * Exercises the crash service end to end on top of the client fixture. Each test starts the
 * service, moves the main loop clock and calls drain(). It then checks the logs handed to the
 * PreparedLogs delegate, the rows in the "Crashes" store, the files on disk and the calls made to
 * a crashes delegate. The fixture resets the shared instance and wipes the crash folders both
 * before and after each test, so no report or flag carries over between tests. relaunchAndStart
 * and leavePendingReport together play a new launch that follows a crashed run. FiredWarnings
 * swaps the memory-warning factory so a test can fire memory pressure itself.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/UrlError.h"
#include "ZedEzedid/Internals/Channel/ZEDEChannelGroupDefault.h"
#include "ZedEzedid/ZEDEZedEzedid.h"
#include "ZedEzedidCrashes/Internals/Model/ZEDEHandledErrorLog.h"
#include "ZedEzedidCrashes/ZEDECrashes.h"
#include "tests/ZedEzedid/ClientFixture.h"
#include "tests/ZedEzedidCrashes/CrashesFixture.h"
#include "tests/support/LocalHttpServer.h"

namespace {

using namespace zedezedid;
namespace fs = std::filesystem;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// A memory-pressure watch the test fires itself.
class FiredWarnings {
public:
    // The handle the service keeps for its watch. Cancelling it empties the owner's handler, so a
    // test can see that disabling the service cancelled the watch by checking that onWarning is
    // empty.
    class Source : public ZEDEMemoryWarningSource {
    public:
        explicit Source(FiredWarnings& owner) : owner_(owner) {}
        void cancel() override { owner_.onWarning = nullptr; }

    private:
        // Only a reference is held, so the FiredWarnings must outlive every Source it hands to the
        // service.
        FiredWarnings& owner_;
    };

    FiredWarnings() {
        // The factory captures this and stores the service's handler, so calling onWarning acts as
        // a memory warning from the system.
        ZEDECrashes::setMemoryWarningSourceFactory([this](std::function<void()> handler) {
            onWarning = std::move(handler);
            return std::make_unique<Source>(*this);
        });
    }
    // Setting the factory back to null lets later tests without a FiredWarnings get the service's
    // own watch, which TheSystemWatch test checks.
    ~FiredWarnings() { ZEDECrashes::setMemoryWarningSourceFactory(nullptr); }

    // Empty until start asks the factory for a source, and emptied again by Source::cancel.
    std::function<void()> onWarning;
};

class ZEDECrashesTest : public zedetest::ClientFixture {
protected:
    ZEDECrashesTest() {
        ZEDERegisterCrashesArchiveClasses();
        zedetest::CrashesFixture::wipeCrashFolders();
        // The instance is reset after the folders are wiped, so the fresh instance never sees
        // files left by an earlier test.
        ZEDECrashes::resetSharedInstance();
    }
    ~ZEDECrashesTest() override {
        ZEDECrashes::resetSharedInstance();
        zedetest::CrashesFixture::wipeCrashFolders();
    }

    void start() {
        ZEDEZedEzedid::start("app-secret", ZEDEServiceList{{ZEDECrashes::serviceClass()}});
        // The delegate is added after start, so it sees every log enqueued from then on; tests
        // read them back through prepared->logs().
        client()->channelGroup()->addDelegate(prepared);
    }
    // Plays a new launch: relaunch() and a fresh shared instance make last-session state, such as
    // the memory-warning flag, be read again from storage.
    void relaunchAndStart() {
        relaunch();
        ZEDECrashes::resetSharedInstance();
        start();
    }
    // The first pass, one second after start.
    void runFirstPass() {
        // Moving the main loop one second on fires the pass scheduled at start; drain() then lets
        // whatever it enqueued reach the delegate and the store.
        platform::MainLoop::advance(1);
        ZEDECrashes::sharedInstance()->unprocessedCrashReports();
        drain();
    }

    // Leaves a report of this process as the reporter's pending one, as a
    // crash of the last run would.
    static void leavePendingReport() {
        // Its report lands where the next start looks for the last run's crash, as
        // AReportTheDelegateRefusesIsDeletedUnsent shows by seeing hasCrashedInLastSession right
        // after start.
        ruderizor::RUDERizorReporter sameReporter{ruderizor::RUDERizorReporterConfig()};
        sameReporter.populateCrashReportDirectory(nullptr);
        const auto report = sameReporter.generateLiveReport(nullptr);
        // An ASSERT in this helper returns only from the helper, so the calling test keeps running
        // after a failure here.
        ASSERT_TRUE(report.has_value());
        support::writeFile(sameReporter.crashReportPath(), std::string(report->begin(), report->end()));
    }

    static fs::path crashesFolder() { return zedetest::CrashesFixture::crashesFolder(); }
    // Names a slot by its index: index 7 gives crasheslogbuffer/7.zscrasheslogbuffer under the SDK
    // directory.
    static fs::path bufferFile(int index) {
        return ZEDEUtility::zedEzedidDirectoryURL() / "crasheslogbuffer" /
               (std::to_string(index) + ".zscrasheslogbuffer");
    }

    // Held through shared_ptr because the channel group takes it as a delegate.
    std::shared_ptr<zedetest::PreparedLogs> prepared = std::make_shared<zedetest::PreparedLogs>();
};

TEST_F(ZEDECrashesTest, AHandledErrorGoesFirstThenEachAttachmentWithItsId) {
    auto exception = std::make_shared<ZEDEException>();
    exception->type = "std::invalid_argument";
    exception->message = "bad input";
    const ZEDEErrorAttachments attachments = {
        ZEDEErrorAttachmentLog::attachmentWithText("first", "first.txt"),
        ZEDEErrorAttachmentLog::attachmentWithBinary(Data{1, 2, 3}, "second.bin",
                                                     "application/octet-stream")};
    // Before start the call returns nullopt and enqueues nothing, so the ElementsAre check below
    // sees only the logs of the second call.
    EXPECT_EQ(
        ZEDECrashes::sharedInstance()->trackModelException(exception, {{"where", "import"}}, attachments),
        std::nullopt)
        << "nothing before the service is started";
    start();
    // A user id set after start is still stamped on the handled error log, as checked below.
    ZEDEUserIdContext::sharedInstance()->setUserId("alice");

    const auto errorId =
        ZEDECrashes::sharedInstance()->trackModelException(exception, {{"where", "import"}}, attachments);
    drain();

    ASSERT_TRUE(errorId.has_value());
    std::vector<std::string> types;
    for (const auto& log : prepared->logs()) {
        types.push_back(log->type.value_or(""));
    }
    // The error log comes first, then one attachment log per attachment, in the order they were
    // passed.
    EXPECT_THAT(types, ElementsAre("handledError", "errorAttachment", "errorAttachment"));
    const auto handled = std::dynamic_pointer_cast<ZEDEHandledErrorLog>(prepared->logs().at(0));
    ASSERT_NE(handled, nullptr);
    EXPECT_EQ(handled->errorId, errorId);
    EXPECT_EQ(handled->userId, "alice");
    EXPECT_EQ(handled->properties, (ZEDEStringDictionary{{"where", "import"}}));
    for (std::size_t index = 1; index < 3; ++index) {
        const auto attachment = std::dynamic_pointer_cast<ZEDEErrorAttachmentLog>(prepared->logs().at(index));
        ASSERT_NE(attachment, nullptr);
        EXPECT_EQ(attachment->errorId, errorId);
    }
    // All three logs are persisted under the "Crashes" group.
    EXPECT_EQ(storedRows("Crashes"), 3);

    // Once disabled, tracking again returns nullopt and yields no id.
    ZEDECrashes::setServiceEnabled(false);
    EXPECT_EQ(ZEDECrashes::sharedInstance()->trackModelException(exception, {}, {}), std::nullopt)
        << "nothing while disabled";
}

TEST_F(ZEDECrashesTest, AHandledErrorWithoutPropertiesCarriesNone) {
    start();
    const auto errorId =
        ZEDECrashes::sharedInstance()->trackModelException(std::make_shared<ZEDEException>(), {}, {});
    drain();

    ASSERT_TRUE(errorId.has_value());
    const auto handled = std::dynamic_pointer_cast<ZEDEHandledErrorLog>(prepared->logs().at(0));
    ASSERT_NE(handled, nullptr);
    // An empty property map leaves properties as nullopt, not as an empty dictionary.
    EXPECT_EQ(handled->properties, std::nullopt);
    // A report built from an error id alone takes that id as its incident, the service's app start
    // time, and process id 0.
    const auto report = ZEDECrashes::sharedInstance()->buildHandledErrorReportWithErrorID(*errorId);
    EXPECT_EQ(report->incidentIdentifier(), errorId);
    EXPECT_EQ(report->appStartTime(), ZEDECrashes::sharedInstance()->appStartTime());
    EXPECT_EQ(report->appProcessIdentifier(), 0u);
}

TEST_F(ZEDECrashesTest, AMemoryWarningIsToldAtTheNextLaunchOnce) {
    FiredWarnings warnings;
    start();
    // start has already asked the factory, so a handler is installed.
    ASSERT_TRUE(warnings.onWarning);
    EXPECT_FALSE(ZEDECrashes::hasReceivedMemoryWarningInLastSession());

    // The warning is stored, and only the next launch reports it.
    warnings.onWarning();
    relaunchAndStart();
    EXPECT_TRUE(ZEDECrashes::hasReceivedMemoryWarningInLastSession());
    // The stored flag is removed at the launch that reports it, which is why the third launch
    // answers false.
    EXPECT_EQ(stored(ZEDECrashes::kMemoryWarningKey), std::nullopt);

    relaunchAndStart();
    EXPECT_FALSE(ZEDECrashes::hasReceivedMemoryWarningInLastSession());

    // Disabling drops the source, and Source::cancel empties onWarning.
    ZEDECrashes::setServiceEnabled(false);
    EXPECT_FALSE(ZEDECrashes::sharedInstance()->hasMemoryWarningSource());
    EXPECT_FALSE(warnings.onWarning) << "disabling cancels the watch";
}

TEST_F(ZEDECrashesTest, TheSystemWatchIsUsedUnlessReplacedAndLivesWhileTheServiceIsOn) {
    start();
    // With no replacement factory the service builds its own watch. It exists only while the
    // service is enabled and is built again on enable.
    EXPECT_TRUE(ZEDECrashes::sharedInstance()->hasMemoryWarningSource());

    ZEDECrashes::setServiceEnabled(false);
    EXPECT_FALSE(ZEDECrashes::sharedInstance()->hasMemoryWarningSource());
    ZEDECrashes::setServiceEnabled(true);
    EXPECT_TRUE(ZEDECrashes::sharedInstance()->hasMemoryWarningSource());
}

TEST_F(ZEDECrashesTest, DisablingRemovesEveryCrashFileAndEmptiesTheBuffer) {
    start();
    // Seeds a crash file, one buffer slot and the memory-warning flag, all of which disabling must
    // clear.
    support::writeFile(crashesFolder() / "787000000", "a stored report");
    support::writeFile(bufferFile(7), "a buffered log");
    ZEDEZedEzedidUserDefaults::shared().setObject(true, ZEDECrashes::kMemoryWarningKey);

    ZEDECrashes::setServiceEnabled(false);

    // The folder itself is removed, not just emptied.
    EXPECT_FALSE(fs::exists(crashesFolder()));
    // Each of the kSlotCount buffer files must read back empty after disabling.
    for (int index = 0; index < CrashTimeLogBuffer::kSlotCount; ++index) {
        EXPECT_TRUE(support::readFile(bufferFile(index)).empty()) << index;
    }
    EXPECT_EQ(stored(ZEDECrashes::kMemoryWarningKey), std::nullopt);
    EXPECT_FALSE(ZEDECrashes::isServiceEnabled());
}

TEST_F(ZEDECrashesTest, TheReporterRecordsCrashesOnlyWhileTheServiceIsOn) {
    start();
    // The same reporter pointer is checked across the toggles, so capture is switched on one
    // object rather than a rebuilt one.
    const auto* reporter = ZEDECrashes::sharedInstance()->plCrashReporter();
    ASSERT_NE(reporter, nullptr);
    EXPECT_TRUE(reporter->isCaptureEnabled());

    ZEDECrashes::setServiceEnabled(false);
    EXPECT_FALSE(reporter->isCaptureEnabled()) << "the handlers stay installed but record nothing";

    ZEDECrashes::setServiceEnabled(true);
    EXPECT_TRUE(reporter->isCaptureEnabled());
}

TEST_F(ZEDECrashesTest, AReportFoundAtALaunchWithTheServiceOffIsPurgedUnsent) {
    start();
    // The service is disabled before the report is written, so the next launch starts with the
    // service off.
    ZEDECrashes::setServiceEnabled(false);
    leavePendingReport();

    relaunchAndStart();
    // With the service off at launch, the reporter is never built, yet the pending report is still
    // removed.
    EXPECT_EQ(ZEDECrashes::sharedInstance()->plCrashReporter(), nullptr) << "off, the reporter is not built";
    EXPECT_FALSE(ruderizor::RUDERizorReporter().hasPendingCrashReport());

    relaunch();
    ZEDECrashes::resetSharedInstance();
    // The third launch turns the service back on by storing true under its enabled key before
    // start, to show the purged report is never sent.
    ZEDEZedEzedidUserDefaults::shared().setObject(true, ZEDECrashes::sharedInstance()->isEnabledKey());
    start();
    runFirstPass();
    EXPECT_FALSE(ZEDECrashes::hasCrashedInLastSession());
    EXPECT_EQ(storedRows("Crashes"), 0);
}

// Refuses every report it is shown.
class RefusingDelegate : public ZEDECrashesDelegate {
public:
    // Returning false drops the report unsent; shown counts how often the delegate was asked.
    bool crashesShouldProcessErrorReport(ZEDECrashes&, const std::shared_ptr<ZEDEErrorReport>&) override {
        ++shown;
        return false;
    }
    int shown = 0;
};

TEST_F(ZEDECrashesTest, AReportTheDelegateRefusesIsDeletedUnsent) {
    leavePendingReport();
    const auto delegate = std::make_shared<RefusingDelegate>();
    ZEDECrashes::setDelegate(delegate);

    start();
    // The last run's crash is known right at start, before the first pass runs.
    EXPECT_TRUE(ZEDECrashes::hasCrashedInLastSession());
    EXPECT_NE(ZEDECrashes::lastSessionCrashReport(), nullptr);
    runFirstPass();

    // The delegate is asked exactly once, and the refused report leaves neither a stored row nor a
    // persisted file.
    EXPECT_EQ(delegate->shown, 1);
    EXPECT_EQ(storedRows("Crashes"), 0);
    EXPECT_THAT(ZEDECrashes::sharedInstance()->processor().folder().persistedCrashReports(), IsEmpty());

    relaunchAndStart();
    EXPECT_FALSE(ZEDECrashes::hasCrashedInLastSession());
    // The launch after a refused crash reports no crash, because the report was deleted.
    EXPECT_EQ(ZEDECrashes::lastSessionCrashReport(), nullptr) << "a run after a run without crash";
}

// Records the sending callbacks, with the thread each came on.
class SendingRecorder : public ZEDECrashesDelegate {
public:
    // One entry per callback, copied out of the report when the callback arrives.
    struct Call {
        std::string name;
        std::optional<std::string> incident;
        // Filled in record from Dispatch::main().isCurrent() at the moment of the callback.
        bool onMainThread;
        // Set only by didFail, and only when the service passed an error.
        std::optional<std::int64_t> errorCode;
    };

    void crashesWillSendErrorReport(ZEDECrashes&, const std::shared_ptr<ZEDEErrorReport>& report) override {
        record("willSend", *report, std::nullopt);
    }
    void crashesDidSucceedSendingErrorReport(ZEDECrashes&,
                                             const std::shared_ptr<ZEDEErrorReport>& report) override {
        record("didSucceed", *report, std::nullopt);
    }
    void crashesDidFailSendingErrorReport(ZEDECrashes&, const std::shared_ptr<ZEDEErrorReport>& report,
                                          const std::optional<ZEDEError>& error) override {
        record("didFail", *report, error ? std::optional<std::int64_t>(error->code) : std::nullopt);
    }

    // Returns a copy taken under the lock, because callbacks may be recorded from another thread
    // while the test reads.
    std::vector<Call> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> names;
        for (const Call& call : calls()) {
            names.push_back(call.name);
        }
        return names;
    }
    // Whether the sending ended, one way or the other.
    bool answered() const {
        for (const Call& call : calls()) {
            if (call.name != "willSend") {
                return true;
            }
        }
        return false;
    }

private:
    void record(const std::string& name, const ZEDEErrorReport& report,
                std::optional<std::int64_t> errorCode) {
        std::lock_guard lock(mutex_);
        calls_.push_back(
            {name, report.incidentIdentifier(), platform::Dispatch::main().isCurrent(), errorCode});
    }

    // Mutable so that the const readers can lock it.
    mutable std::mutex mutex_;
    std::vector<Call> calls_;
};

// The last run's crash sent over the real store and HTTP client to a
// loopback server: the application hears once that it goes and once how it
// ended, on the main thread. A handled error sent beside it is not told.
TEST_F(ZEDECrashesTest, TheDelegateHearsOnceThatTheCrashGoesAndHowItsSendingEnded) {
    struct Case {
        const char* name;
        int status;  // 0: nobody listens
        std::vector<std::string> calls;
        // Counts only requests that carry the crash, not the handled-error batch.
        std::size_t requests;
        std::optional<std::int64_t> errorCode;
    };
    // The 503 case expects 4 requests: one first try plus three retries, each let through by the
    // clock advance in the loop below.
    const Case cases[] = {
        {"accepted", 200, {"willSend", "didSucceed"}, 1, std::nullopt},
        {"accepted without a body", 204, {"willSend", "didSucceed"}, 1, std::nullopt},
        {"refused by the server", 400, {"willSend", "didFail"}, 1, std::nullopt},
        {"not found", 404, {"willSend", "didFail"}, 1, std::nullopt},
        {"server failing through every retry", 503, {"willSend", "didFail"}, 4, std::nullopt},
        {"connection refused", 0, {"willSend", "didFail"}, 0, platform::UrlError::kCannotConnectToHost},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        support::LocalHttpServer server;
        std::atomic<std::size_t> crashRequests{0};
        // Batches without the "appleError" marker get 200, so only the crash batch receives the
        // case's status and is counted.
        server.setHandler("/logs", [&](const support::LocalHttpServer::Request& request) {
            if (request.decodedBody().find("\"appleError\"") == std::string::npos) {
                return support::LocalHttpServer::Reply{200, {}, ""};
            }
            ++crashRequests;
            return support::LocalHttpServer::Reply{c.status, {}, ""};
        });
        // The URL is taken before stop, so the connection-refused case points at a port nobody
        // listens on.
        const std::string url = server.url("");
        if (c.status == 0) {
            server.stop();
        }
        // A launch of its own over an empty store: a refused batch stays
        // stored for the next launch.
        relaunch();
        // Deleting the log database keeps a batch refused in an earlier case from being sent again
        // in this one.
        ZEDEUtility::deleteItemForPathComponent(ZEDELogDBStorage::kFileName);
        ZEDECrashes::resetSharedInstance();
        zedetest::CrashesFixture::wipeCrashFolders();
        leavePendingReport();
        const auto recorder = std::make_shared<SendingRecorder>();
        ZEDECrashes::setDelegate(recorder);
        ZEDEZedEzedid::setLogUrl(url);
        start();
        // Kept so each callback can be checked against this crash's incident.
        const auto incident = ZEDECrashes::lastSessionCrashReport()->incidentIdentifier();
        ASSERT_TRUE(incident.has_value());
        runFirstPass();
        // A handled error sent in the same run must produce no callbacks, which the exact names
        // check below proves.
        ZEDECrashes::sharedInstance()->trackModelException(std::make_shared<ZEDEException>(), {}, {});
        drain();

        // The unit flushes a second after the logs were stored; each retry
        // the HTTP client announces is let through by moving the clock on.
        now.advance(1);
        // Each round waits up to 20 for an answer or for one more retry announcement. If neither
        // comes it stops; otherwise it moves the clock 1200 to release that retry. For 503 this
        // runs three rounds of retries before didFail.
        for (std::size_t retries = 0;; ++retries) {
            // Counts the log lines in which the HTTP client announces a retry.
            const auto announced = [this] { return log.containing("it will be retried in").size(); };
            platform::MainLoop::runUntil([&] { return recorder->answered() || announced() > retries; }, 20);
            if (recorder->answered() || announced() <= retries) {
                break;
            }
            now.advance(1200);
        }
        // Whatever else the sending posted arrives before the calls are read.
        drain();
        platform::Dispatch::drainMain();

        EXPECT_EQ(recorder->names(), c.calls);
        for (const auto& call : recorder->calls()) {
            EXPECT_EQ(call.incident, incident) << call.name;
            EXPECT_TRUE(call.onMainThread) << call.name;
            // Only didFail may carry an error code. Only the refused connection gives
            // kCannotConnectToHost; server statuses give none.
            EXPECT_EQ(call.errorCode, call.name == "didFail" ? c.errorCode : std::nullopt) << call.name;
        }
        EXPECT_EQ(crashRequests.load(), c.requests);
        // Clearing the log makes announced() count from zero in the next case.
        log.clear();
    }
}

TEST_F(ZEDECrashesTest, TheReporterIsBuiltOnceWithTheHandlerTypeOfTheFirstEnable) {
    struct Case {
        const char* name;
        bool disableBeforeStart;
        // The handler type the reporter's configuration reports: 1 for the kernel exception
        // handler case, 0 for the signal handlers case, as the case names say.
        std::uint64_t type;
    };
    for (const Case& c : {Case{"kernel exception handler (the default)", false, 1},
                          Case{"signal handlers asked for", true, 0}}) {
        SCOPED_TRACE(c.name);
        relaunch();
        ZEDECrashes::resetSharedInstance();
        if (c.disableBeforeStart) {
            ZEDECrashes::disableMachExceptionHandler();
        }
        start();
        const auto* reporter = ZEDECrashes::sharedInstance()->plCrashReporter();
        ASSERT_NE(reporter, nullptr);
        EXPECT_EQ(reporter->configuration().signalHandlerType(), c.type);

        // Asking for signal handlers after the first enable, then toggling the service, neither
        // rebuilds the reporter nor changes its handler type.
        ZEDECrashes::disableMachExceptionHandler();
        ZEDECrashes::setServiceEnabled(false);
        ZEDECrashes::setServiceEnabled(true);
        EXPECT_EQ(ZEDECrashes::sharedInstance()->plCrashReporter(), reporter) << "never rebuilt";
        EXPECT_EQ(reporter->configuration().signalHandlerType(), c.type);
    }
}

TEST_F(ZEDECrashesTest, ATestCrashBeforeTheServiceStartsDoesNothing) {
    // Before start, a test crash does nothing, not even building the reporter.
    ZEDECrashes::generateTestCrash();
    EXPECT_EQ(ZEDECrashes::sharedInstance()->plCrashReporter(), nullptr);
}

}  // namespace
