/*
 * Tests the crash model types — stack frames, exceptions, threads, binaries, wrapper exceptions
 * and error reports — through their JSON dictionaries, validity checks, equality and keyed-archive
 * round trips. Golden JSON strings fix the key order and show that unset optional fields are left
 * out, while empty strings and zeros are kept. Each failed validity check must log exactly one
 * message, naming the first missing field in the model's check order; the logger fixture captures
 * these messages. roundTrip archives a model and unarchives it, so the copy can be compared with
 * isEqual.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ZedEzedid/Internals/Util/ZEDEUtility.h"
#include "ZedEzedidCrashes/Internals/Model/ZEDEBinary.h"
#include "ZedEzedidCrashes/Internals/Model/ZEDECrashesArchiveClasses.h"
#include "ZedEzedidCrashes/Internals/Model/ZEDEErrorReport.h"
#include "ZedEzedidCrashes/Internals/Model/ZEDEException.h"
#include "ZedEzedidCrashes/Internals/Model/ZEDEStackFrame.h"
#include "ZedEzedidCrashes/Internals/Model/ZEDEThread.h"
#include "ZedEzedidCrashes/Internals/Model/ZEDEWrapperException.h"
#include "tests/ZedEzedid/LoggerFixture.h"
#include "tests/ZedEzedidCrashes/CrashModelSamples.h"

namespace {

using namespace zedezedid;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using zedetest::frame;
using zedetest::roundTrip;

// Builds an exception with a type and frames only; tests set the other fields when they need them.
std::shared_ptr<ZEDEException> exception(const std::string& type,
                                         std::vector<std::shared_ptr<ZEDEStackFrame>> frames) {
    auto result = std::make_shared<ZEDEException>();
    result->type = type;
    result->frames = std::move(frames);
    return result;
}

// A binary with every field set; 0x01000007 appears as 16777223 in the JSON below.
std::shared_ptr<ZEDEBinary> fullBinary() {
    auto binary = std::make_shared<ZEDEBinary>();
    binary->binaryId = "a0a1a2a3a4a5a6a7a8a9aaabacadaeafb0b1b2b3";
    binary->startAddress = "0x0000000000400000";
    binary->endAddress = "0x0000000000401fff";
    binary->name = "scrivloom";
    binary->path = "/usr/bin/scrivloom";
    binary->architecture = "x86_64";
    binary->primaryArchitectureId = 0x01000007;
    binary->architectureVariantId = 3;
    return binary;
}

class ZEDECrashModels : public zedetest::LoggerFixture {
protected:
    // Logs every level, so that validity messages are captured whatever level they are written at.
    ZEDECrashModels() { logEverything(); }

    // The validity messages the models logged, in order.
    std::vector<std::string> invalidFields() const { return log.containing("is not valid."); }
};

TEST_F(ZEDECrashModels, GoldenJsonOfEveryNestedObject) {
    auto frameWithAll = frame("0x0000000000401234", "main + 52");
    frameWithAll->frameClassName = "Editor";
    frameWithAll->methodName = "save";
    frameWithAll->lineNumber = 42;
    frameWithAll->fileName = "Editor.cpp";
    EXPECT_EQ(
        frameWithAll->serializeToDictionary().dump(),
        R"({"address":"0x0000000000401234","code":"main + 52","className":"Editor","methodName":"save",)"
        R"("lineNumber":42,"fileName":"Editor.cpp"})");
    // A frame with only an address serializes to that single key; unset fields are left out.
    EXPECT_EQ(frame("0x1")->serializeToDictionary().dump(), R"({"address":"0x1"})");

    auto inner = exception("std::logic_error", {frame("0x2")});
    auto outer = exception("std::runtime_error", {frame("0x1")});
    outer->message = "disk full";
    outer->stackTrace = "at main";
    outer->wrapperSdkName = "zedezedid.linux";
    // Inner exceptions are written as a nested array, and each element is serialized the same way
    // as its parent.
    outer->innerExceptions = std::vector{inner};
    EXPECT_EQ(outer->serializeToDictionary().dump(),
              R"({"type":"std::runtime_error","message":"disk full","stackTrace":"at main",)"
              R"("wrapperSdkName":"zedezedid.linux","frames":[{"address":"0x1"}],)"
              R"("innerExceptions":[{"type":"std::logic_error","frames":[{"address":"0x2"}]}]})");

    ZEDEThread thread;
    // The thread id is written under the key "id", ahead of name, frames and exception.
    thread.threadId = 3;
    thread.name = "main";
    thread.frames->push_back(frame("0x1", "0x0 + 0"));
    thread.exception = inner;
    EXPECT_EQ(thread.serializeToDictionary().dump(),
              R"({"id":3,"name":"main","frames":[{"address":"0x1","code":"0x0 + 0"}],)"
              R"("exception":{"type":"std::logic_error","frames":[{"address":"0x2"}]}})");

    EXPECT_EQ(fullBinary()->serializeToDictionary().dump(),
              R"({"id":"a0a1a2a3a4a5a6a7a8a9aaabacadaeafb0b1b2b3","startAddress":"0x0000000000400000",)"
              R"("endAddress":"0x0000000000401fff","name":"scrivloom","path":"/usr/bin/scrivloom",)"
              R"("architecture":"x86_64","primaryArchitectureId":16777223,"architectureVariantId":3})");
}

TEST_F(ZEDECrashModels, FirstMissingFieldIsNamed) {
    struct Row {
        std::function<bool()> isValid;
        std::string message;  // empty: valid
    };
    auto threadWithId = [] {
        auto t = std::make_shared<ZEDEThread>();
        // An id of 0 counts as set; validity only checks that the field is present.
        t->threadId = 0;
        return t;
    };
    const std::vector<Row> rows = {
        {[] { return ZEDEThread().isValid(); }, "ZEDEThread: \"threadId\" is not valid."},
        {[&] { return threadWithId()->isValid(); }, "ZEDEThread: \"frames\" is not valid."},
        {[&] {
             auto t = threadWithId();
             t->frames->push_back(frame("0x1"));
             return t->isValid();
         },
         ""},
        {[] { return ZEDEException().isValid(); }, "ZEDEException: \"type\" is not valid."},
        {[] { return exception("t", {})->isValid(); }, "ZEDEException: \"frames\" is not valid."},
        {[] {
             auto e = exception("t", {});
             e->frames.reset();
             return e->isValid();
         },
         "ZEDEException: \"frames\" is not valid."},
        {[] { return exception("t", {frame("0x1")})->isValid(); }, ""},
        {[] { return ZEDEBinary().isValid(); }, "ZEDEBinary: \"binaryId\" is not valid."},
        {[] {
             // Both startAddress and path are missing, but only startAddress is named, because
             // checking stops at the first missing field.
             auto b = fullBinary();
             b->startAddress.reset();
             b->path.reset();
             return b->isValid();
         },
         "ZEDEBinary: \"startAddress\" is not valid."},
        {[] {
             auto b = fullBinary();
             b->endAddress.reset();
             return b->isValid();
         },
         "ZEDEBinary: \"endAddress\" is not valid."},
        {[] {
             auto b = fullBinary();
             b->name.reset();
             return b->isValid();
         },
         "ZEDEBinary: \"name\" is not valid."},
        {[] {
             auto b = fullBinary();
             b->path.reset();
             return b->isValid();
         },
         "ZEDEBinary: \"path\" is not valid."},
        {[] {
             // The architecture fields are optional, and an empty path still counts as present, so
             // this binary is valid.
             auto b = fullBinary();
             b->architecture.reset();
             b->primaryArchitectureId.reset();
             b->architectureVariantId.reset();
             b->path = "";
             return b->isValid();
         },
         ""},
    };
    for (const Row& row : rows) {
        // The log is cleared for each row, so only that row's messages are counted.
        log.clear();
        EXPECT_EQ(row.isValid(), row.message.empty()) << row.message;
        if (row.message.empty()) {
            EXPECT_TRUE(invalidFields().empty());
        } else {
            ASSERT_EQ(invalidFields().size(), 1u) << row.message;
            EXPECT_THAT(invalidFields()[0], HasSubstr(row.message));
        }
    }
    // A valid thread with no name and no frames writes its empty frames as [] and leaves the name
    // out.
    EXPECT_EQ(threadWithId()->serializeToDictionary().dump(), R"({"id":0,"frames":[]})");
}

TEST_F(ZEDECrashModels, EqualityReachesIntoInnerExceptions) {
    auto make = [](const std::string& innerAddress) {
        auto outer = exception("outer", {frame("0x1")});
        outer->innerExceptions = std::vector{exception("inner", {frame(innerAddress)})};
        return outer;
    };
    EXPECT_TRUE(make("0x2")->isEqual(*make("0x2")));
    EXPECT_FALSE(make("0x2")->isEqual(*make("0x3")));
    auto withoutInner = make("0x2");
    // An unset inner-exception list and an empty one are not equal, and neither equals a list with
    // one element.
    withoutInner->innerExceptions.reset();
    EXPECT_FALSE(make("0x2")->isEqual(*withoutInner));
    auto emptyInner = make("0x2");
    emptyInner->innerExceptions = std::vector<std::shared_ptr<ZEDEException>>{};
    EXPECT_FALSE(emptyInner->isEqual(*withoutInner));
    // Comparing objects of different model types gives false.
    EXPECT_FALSE(make("0x2")->isEqual(*frame("0x1")));
    EXPECT_FALSE(fullBinary()->isEqual(*make("0x2")));

    auto numbered = frame("0x1");
    // A line number of 0 is set, so it differs from a frame with no line number.
    numbered->lineNumber = 0;
    EXPECT_FALSE(numbered->isEqual(*frame("0x1")));
    EXPECT_TRUE(frame("0x1", "c")->isEqual(*frame("0x1", "c")));
}

TEST_F(ZEDECrashModels, ArchivesRestoreEqual) {
    auto outer = exception("outer", {frame("0x1", "main + 1")});
    // An empty message must come back from the archive as an empty string, not as unset.
    outer->message = "";
    outer->innerExceptions = std::vector{exception("inner", {frame("0x2")})};
    auto restoredException = roundTrip(outer);
    ASSERT_NE(restoredException, nullptr);
    EXPECT_TRUE(restoredException->isEqual(*outer));
    EXPECT_EQ(restoredException->message, "");
    EXPECT_EQ(restoredException->serializeToDictionary(), outer->serializeToDictionary());

    auto thread = std::make_shared<ZEDEThread>();
    thread->threadId = 7;
    thread->frames->push_back(frame("0x1"));
    thread->exception = outer;
    auto restoredThread = roundTrip(thread);
    ASSERT_NE(restoredThread, nullptr);
    EXPECT_TRUE(restoredThread->isEqual(*thread));

    auto restoredBinary = roundTrip(fullBinary());
    ASSERT_NE(restoredBinary, nullptr);
    EXPECT_TRUE(restoredBinary->isEqual(*fullBinary()));

    // A line number of 0 survives the round trip as 0 and is not dropped as unset.
    auto numbered = frame("0x1");
    numbered->lineNumber = 0;
    auto restoredFrame = roundTrip(numbered);
    ASSERT_NE(restoredFrame, nullptr);
    EXPECT_EQ(restoredFrame->lineNumber, 0);
}

TEST_F(ZEDECrashModels, ThreadArchivedWithoutFramesHasNone) {
    auto thread = std::make_shared<ZEDEThread>();
    thread->threadId = 1;
    // With frames unset, the restored thread keeps them unset, leaves them out of the JSON and
    // fails validity on frames.
    thread->frames.reset();
    auto restored = roundTrip(thread);
    ASSERT_NE(restored, nullptr);
    EXPECT_FALSE(restored->frames.has_value());
    EXPECT_EQ(restored->serializeToDictionary().dump(), R"({"id":1})");
    log.clear();
    EXPECT_FALSE(restored->isValid());
    EXPECT_THAT(invalidFields(), ElementsAre(HasSubstr("ZEDEThread: \"frames\" is not valid.")));
}

TEST_F(ZEDECrashModels, WrapperExceptionBytesRoundTripWhateverTheyHold) {
    auto wrapper = std::make_shared<ZEDEWrapperException>();
    wrapper->modelException = exception("System.IO.IOException", {frame("0x1")});
    Data bytes;
    // The bytes run from 255 down to 0, so every byte value is round-tripped.
    for (int i = 0; i < 256; ++i) {
        bytes.push_back(static_cast<uint8_t>(255 - i));
    }
    wrapper->exceptionData = bytes;
    wrapper->processId = 4242;
    EXPECT_EQ(wrapper->serializeToDictionary()["processId"], 4242);
    EXPECT_EQ(wrapper->serializeToDictionary()["modelException"]["type"], "System.IO.IOException");
    auto restored = roundTrip(wrapper);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->exceptionData, bytes);
    EXPECT_EQ(restored->processId, 4242);
    ASSERT_NE(restored->modelException, nullptr);
    EXPECT_TRUE(restored->modelException->isEqual(*wrapper->modelException));
    EXPECT_FALSE(restored->isEqual(*wrapper));

    // With nothing set, the dictionary is {} and the restored copy has no data and no process id.
    auto empty = std::make_shared<ZEDEWrapperException>();
    EXPECT_EQ(empty->serializeToDictionary().dump(), "{}");
    auto restoredEmpty = roundTrip(empty);
    ASSERT_NE(restoredEmpty, nullptr);
    EXPECT_FALSE(restoredEmpty->exceptionData.has_value());
    EXPECT_FALSE(restoredEmpty->processId.has_value());
}

TEST_F(ZEDECrashModels, ArchivedBytesThatAreNotBase64FailTheRead) {
    auto wrapper = std::make_shared<ZEDEWrapperException>();
    wrapper->exceptionData = Data{1, 2, 3};
    ZEDERegisterCrashesArchiveClasses();
    std::optional<Data> archive = ZEDEUtility::archiveKeyedData(wrapper);
    ASSERT_TRUE(archive.has_value());
    std::string text(archive->begin(), archive->end());
    // The Base64 form of the bytes 1, 2, 3, as they appear inside the archive text.
    std::string encoded = "AQID";
    size_t at = text.find(encoded);
    ASSERT_NE(at, std::string::npos) << text;
    // The "!" is not in the Base64 alphabet, so decoding the data fails.
    text.replace(at, encoded.size(), "A!ID");
    log.clear();
    // The failed read returns null and logs exactly one line.
    EXPECT_EQ(ZEDEUtility::unarchiveKeyedObject<ZEDEWrapperException>(Data(text.begin(), text.end())),
              nullptr);
    EXPECT_EQ(log.texts().size(), 1u) << testing::PrintToString(log.texts());
}

TEST(ZEDEErrorReport, AppKillIsSigkillInAnyCase) {
    struct Row {
        std::optional<std::string> signal;
        bool kill;
    };
    // The match is case-insensitive but exact: SIGKILLED and an unset signal are not app kills.
    const Row rows[] = {{"SIGKILL", true},  {"sigkill", true},    {"SigKill", true},
                        {"SIGABRT", false}, {"SIGKILLED", false}, {std::nullopt, false}};
    for (const Row& row : rows) {
        ZEDEErrorReport report("id", "key", row.signal, std::nullopt, std::nullopt, std::nullopt,
                               std::nullopt, nullptr, 12);
        EXPECT_EQ(report.isAppKill(), row.kill) << row.signal.value_or("(none)");
    }
    ZEDEErrorReport report("id", std::nullopt, std::nullopt, "n", "r", std::nullopt, std::nullopt, nullptr,
                           12);
    // Setting the signal after construction is enough to make the report an app kill.
    report.setSignal("SIGKILL");
    EXPECT_TRUE(report.isAppKill());
    EXPECT_EQ(report.incidentIdentifier(), "id");
    EXPECT_EQ(report.appProcessIdentifier(), 12u);
}

}  // namespace
