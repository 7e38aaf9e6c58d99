/*
 * Tests the error log types — crash logs, handled error logs and error attachments — through
 * golden JSON, compact text, validity messages, equality and archive round trips. fullAppleLog
 * sets every field and minimalAppleLog sets only the fields validity requires, so together they
 * cover the largest and smallest JSON a crash log writes. Each validity row pairs one change with
 * the single message expected. The messages are captured by the logger fixture, which logs every
 * level.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ZedEzedid/Internals/Util/ZEDEUtility.h"
#include "ZedEzedidCrashes/Internals/Model/ZEDEAppleErrorLog.h"
#include "ZedEzedidCrashes/Internals/Model/ZEDECrashesArchiveClasses.h"
#include "ZedEzedidCrashes/Internals/Model/ZEDEHandledErrorLog.h"
#include "ZedEzedidCrashes/Model/ZEDEErrorAttachmentLog.h"
#include "tests/ZedEzedid/Internals/Model/ModelSamples.h"
#include "tests/ZedEzedid/LoggerFixture.h"
#include "tests/ZedEzedid/ManualNow.h"
#include "tests/ZedEzedidCrashes/CrashModelSamples.h"

namespace {

using namespace zedezedid;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using zedetest::frame;
using zedetest::roundTrip;
using zedetest::stamped;

// An exception that is valid and has one frame, shared by the crash log, the handled log and the
// round-trip tests.
std::shared_ptr<ZEDEException> exception() {
    auto result = std::make_shared<ZEDEException>();
    result->type = "std::runtime_error";
    result->message = "disk full";
    result->frames = std::vector{frame("0x0000000000401000")};
    return result;
}

// A crash log with every field set; no device, so the JSON stays short.
std::shared_ptr<ZEDEAppleErrorLog> fullAppleLog() {
    auto log = std::make_shared<ZEDEAppleErrorLog>();
    // Milliseconds are kept, so this timestamp is written as 03:04:05.678Z.
    log->timestamp = zedetest::utc(2026, 1, 2, 3, 4, 5, 678);
    log->sid = "SESSION";
    log->userId = "alice";
    log->properties = ZEDEStringDictionary{{"build", "nightly"}};
    log->errorId = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
    log->processId = 4242;
    log->processName = "scrivloom";
    log->parentProcessId = 1;
    log->parentProcessName = "bash";
    log->errorThreadId = 0;
    log->errorThreadName = "main";
    log->fatal = true;
    log->appLaunchTimestamp = zedetest::utc(2026, 1, 2, 3);
    log->architecture = "x86_64";
    log->primaryArchitectureId = 0x01000007;
    log->architectureVariantId = 3;
    log->applicationPath = "/usr/bin/scrivloom";
    log->osExceptionType = "SIGSEGV";
    log->osExceptionCode = "SEGV_MAPERR";
    log->osExceptionAddress = "0x10";
    log->exceptionType = "std::runtime_error";
    log->exceptionReason = "disk full";
    log->selectorRegisterValue = "save";
    auto thread = std::make_shared<ZEDEThread>();
    thread->threadId = 0;
    thread->frames->push_back(frame("0x0000000000401234"));
    log->threads = std::vector{thread};
    auto binary = std::make_shared<ZEDEBinary>();
    binary->binaryId = "a0a1";
    binary->startAddress = "0x0000000000400000";
    binary->endAddress = "0x0000000000401fff";
    binary->name = "scrivloom";
    binary->path = "/usr/bin/scrivloom";
    log->binaries = std::vector{binary};
    log->registers = ZEDEStringDictionary{{"rip", "0x0000000000401234"}};
    log->exception = exception();
    return log;
}

// Only what validity requires, each empty or 0.
std::shared_ptr<ZEDEAppleErrorLog> minimalAppleLog() {
    auto log = std::make_shared<ZEDEAppleErrorLog>();
    // Empty strings and zeros count as present, so this log passes validity while every value is
    // empty.
    log->errorId = "";
    log->processId = 0;
    log->processName = "";
    log->primaryArchitectureId = 0;
    log->applicationPath = "";
    log->osExceptionType = "";
    log->osExceptionCode = "";
    log->osExceptionAddress = "";
    return log;
}

class ZEDEErrorLogs : public zedetest::LoggerFixture {
protected:
    ZEDEErrorLogs() { logEverything(); }

    std::vector<std::string> invalidFields() const { return log.containing("is not valid."); }
};

TEST_F(ZEDEErrorLogs, GoldenAppleErrorFullAndMinimal) {
    EXPECT_EQ(
        fullAppleLog()->serializeToDictionary().dump(),
        R"({"type":"appleError","timestamp":"2026-01-02T03:04:05.678Z","sid":"SESSION","userId":"alice",)"
        R"("properties":{"build":"nightly"},"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","processId":4242,)"
        R"("processName":"scrivloom","parentProcessId":1,"parentProcessName":"bash","errorThreadId":0,)"
        R"("errorThreadName":"main","fatal":true,"appLaunchTimestamp":"2026-01-02T03:00:00.000Z",)"
        R"("architecture":"x86_64","primaryArchitectureId":16777223,"architectureVariantId":3,)"
        R"("applicationPath":"/usr/bin/scrivloom","osExceptionType":"SIGSEGV","osExceptionCode":"SEGV_MAPERR",)"
        R"("osExceptionAddress":"0x10","exceptionType":"std::runtime_error","exceptionReason":"disk full",)"
        R"("selectorRegisterValue":"save","threads":[{"id":0,"frames":[{"address":"0x0000000000401234"}]}],)"
        R"("binaries":[{"id":"a0a1","startAddress":"0x0000000000400000","endAddress":"0x0000000000401fff",)"
        R"("name":"scrivloom","path":"/usr/bin/scrivloom"}],"registers":{"rip":"0x0000000000401234"},)"
        R"("exception":{"type":"std::runtime_error","message":"disk full",)"
        R"("frames":[{"address":"0x0000000000401000"}]}})");
    auto minimal = minimalAppleLog();
    // An empty thread list is written as [], while the unset fields are left out; fatal is written
    // as false even though it was never set.
    minimal->threads = std::vector<std::shared_ptr<ZEDEThread>>{};
    EXPECT_EQ(minimal->serializeToDictionary().dump(),
              R"({"type":"appleError","id":"","processId":0,"processName":"","fatal":false,)"
              R"("primaryArchitectureId":0,"applicationPath":"","osExceptionType":"","osExceptionCode":"",)"
              R"("osExceptionAddress":"","threads":[]})");
}

TEST_F(ZEDEErrorLogs, GoldenHandledErrorAndAttachment) {
    ZEDEHandledErrorLog handled;
    handled.timestamp = zedetest::utc(2026, 1, 2, 3, 4, 5);
    handled.errorId = "H1";
    handled.exception = exception();
    EXPECT_EQ(handled.serializeToDictionary().dump(),
              R"({"type":"handledError","timestamp":"2026-01-02T03:04:05.000Z","id":"H1",)"
              R"("exception":{"type":"std::runtime_error","message":"disk full",)"
              R"("frames":[{"address":"0x0000000000401000"}]}})");

    // Byte i is i*37 kept to 8 bits, for example i=7 gives 259, which wraps to 3.
    Data image(100);
    for (size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<uint8_t>(i * 37);
    }
    auto attachment = ZEDEErrorAttachmentLog::attachmentWithBinary(image, "shot.png", "image/png");
    attachment->attachmentId = "A1";
    attachment->errorId = "E1";
    attachment->timestamp = zedetest::utc(2026, 1, 2, 3, 4, 5);
    std::string json = attachment->serializeToDictionary().dump();
    EXPECT_THAT(json,
                HasSubstr(R"({"type":"errorAttachment","timestamp":"2026-01-02T03:04:05.000Z","id":"A1",)"
                          R"("errorId":"E1","contentType":"image/png","fileName":"shot.png","data":"ACVK)"));
    std::string data = attachment->serializeToDictionary()["data"];
    // 100 bytes encode to 4*ceil(100/3) = 136 Base64 characters, on a single line.
    EXPECT_EQ(data.size(), 136u);
    EXPECT_EQ(data.find('\n'), std::string::npos);
}

TEST_F(ZEDEErrorLogs, CompactTextIsTheTreesTextForEveryKind) {
    auto odd = fullAppleLog();
    odd->device = zedetest::sampleDevice();
    // Non-ASCII UTF-8, quotes, a control character and a lone 0xFF byte, which is not valid UTF-8,
    // all test escaping.
    odd->exceptionReason = "caf\xC3\xA9 \"not\" \x01 \xFF";
    // A null thread entry must serialize the same way in both outputs.
    odd->threads->push_back(nullptr);
    auto handled = stamped(std::make_shared<ZEDEHandledErrorLog>());
    handled->exception = exception();
    auto attachment = ZEDEErrorAttachmentLog::attachmentWithText("line\n\xE4\xB8\xAD", "note\t.txt");
    attachment->timestamp = zedetest::utc(2026, 1, 2);
    const std::vector<std::shared_ptr<ZEDEAbstractLog>> logs = {fullAppleLog(), minimalAppleLog(), odd,
                                                                handled, attachment};
    for (const auto& each : logs) {
        // The compact text must equal the JSON text of the dictionary for every kind of log,
        // including these unusual inputs.
        EXPECT_EQ(each->serializeLogWithPrettyPrinting(false), ZEDEJsonText(each->serializeToDictionary()))
            << each->className();
    }
}

TEST_F(ZEDEErrorLogs, FirstMissingFieldIsNamedOnce) {
    struct Row {
        std::function<bool()> isValid;
        std::string message;  // empty: valid
    };
    // Builds a row check that stamps a minimal crash log, applies one change and returns its
    // validity.
    auto apple = [](std::function<void(ZEDEAppleErrorLog&)> change) {
        return [change] {
            auto log = stamped(minimalAppleLog());
            change(*log);
            return log->isValid();
        };
    };
    const std::vector<Row> rows = {
        {apple([](ZEDEAppleErrorLog&) {}), ""},
        {apple([](ZEDEAppleErrorLog& l) { l.errorId.reset(); }),
         "ZEDEAppleErrorLog: \"errorId\" is not valid."},
        {apple([](ZEDEAppleErrorLog& l) {
             // Two fields are missing, but only processId is named, because it is checked before
             // applicationPath.
             l.processId.reset();
             l.applicationPath.reset();
         }),
         "ZEDEAppleErrorLog: \"processId\" is not valid."},
        {apple([](ZEDEAppleErrorLog& l) { l.processName.reset(); }),
         "ZEDEAppleErrorLog: \"processName\" is not valid."},
        {apple([](ZEDEAppleErrorLog& l) { l.primaryArchitectureId.reset(); }),
         "ZEDEAppleErrorLog: \"primaryArchitectureId\" is not valid."},
        {apple([](ZEDEAppleErrorLog& l) { l.applicationPath.reset(); }),
         "ZEDEAppleErrorLog: \"applicationPath\" is not valid."},
        {apple([](ZEDEAppleErrorLog& l) { l.osExceptionType.reset(); }),
         "ZEDEAppleErrorLog: \"osExceptionType\" is not valid."},
        {apple([](ZEDEAppleErrorLog& l) { l.osExceptionCode.reset(); }),
         "ZEDEAppleErrorLog: \"osExceptionCode\" is not valid."},
        {apple([](ZEDEAppleErrorLog& l) { l.osExceptionAddress.reset(); }),
         "ZEDEAppleErrorLog: \"osExceptionAddress\" is not valid."},
        {apple([](ZEDEAppleErrorLog& l) {
             // The missing timestamp is reported before errorId, and that message is matched
             // without a class-name prefix.
             l.timestamp.reset();
             l.errorId.reset();
         }),
         "\"timestamp\" is not valid."},
        {[] { return stamped(std::make_shared<ZEDEHandledErrorLog>())->isValid(); },
         "ZEDEHandledErrorLog: \"errorId\" is not valid."},
        {[] {
             auto log = stamped(std::make_shared<ZEDEHandledErrorLog>());
             log->errorId = "H";
             return log->isValid();
         },
         "ZEDEHandledErrorLog: \"exception\" is not valid."},
        {[] {
             auto log = stamped(std::make_shared<ZEDEHandledErrorLog>());
             log->errorId = "H";
             // An exception with no fields still passes, because the handled log checks only that
             // an exception is set.
             log->exception = std::make_shared<ZEDEException>();
             return log->isValid();
         },
         ""},
        {[] { return stamped(ZEDEErrorAttachmentLog::attachmentWithText("", "a.txt"))->isValid(); },
         "ZEDEErrorAttachmentLog: \"errorId\" is not valid."},
        {[] {
             auto log = stamped(ZEDEErrorAttachmentLog::attachmentWithText("", "a.txt"));
             log->errorId = "E";
             log->attachmentId.reset();
             return log->isValid();
         },
         "ZEDEErrorAttachmentLog: \"attachmentId\" is not valid."},
        {[] {
             // An unset text gives no data, which fails on data.
             auto log = stamped(ZEDEErrorAttachmentLog::attachmentWithText(std::nullopt, "a.txt"));
             log->errorId = "E";
             return log->isValid();
         },
         "ZEDEErrorAttachmentLog: \"data\" is not valid."},
        {[] {
             auto log =
                 stamped(ZEDEErrorAttachmentLog::attachmentWithBinary(Data{1}, std::nullopt, std::nullopt));
             log->errorId = "E";
             return log->isValid();
         },
         "ZEDEErrorAttachmentLog: \"contentType\" is not valid."},
        {[] {
             // Empty text, no file name and an empty errorId still pass, because these fields only
             // need to be present.
             auto log = stamped(ZEDEErrorAttachmentLog::attachmentWithText("", std::nullopt));
             log->errorId = "";
             return log->isValid();
         },
         ""},
    };
    for (const Row& row : rows) {
        log.clear();
        EXPECT_EQ(row.isValid(), row.message.empty()) << row.message;
        if (row.message.empty()) {
            EXPECT_TRUE(invalidFields().empty()) << testing::PrintToString(invalidFields());
        } else {
            ASSERT_EQ(invalidFields().size(), 1u) << row.message << testing::PrintToString(invalidFields());
            EXPECT_THAT(invalidFields()[0], HasSubstr(row.message));
        }
    }
}

TEST_F(ZEDEErrorLogs, FatalIsAlwaysWrittenByCrashLogsOnly) {
    auto log = minimalAppleLog();
    EXPECT_FALSE(log->isFatal());
    // A crash log always writes fatal, even when false, while a handled log never writes it.
    EXPECT_EQ(log->serializeToDictionary()["fatal"], false);
    ZEDEHandledErrorLog handled;
    EXPECT_FALSE(handled.serializeToDictionary().contains("fatal"));
}

TEST_F(ZEDEErrorLogs, ArchivesRestoreEqualAndSerializeTheSame) {
    auto apple = fullAppleLog();
    apple->device = zedetest::sampleDevice();
    auto restoredApple = roundTrip(apple);
    ASSERT_NE(restoredApple, nullptr);
    EXPECT_TRUE(restoredApple->isEqual(*apple));
    EXPECT_EQ(restoredApple->serializeToDictionary(), apple->serializeToDictionary());

    auto minimal = minimalAppleLog();
    auto restoredMinimal = roundTrip(minimal);
    ASSERT_NE(restoredMinimal, nullptr);
    EXPECT_TRUE(restoredMinimal->isEqual(*minimal));
    EXPECT_EQ(restoredMinimal->processId, 0);
    // Threads that were never set stay unset after the round trip.
    EXPECT_FALSE(restoredMinimal->threads.has_value());

    auto handled = std::make_shared<ZEDEHandledErrorLog>();
    handled->errorId = "H";
    handled->exception = exception();
    auto restoredHandled = roundTrip(handled);
    ASSERT_NE(restoredHandled, nullptr);
    EXPECT_TRUE(restoredHandled->isEqual(*handled));

    auto attachment =
        ZEDEErrorAttachmentLog::attachmentWithBinary(Data{0, 255, 10}, "f.bin", "application/octet");
    attachment->errorId = "E";
    auto restoredAttachment = roundTrip(attachment);
    ASSERT_NE(restoredAttachment, nullptr);
    EXPECT_TRUE(restoredAttachment->isEqual(*attachment));
    // The bytes 0, 255 and 10 come back as they were.
    EXPECT_EQ(restoredAttachment->data, (Data{0, 255, 10}));
    EXPECT_EQ(restoredAttachment->filename, "f.bin");

    // A field that differs breaks equality, and a crash log is no handled one.
    auto changed = fullAppleLog();
    // Changing one register value is enough to break equality.
    changed->registers->at("rip") = "0x0";
    EXPECT_FALSE(changed->isEqual(*fullAppleLog()));
    EXPECT_FALSE(handled->isEqual(*fullAppleLog()));
    auto unfatal = fullAppleLog();
    unfatal->fatal = false;
    EXPECT_FALSE(unfatal->isEqual(*fullAppleLog()));
}

TEST_F(ZEDEErrorLogs, AttachmentsFromTextAndTheirIdentity) {
    auto empty = ZEDEErrorAttachmentLog::attachmentWithText("", "notes.txt");
    EXPECT_EQ(empty->type, "errorAttachment");
    EXPECT_EQ(empty->contentType, "text/plain");
    // Empty text gives empty data, while unset text leaves the data key out.
    EXPECT_EQ(empty->serializeToDictionary()["data"], "");
    auto none = ZEDEErrorAttachmentLog::attachmentWithText(std::nullopt, "notes.txt");
    EXPECT_FALSE(none->serializeToDictionary().contains("data"));
    auto a = ZEDEErrorAttachmentLog::attachmentWithText("same", "notes.txt");
    auto b = ZEDEErrorAttachmentLog::attachmentWithText("same", "notes.txt");
    ASSERT_TRUE(a->attachmentId && b->attachmentId);
    // Each attachment gets a fresh 36-character id, so two attachments with the same content are
    // not equal.
    EXPECT_EQ(a->attachmentId->size(), 36u);
    EXPECT_NE(*a->attachmentId, *b->attachmentId);
    EXPECT_FALSE(a->isEqual(*b));
    EXPECT_EQ(a->data, (Data{'s', 'a', 'm', 'e'}));
}

}  // namespace
