/*
 * Tests the crash buffer recorder, which is added to the channel group as a delegate. When a log
 * is enqueued, the recorder copies it into a slot of a CrashTimeLogBuffer. The slot is freed once
 * the log queue stores that log. QueueGate blocks the group's log dispatch queue, so logs stay in
 * their slots while a test looks at them; drain then lets the queue run. Other tests write the
 * buffer at crash time to files under the crasheslogbuffer directory. They check that a later
 * launch replays each file once, empties a file that does not decode, and removes the file of a
 * log stored after the write.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>
#include <set>
#include <thread>

#include "RUDERizorReporter/RUDERizorReport.h"
#include "ZedEzedid/Internals/Model/CommonSchema/ZEDECommonSchemaLog.h"
#include "ZedEzedidCrashes/Internals/Buffer/ZEDECrashBufferRecorder.h"
#include "ZedEzedidCrashes/Internals/Util/ZEDEErrorLogFormatter.h"
#include "ZedEzedidCrashes/Model/ZEDEErrorAttachmentLog.h"
#include "tests/ZedEzedidCrashes/CrashesFixture.h"

namespace {

using namespace zedezedid;
namespace fs = std::filesystem;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;

using Row = zedetest::StoredRow;

// Holds the log queue, so logs stay prepared but not stored, until opened.
class QueueGate {
public:
    // Queues a task that waits on the shared future, so every task queued after it also waits
    // until open is called.
    explicit QueueGate(platform::Queue& queue) {
        // The lambda holds its own copy of the shared future, not this, so the waiting task keeps
        // the shared state alive after the gate is destroyed.
        queue.async([opened = opened_] { opened.wait(); });
    }
    // Opening on destruction stops a failed ASSERT, which returns early from the test, from
    // leaving the queue blocked for the tests that follow.
    ~QueueGate() { open(); }
    void open() {
        // A promise's value may be set only once, so this flag makes a second call, such as the
        // destructor's after an explicit open, do nothing.
        if (!isOpen_) {
            isOpen_ = true;
            gate_.set_value();
        }
    }

private:
    std::promise<void> gate_;
    // Declared after gate_, so the promise exists before its future is taken and shared.
    std::shared_future<void> opened_ = gate_.get_future().share();
    bool isOpen_ = false;
};

class ZEDECrashBufferRecorderTest : public zedetest::CrashesFixture {
protected:
    // The recorder is set up and added as a group delegate before the unit is added, so every
    // enqueue on the unit in these tests reaches it.
    ZEDECrashBufferRecorderTest() {
        recorder->setupLogBuffer();
        group->addDelegate(recorder);
        unit = addUnit(ZEDEChannelUnitConfiguration("Analytics"));
    }

    // Path of one slot's file, for example bufferFile(1, "targettoken") gives
    // crasheslogbuffer/1.targettoken; the default extension names the file of the archived log.
    static fs::path bufferFile(int index, const char* extension = "zscrasheslogbuffer") {
        return ZEDEUtility::zedEzedidDirectoryURL() / "crasheslogbuffer" /
               (std::to_string(index) + "." + extension);
    }

    // Lists each slot's internalId in index order; an empty string marks a free slot, which the
    // tests check with Each(std::string()).
    std::vector<std::string> heldIds() const {
        std::vector<std::string> ids;
        for (int index = 0; index < CrashTimeLogBuffer::kSlotCount; ++index) {
            ids.push_back(buffer.slot(index).internalId);
        }
        return ids;
    }

    // A start-service log naming one service; with a token it becomes the not-yet-Common-Schema
    // target log, which the copy cases show is never buffered.
    std::shared_ptr<ZEDEStartServiceLog> serviceLog(const std::string& name,
                                                    const std::optional<std::string>& token = std::nullopt) {
        auto log = sampleLog();
        log->services = std::vector<std::string>{name};
        if (token) {
            log->addTransmissionTargetToken(*token);
        }
        return log;
    }

    // A target's event in the Common Schema form it is stored and sent in.
    static std::shared_ptr<ZEDECommonSchemaLog> targetLog(const std::string& name, const std::string& token) {
        auto log = zedetest::stamped(std::make_shared<ZEDECommonSchemaLog>());
        log->ver = "3.0";
        log->name = name;
        log->addTransmissionTargetToken(token);
        return log;
    }

    // A slot's raw bytes as text, compared with archived(), which yields the keyed-archive bytes
    // expected in the slot for a given log.
    std::string slotText(int index) const {
        const auto& data = buffer.slot(index).logData;
        return std::string(data.begin(), data.end());
    }

    std::string archived(const std::shared_ptr<ZEDEAbstractLog>& log) {
        const auto data = ZEDEUtility::archiveKeyedData(log);
        return std::string(data->begin(), data->end());
    }

    // Read through the recorder's callback, so a test sets it to false to stand for a disabled
    // service.
    bool enabled = true;
    CrashTimeLogBuffer buffer;
    // Declared after buffer, so the buffer already exists when the recorder is built around a
    // reference to it.
    std::shared_ptr<ZEDECrashBufferRecorder> recorder =
        std::make_shared<ZEDECrashBufferRecorder>(buffer, [this] { return enabled; });
    std::shared_ptr<ZEDEChannelUnitDefault> unit;
    ZEDEEncrypter encrypter;
};

// The logs are enqueued behind a closed gate, so all kSlotCount slots fill with the same time;
// advancing the clock gives the extra log a later time, so it evicts the lowest index, slot 0.
TEST_F(ZEDECrashBufferRecorderTest, The61stPendingLogTakesTheEarliestSlotLowestIndexOnATie) {
    QueueGate gate(*group->logsDispatchQueue());
    std::vector<std::shared_ptr<ZEDEStartServiceLog>> held;
    for (int index = 0; index < CrashTimeLogBuffer::kSlotCount; ++index) {
        held.push_back(serviceLog("log" + std::to_string(index)));
        unit->enqueueItem(held.back(), 1);
    }
    // After this tick, slot 0's new log is newer than every held log, which takes it out of the
    // next tie.
    now.advance(1);
    const auto sixtyFirst = targetLog("sixty-first", "token-61");
    unit->enqueueItem(sixtyFirst, 1);
    EXPECT_EQ(slotText(0), archived(sixtyFirst)) << "all sixty stored at once: the lowest index goes";
    // The token is kept encrypted in the slot, so it is decrypted before it is compared.
    EXPECT_EQ(encrypter.decryptString(
                  std::string(buffer.slot(0).encryptedToken.begin(), buffer.slot(0).encryptedToken.end())),
              "token-61");

    const auto sixtySecond = serviceLog("sixty-second");
    // Slot 0 is now the newest, so among the equal-aged slots 1 and up the lowest index, slot 1,
    // is replaced.
    unit->enqueueItem(sixtySecond, 1);
    EXPECT_EQ(slotText(1), archived(sixtySecond)) << "slot 0 is now the newest";
    for (int index = 2; index < CrashTimeLogBuffer::kSlotCount; ++index) {
        EXPECT_EQ(slotText(index), archived(held[static_cast<std::size_t>(index)])) << index;
    }
    EXPECT_EQ(slotText(0), archived(sixtyFirst));
    EXPECT_THAT(buffer.slot(1).encryptedToken, IsEmpty()) << "the replaced log's token goes with it";

    // Opening lets the queue store every enqueued log, and each log that still holds a slot frees
    // it.
    gate.open();
    drain();
    EXPECT_THAT(heldIds(), Each(std::string())) << "every slot is freed once its log is stored";
}

// Logs are copied on the threads that enqueue them and freed on the log
// queue: from several threads at once, each takes a slot of its own and
// every slot is freed once its log is stored.
TEST_F(ZEDECrashBufferRecorderTest, LogsEnqueuedFromSeveralThreadsAtOnceEachHoldASlotUntilStored) {
    // Four threads enqueue at once; the first phase checks that slots are taken without
    // collisions, and the second that taking and freeing can overlap.
    constexpr int kThreads = 4;
    const auto enqueueFromThreads = [this](const std::vector<std::shared_ptr<ZEDEAbstractLog>>& logs) {
        std::vector<std::thread> threads;
        for (int thread = 0; thread < kThreads; ++thread) {
            threads.emplace_back([this, &logs, thread] {
                // Thread t enqueues indices t, t+4, t+8 and so on; with 60 logs, thread 1 takes 1,
                // 5, ..., 57, so the four threads cover each index exactly once.
                for (std::size_t index = static_cast<std::size_t>(thread); index < logs.size();
                     index += kThreads) {
                    unit->enqueueItem(logs[index], 1);
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
    };
    const auto logsNamed = [this](const std::string& prefix, int count) {
        std::vector<std::shared_ptr<ZEDEAbstractLog>> logs;
        for (int index = 0; index < count; ++index) {
            const std::string name = prefix + std::to_string(index);
            // Every third log, indices 0, 3, 6 and so on, is a target's Common Schema log carrying
            // a token; the rest are service logs.
            if (index % 3 == 0) {
                logs.push_back(targetLog(name, "token"));
            } else {
                logs.push_back(serviceLog(name));
            }
        }
        return logs;
    };

    const auto held = logsNamed("held", CrashTimeLogBuffer::kSlotCount);
    {
        QueueGate gate(*group->logsDispatchQueue());
        enqueueFromThreads(held);
        // Multisets, because which slot a log lands in depends on thread timing; only the set of
        // contents is fixed.
        std::multiset<std::string> expected;
        std::multiset<std::string> buffered;
        for (int index = 0; index < CrashTimeLogBuffer::kSlotCount; ++index) {
            expected.insert(archived(held[static_cast<std::size_t>(index)]));
            buffered.insert(slotText(index));
        }
        EXPECT_EQ(buffered, expected) << "no log lost its slot to another";
    }
    drain();
    EXPECT_THAT(heldIds(), Each(std::string()));

    // The queue stores and frees while the threads copy.
    enqueueFromThreads(logsNamed("flowing", 400));
    drain();
    EXPECT_THAT(heldIds(), Each(std::string()));
    // 60 held logs plus 400 flowing logs: every enqueued log was stored and none was lost.
    EXPECT_EQ(storedRows(), 460u);
}

TEST_F(ZEDECrashBufferRecorderTest, OnlyLogsOfAnEnabledServiceThatAreNotCrashDataAreCopied) {
    // A pending crash report supplies the real crash log used in one of the cases.
    leavePendingReport(liveReport());
    const auto report =
        ruderizor::RUDERizorReport::initWithData(*reporter.loadPendingCrashReportData(nullptr), nullptr);
    ASSERT_NE(report, nullptr);
    auto attachment = ZEDEErrorAttachmentLog::attachmentWithText("note", "note.txt");
    attachment->errorId = "INCIDENT";
    struct Case {
        const char* name;
        std::shared_ptr<ZEDEAbstractLog> log;
        bool enabled;
        bool copied;
    };
    const Case cases[] = {
        {"an event of an enabled service", serviceLog("a"), true, true},
        {"an event of a disabled service", serviceLog("b"), false, false},
        {"a target's Common Schema log", targetLog("targeted", "token"), true, true},
        // Its unit drops it; the Common Schema copy above is what is stored.
        {"a log for a target, not yet in Common Schema form", serviceLog("c", "token"), true, false},
        {"a crash log", ZEDEErrorLogFormatter::errorLogFromCrashReport(*report), true, false},
        {"an attachment", attachment, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        enabled = c.enabled;
        // A fresh gate for each case keeps the log in slot 0 until the check; the drain from the
        // previous case leaves every slot free, so slot 0 is the one taken.
        QueueGate gate(*group->logsDispatchQueue());
        unit->enqueueItem(c.log, 1);
        EXPECT_EQ(!buffer.slot(0).internalId.empty(), c.copied);
        gate.open();
        drain();
    }
}

TEST_F(ZEDECrashBufferRecorderTest, ACrashWritesThePendingLogsAndTheNextLaunchReplaysThemOnce) {
    {
        QueueGate gate(*group->logsDispatchQueue());
        unit->enqueueItem(serviceLog("first"), 1);
        unit->enqueueItem(targetLog("second", "token-2"), 1);
        // Written while the gate is closed, so both logs are still in slots 0 and 1 when their
        // files are written.
        buffer.writeAtCrash();
        // The process dies here: nothing after the crash reaches the buffer.
        group->removeDelegate(recorder);
    }
    drain();
    EXPECT_FALSE(support::readFile(bufferFile(0)).empty());
    // The target log's token is written to a separate file with the same slot index as its log.
    EXPECT_TRUE(fs::exists(bufferFile(1, "targettoken")));

    relaunchWithEmptyStore();
    // The prepared delegate records each log the group prepares, so the replayed logs can be read
    // back below.
    group->addDelegate(prepared);
    CrashTimeLogBuffer nextBuffer;
    const auto nextRecorder = std::make_shared<ZEDECrashBufferRecorder>(nextBuffer, [] { return true; });
    nextRecorder->setupLogBuffer();
    nextRecorder->processLogBufferAfterCrash(*group);
    drain();

    // Both buffered logs were stored again, each as its own row.
    EXPECT_THAT(rows(), ElementsAre(Row{"CrashesBuffer", 1}, Row{"CrashesBuffer", 1}));
    std::map<std::string, std::optional<std::set<std::string>>> tokens;
    for (const auto& log : prepared->logs()) {
        const auto service = std::dynamic_pointer_cast<ZEDEStartServiceLog>(log);
        const auto targeted = std::dynamic_pointer_cast<ZEDECommonSchemaLog>(log);
        ASSERT_TRUE(service || targeted);
        // Each log is keyed by its service name or its Common Schema name, so its tokens can be
        // checked per log; the service log must come back with no tokens.
        tokens[service ? service->services->front() : *targeted->name] = log->transmissionTargetTokens();
    }
    EXPECT_EQ(tokens["first"], std::nullopt);
    EXPECT_EQ(tokens["second"], (std::set<std::string>{"token-2"}));
    // After replay, each log file is left empty and each token file is removed.
    for (int index = 0; index < CrashTimeLogBuffer::kSlotCount; ++index) {
        EXPECT_TRUE(support::readFile(bufferFile(index)).empty()) << index;
        EXPECT_FALSE(fs::exists(bufferFile(index, "targettoken"))) << index;
    }

    // A second replay finds only empty files, so it adds no rows.
    nextRecorder->processLogBufferAfterCrash(*group);
    drain();
    EXPECT_THAT(rows(), SizeIs(2)) << "replayed once only";
}

TEST_F(ZEDECrashBufferRecorderTest, AFileThatDoesNotDecodeIsEmptiedWithOneErrorLine) {
    // Text that is not a keyed archive, placed in slot 5's file.
    support::writeFile(bufferFile(5), "not an archive");
    logEverything();

    recorder->processLogBufferAfterCrash(*group);
    drain();

    EXPECT_THAT(rows(), IsEmpty());
    EXPECT_TRUE(support::readFile(bufferFile(5)).empty());
    // Exactly one error line is logged for the bad file, not one line per attempt.
    EXPECT_THAT(log.containing("Deserialization failed for log: The log deserialized to NULL."), SizeIs(1));
}

TEST_F(ZEDECrashBufferRecorderTest, ALogStoredAfterTheCrashWasWrittenDeletesItsOwnFile) {
    {
        QueueGate gate(*group->logsDispatchQueue());
        unit->enqueueItem(serviceLog("late"), 1);
        buffer.writeAtCrash();
        // The write happens while the gate is closed, so the log is still in slot 0 and its file
        // holds data.
        EXPECT_FALSE(support::readFile(bufferFile(0)).empty());
    }
    drain();

    // Once the log is stored after the write, its own file is deleted, not just emptied.
    EXPECT_FALSE(fs::exists(bufferFile(0)));
    EXPECT_TRUE(fs::exists(bufferFile(1))) << "free slots keep their empty files";
}

TEST_F(ZEDECrashBufferRecorderTest, TheCrashCallbackWritesTheProcessBuffer) {
    // The callbacks struct has version 0, and its context points at the process-wide buffer that
    // the signal handler writes.
    const auto* callbacks = ZEDECrashBufferRecorder::crashCallbacks();
    EXPECT_EQ(callbacks->version, 0);
    EXPECT_EQ(callbacks->context, &ZEDECrashBufferRecorder::processBuffer());
    EXPECT_NE(callbacks->handleSignal, nullptr);
}

}  // namespace
