/*
 * Drives the crash report processor from end to end. Reports are taken over from the reporter into
 * the processor's folder, handed to the processor as its crash files and processed. The resulting
 * logs land in the fixture's channel group and store, whose rows and prepared logs the tests
 * inspect. The tests cover the stored row keeping the crashed run's session and user, a store that
 * refuses the row, reports that fail to decode or are oversize, the user-confirmation handler and
 * its answers, attachment checks, the wrapper path with automatic processing off, and a disabled
 * service. drain() follows each step so queued work has finished before any assertion.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>

#include "Platform/Foundation/Dispatch.h"
#include "ZedEzedid/Internals/Model/Util/ZEDEZedEzedidUserDefaults.h"
#include "ZedEzedidCrashes/Internals/Processing/ZEDECrashReportProcessor.h"
#include "tests/ZedEzedidCrashes/CrashesFixture.h"

namespace {

using namespace zedezedid;
namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;

using Row = zedetest::StoredRow;

class ZEDECrashReportProcessorTest : public zedetest::CrashesFixture {
protected:
    // Every processor must be bound to a channel unit before it processes; the fixture's default
    // processor is attached at construction.
    ZEDECrashReportProcessorTest() { attach(*processor); }

    void attach(ZEDECrashReportProcessor& target) {
        // Tests expect each stored crash row as Row{"Crashes", 2}, matching this unit's name and
        // second setting.
        unit = addUnit(ZEDEChannelUnitConfiguration("Crashes", 2, 1, 1, 3));
        target.setChannelUnit(unit);
    }

    // Takes a fresh live report over from the reporter, as a launch after a crash does.
    fs::path storeReport() {
        leavePendingReport(liveReport());
        EXPECT_NE(processor->folder().takeOverPendingReport(reporter), nullptr);
        // Moving the clock a second between takeovers keeps consecutive reports from sharing a
        // time name.
        now.advance(1);
        return processor->folder().persistedCrashReports().back();
    }

    void process(ZEDECrashReportProcessor& target) {
        // Processing works only on the list handed in here, so it must be set before
        // processCrashReports.
        target.setCrashFiles(target.folder().persistedCrashReports());
        target.processCrashReports();
        drain();
    }

    bool alwaysSendStored() {
        const auto value =
            ZEDEZedEzedidUserDefaults::shared().objectForKey(ZEDECrashReportProcessor::kUserConfirmationKey);
        // objectForKey may return nothing or a value that is not a bool; only a stored true
        // counts.
        return value && value->get<bool>() && *value->get<bool>();
    }

    std::vector<std::string> preparedTypes() {
        std::vector<std::string> types;
        for (const auto& log : prepared->logs()) {
            types.push_back(log->type.value_or(""));
        }
        return types;
    }

    bool enabled = true;
    std::shared_ptr<ZEDECrashReportProcessor> processor =
        std::make_shared<ZEDECrashReportProcessor>([this] { return enabled; });
    std::shared_ptr<ZEDEChannelUnitDefault> unit;
};

TEST_F(ZEDECrashReportProcessorTest, AStoredReportBecomesACriticalRowAndItsFileGoesOnceStored) {
    // The session and user in effect when the report is taken over are the ones the sent log must
    // carry.
    ZEDESessionContext::sharedInstance()->setSessionId("session-of-the-crash");
    ZEDEUserIdContext::sharedInstance()->setUserId("alice");
    const fs::path file = storeReport();
    // This launch has a session and a user of its own by the time the report
    // is sent, and the report's time falls after they began: it still names
    // the crashed run's.
    ZEDESessionContext::resetSharedInstance();
    ZEDEUserIdContext::resetSharedInstance();
    ZEDESessionContext::sharedInstance()->setSessionId("session-after-the-crash");
    ZEDEUserIdContext::sharedInstance()->setUserId("bob");

    process(*processor);

    // One row, the file deleted only after its row was stored, and the crash file list emptied.
    EXPECT_THAT(rows(), ElementsAre(Row{"Crashes", 2}));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_THAT(processor->crashFiles(), IsEmpty());
    ASSERT_THAT(prepared->logs(), SizeIs(1));
    const auto log = prepared->logs()[0];
    EXPECT_EQ(log->type, "appleError");
    EXPECT_EQ(log->sid, "session-of-the-crash");
    EXPECT_EQ(log->userId, "alice");
}

TEST_F(ZEDECrashReportProcessorTest, ARowTheStoreRefusesLeavesTheReportForTheNextLaunch) {
    const fs::path file = storeReport();
    // The smallest store the file allows: a crash log does not fit.
    const auto size = static_cast<std::int64_t>(
        fs::file_size(ZEDEUtility::zedEzedidDirectoryURL() / ZEDELogDBStorage::kFileName));
    bool limited = false;
    // The callback tells whether the new limit took effect; it runs during drain().
    group->setMaxStorageSize(size, [&](bool done) { limited = done; });
    drain();
    ASSERT_TRUE(limited);
    logEverything();

    process(*processor);

    EXPECT_THAT(rows(), IsEmpty());
    EXPECT_TRUE(fs::exists(file));
    EXPECT_THAT(log.containing("was not stored; the report is kept for the next launch."), SizeIs(1));

    // A new group and a new processor stand for the next launch; the kept file is processed again,
    // stored this time, and then deleted.
    makeGroup();
    const auto next = std::make_shared<ZEDECrashReportProcessor>([] { return true; });
    attach(*next);
    process(*next);

    EXPECT_THAT(rows(), ElementsAre(Row{"Crashes", 2}));
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(ZEDECrashReportProcessorTest, AStoredReportThatDoesNotDecodeIsSetAsideAndNeverSent) {
    const fs::path good = storeReport();
    // A stored file that fails to parse is set aside while the good report is still sent.
    support::writeFile(crashesFolder() / "787000000", "rzcrash\x01garbage");
    logEverything();

    process(*processor);

    EXPECT_THAT(rows(), ElementsAre(Row{"Crashes", 2}));
    EXPECT_FALSE(fs::exists(good));
    EXPECT_FALSE(fs::exists(crashesFolder() / "787000000"));
    // The bad file goes aside under sequence 1 with its own name, and one parse line and one
    // not-sent line are logged.
    EXPECT_TRUE(fs::exists(crashesFolder() / "unreadable" / "1.787000000"));
    EXPECT_THAT(log.containing("Crash report found but couldn't parse it"), SizeIs(1));
    EXPECT_THAT(log.containing("will not be sent"), SizeIs(1));
    EXPECT_THAT(processor->crashFiles(), IsEmpty());
    EXPECT_THAT(processor->folder().persistedCrashReports(), IsEmpty());
}

TEST_F(ZEDECrashReportProcessorTest, AStoredReportLargerThanAnyReportIsSetAsideUnread) {
    const fs::path good = storeReport();
    const fs::path huge = crashesFolder() / "787000000";
    support::writeFile(huge, "");
    // The size is checked before any read; the unchanged size in the aside folder shows the file
    // was moved whole and not read.
    fs::resize_file(huge, 6ull << 30);
    logEverything();

    process(*processor);

    EXPECT_THAT(rows(), ElementsAre(Row{"Crashes", 2}));
    EXPECT_FALSE(fs::exists(good));
    EXPECT_FALSE(fs::exists(huge));
    EXPECT_EQ(fs::file_size(crashesFolder() / "unreadable" / "1.787000000"), 6ull << 30) << "moved, not read";
    EXPECT_THAT(log.containing("787000000"), SizeIs(1));
    EXPECT_THAT(processor->crashFiles(), IsEmpty());
}

// Each case answers 0, 1 or 2 as named in the table, or 7, an answer the processor refuses, and
// checks rows, file, remembered setting and log.
TEST_F(ZEDECrashReportProcessorTest, TheUsersAnswerDecidesWhatHappensToHeldReports) {
    struct Case {
        const char* name;
        unsigned answer;
        std::size_t rows;
        bool fileKept;
        bool alwaysSend;
        bool refused;
    };
    const Case cases[] = {
        {"don't send", 0, 0, false, false, false},
        {"send", 1, 1, false, false, false},
        {"always send", 2, 1, false, true, false},
        {"garbage", 7, 0, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Settings and store are renewed and the remembered always-send key cleared, so one case's
        // answer cannot leak into the next.
        zedetest::FreshSettings::relaunch();
        ZEDEZedEzedidUserDefaults::shared().removeObjectForKey(
            ZEDECrashReportProcessor::kUserConfirmationKey);
        relaunchWithEmptyStore();
        const auto held = std::make_shared<ZEDECrashReportProcessor>([] { return true; });
        attach(*held);
        std::atomic<int> asked{0};
        bool onMainThread = false;
        // A handler that returns true has taken on asking the user, so the reports are held; it
        // must run on the main thread and see the single report.
        held->setUserConfirmationHandler([&](const std::vector<std::shared_ptr<ZEDEErrorReport>>& reports) {
            asked += static_cast<int>(reports.size());
            onMainThread = platform::Dispatch::main().isCurrent();
            return true;
        });
        const fs::path file = [&] {
            leavePendingReport(liveReport());
            held->folder().takeOverPendingReport(reporter);
            now.advance(1);
            return held->folder().persistedCrashReports().back();
        }();
        logEverything();

        process(*held);
        EXPECT_EQ(asked, 1);
        EXPECT_TRUE(onMainThread);
        EXPECT_THAT(rows(), IsEmpty()) << "held until the user answers";
        ASSERT_TRUE(fs::exists(file));

        // The raw number is cast to the answer type, so the out-of-range 7 reaches the processor
        // as it is.
        held->notifyWithUserConfirmation(static_cast<ZEDEUserConfirmation>(c.answer));
        drain();

        EXPECT_EQ(rows().size(), c.rows);
        EXPECT_EQ(fs::exists(file), c.fileKept);
        EXPECT_EQ(alwaysSendStored(), c.alwaysSend);
        EXPECT_EQ(log.containing("Refused user confirmation answer").size(), c.refused ? 1u : 0u);
        // A refused answer leaves the report held and its file on disk.
        EXPECT_EQ(held->unprocessedLogs().size(), c.refused ? 1u : 0u) << "a refused answer changes nothing";
        // Empties the crashes folder before the next case.
        ZEDECrashReportFolder::deleteAll();
    }
}

TEST_F(ZEDECrashReportProcessorTest, AnAlwaysSendAnswerIsRememberedAndTheUserIsNotAskedAgain) {
    // With always-send already remembered, the handler is never called and the report goes
    // straight to the store.
    ZEDEZedEzedidUserDefaults::shared().setObject(true, ZEDECrashReportProcessor::kUserConfirmationKey);
    int asked = 0;
    processor->setUserConfirmationHandler([&](const auto&) {
        ++asked;
        return true;
    });
    storeReport();

    process(*processor);

    EXPECT_EQ(asked, 0);
    EXPECT_THAT(rows(), ElementsAre(Row{"Crashes", 2}));
}

TEST_F(ZEDECrashReportProcessorTest, AHandlerThatDeclinesToAskLetsTheReportsGo) {
    // A handler that returns false will not ask, so the reports are sent without waiting for an
    // answer.
    processor->setUserConfirmationHandler([](const auto&) { return false; });
    storeReport();

    process(*processor);

    EXPECT_THAT(rows(), ElementsAre(Row{"Crashes", 2}));
}

TEST_F(ZEDECrashReportProcessorTest, AnAnswerBeforeAnyPassWithoutAHandlerIsRefused) {
    storeReport();
    logEverything();

    // Without a handler nothing is held, so an answer is logged as misuse, is not remembered, and
    // sends nothing.
    processor->notifyWithUserConfirmation(ZEDEUserConfirmation::Always);
    drain();

    EXPECT_THAT(log.containing("Incorrect usage of notifyWithUserConfirmation"), SizeIs(1));
    EXPECT_FALSE(alwaysSendStored());
    EXPECT_THAT(rows(), IsEmpty());
}

TEST_F(ZEDECrashReportProcessorTest, AttachmentsUpToTheLimitGoWithTheIncidentIdentifier) {
    struct Case {
        const char* name;
        std::size_t size;
        const char* contentType;
        bool sent;
    };
    // Exactly kMaxAttachmentSize is sent; one byte over is dropped with a size line; an empty
    // content type or empty data fails the required-fields check, which accounts for the two such
    // lines.
    const Case cases[] = {
        {"at the limit", ZEDECrashReportProcessor::kMaxAttachmentSize, "application/octet-stream", true},
        {"one byte over", ZEDECrashReportProcessor::kMaxAttachmentSize + 1, "application/octet-stream",
         false},
        {"small text", 5, "text/plain", true},
        {"no content type", 5, "", false},
        {"no data", 0, "text/plain", false},
    };
    ZEDEErrorAttachments attachments;
    for (const Case& c : cases) {
        attachments.push_back(ZEDEErrorAttachmentLog::attachmentWithBinary(
            Data(c.size, 'a'), std::string(c.name), c.contentType));
    }
    logEverything();

    // Every attachment sent must carry this incident identifier as its error id.
    processor->sendErrorAttachments(attachments, "INCIDENT-1");
    drain();

    std::vector<std::string> sent;
    for (const auto& log : prepared->logs()) {
        const auto attachment = std::dynamic_pointer_cast<ZEDEErrorAttachmentLog>(log);
        ASSERT_NE(attachment, nullptr);
        EXPECT_EQ(attachment->errorId, "INCIDENT-1");
        sent.push_back(*attachment->filename);
    }
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        if (c.sent) {
            expected.push_back(c.name);
        }
    }
    // Sent names must follow case order, so the attachments are sent in the order given.
    EXPECT_EQ(sent, expected);
    EXPECT_THAT(
        log.containing("Discarding attachment with size above 7340032 bytes: size=7340033, fileName=one "
                       "byte over."),
        SizeIs(1));
    EXPECT_THAT(log.containing("Not all required fields are present in ZEDEErrorAttachmentLog."), SizeIs(2));
}

TEST_F(ZEDECrashReportProcessorTest, AWrapperPicksReportsWhenAutomaticProcessingIsOff) {
    // With automatic processing off, processing only collects reports; after signalFirstPassDone
    // both are listed unprocessed and no row is stored.
    processor->setAutomaticProcessingEnabled(false);
    const fs::path first = storeReport();
    const fs::path second = storeReport();

    process(*processor);
    processor->signalFirstPassDone();

    const auto reports = processor->unprocessedCrashReports();
    ASSERT_THAT(reports, SizeIs(2));
    EXPECT_THAT(rows(), IsEmpty());

    // Only the second report's id is passed: the first report's file is deleted, while the second
    // is held until the user answers.
    EXPECT_FALSE(processor->sendCrashReportsOrAwaitUserConfirmationForFilteredIds(
        {*reports[1]->incidentIdentifier()}));
    drain();
    EXPECT_FALSE(fs::exists(first)) << "a report left out is deleted";
    EXPECT_TRUE(fs::exists(second));
    EXPECT_THAT(rows(), IsEmpty()) << "still waiting for the user";

    processor->notifyWithUserConfirmation(ZEDEUserConfirmation::Send);
    drain();
    EXPECT_THAT(rows(), ElementsAre(Row{"Crashes", 2}));
    EXPECT_FALSE(fs::exists(second));
}

TEST_F(ZEDECrashReportProcessorTest, ADisabledServiceDeletesEveryStoredReport) {
    const fs::path file = storeReport();
    // When disabled, processing stores nothing and removes the whole crashes folder.
    enabled = false;

    process(*processor);

    EXPECT_THAT(rows(), IsEmpty());
    EXPECT_FALSE(fs::exists(crashesFolder()));
    EXPECT_THAT(processor->crashFiles(), IsEmpty());
}

}  // namespace
