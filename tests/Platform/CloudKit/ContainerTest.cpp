/*
 * Checks the container's account status, its database save, fetch and modify operations, and its
 * watching of record files in a sync folder on disk. Each request is answered through a completion
 * that must run exactly once on the store's service queue. Tests spin the main loop with runUntil
 * until a flag is set, then drain the queue so that any second call would have landed before
 * counting. Outcome carries results between threads. The fixture gives each test fresh temporary
 * sync and scratch folders and builds a new Container on every call.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "Platform/CloudKit/Container.h"
#include "Platform/CloudKit/FolderRecordStore.h"
#include "Platform/CloudKit/ServiceQueue.h"
#include "Platform/Foundation/Dispatch.h"
#include "tests/Platform/CloudKit/NoteRecords.h"
#include "tests/support/TempDir.h"

namespace {

using namespace platform::cloudkit;
using platform::MainLoop::runUntil;
namespace fs = std::filesystem;

using cloudkit_test::kNote;

// What one completion reported, written on the store's queue and read on the
// main thread once `done` is set.
struct Outcome {
    // Incremented last in the completion, so a nonzero count means the fields below are already
    // written.
    std::atomic<int> calls{0};
    std::atomic<bool> onServiceQueue{false};
    std::atomic<bool> onCallerThread{false};
    // Guards record and error, which the queue thread writes and the main thread reads.
    std::mutex mutex;
    std::optional<Record> record;
    std::optional<Error> error;

    // The caller's thread id is taken when the completion is made, on the test's thread, so the
    // completion can tell whether it ran there.
    Database::RecordCompletion completion() {
        const auto caller = std::this_thread::get_id();
        return [this, caller](std::optional<Record> r, std::optional<Error> e) {
            {
                std::lock_guard lock(mutex);
                record = std::move(r);
                error = std::move(e);
            }
            onServiceQueue = serviceQueue().isCurrent();
            onCallerThread = std::this_thread::get_id() == caller;
            ++calls;
        };
    }
    bool done() const { return calls.load() > 0; }
};

// Waits until everything posted to the store's queue so far has run.
void drainServiceQueue() {
    std::atomic<bool> reached{false};
    // The marker is posted after everything queued earlier, so seeing it set means those tasks
    // have finished.
    serviceQueue().async([&] { reached = true; });
    ASSERT_TRUE(runUntil([&] { return reached.load(); }));
}

class ContainerTest : public ::testing::Test {
protected:
    // A new Container each call over the same folders, so state seen across calls lives in the
    // files, not in the object.
    Container container() const { return Container(sync_.path(), scratch_ / "assets"); }

    Record noteRecord(const std::string& text) { return records_.make(text); }

    support::TempDir sync_;
    support::TempDir scratch_;
    cloudkit_test::NoteRecords records_;
};

TEST_F(ContainerTest, AccountStatusIsAnsweredOnTheStoresQueue) {
    struct Case {
        fs::path folder;
        AccountStatus status;
    };
    // An existing folder is available, an empty path means no account, and a folder that does not
    // exist is only temporarily unavailable.
    const Case cases[] = {{sync_.path(), AccountStatus::Available},
                          {"", AccountStatus::NoAccount},
                          {sync_ / "missing", AccountStatus::TemporarilyUnavailable}};
    for (const Case& c : cases) {
        std::atomic<int> calls{0};
        std::atomic<bool> onQueue{false};
        std::optional<AccountStatus> status;
        Container(c.folder, scratch_ / "assets").accountStatus([&](AccountStatus s, std::optional<Error> e) {
            status = s;
            // True only when run on the queue and with no error, so one flag checks both.
            onQueue = serviceQueue().isCurrent() && !e.has_value();
            ++calls;
        });
        ASSERT_TRUE(runUntil([&] { return calls.load() > 0; }));
        // Lets a wrongly repeated completion run before the count is checked.
        drainServiceQueue();
        EXPECT_EQ(calls.load(), 1);
        EXPECT_TRUE(onQueue.load());
        EXPECT_EQ(status, c.status) << c.folder;
    }
}

TEST_F(ContainerTest, SaveThenFetchCompleteOnceEachOnTheStoresQueue) {
    Outcome saved;
    // Saved first and waited for, so the fetch below finds the record.
    container().privateCloudDatabase().saveRecord(noteRecord("hello"), saved.completion());
    ASSERT_TRUE(runUntil([&] { return saved.done(); }));
    Outcome fetched;
    container().privateCloudDatabase().fetchRecord(kNote, fetched.completion());
    ASSERT_TRUE(runUntil([&] { return fetched.done(); }));
    drainServiceQueue();

    for (Outcome* outcome : {&saved, &fetched}) {
        EXPECT_EQ(outcome->calls.load(), 1);
        EXPECT_TRUE(outcome->onServiceQueue.load());
        // The caller is the test's main thread; the answer must come from the queue instead.
        EXPECT_FALSE(outcome->onCallerThread.load());
        std::lock_guard lock(outcome->mutex);
        ASSERT_TRUE(outcome->record.has_value());
        EXPECT_FALSE(outcome->error.has_value());
    }
    std::lock_guard lock(fetched.mutex);
    // A fetch returns the dates the save assigned, along with the saved text.
    EXPECT_EQ(fetched.record->modificationDate(), saved.record->modificationDate());
    EXPECT_EQ(cloudkit_test::NoteRecords::textOf(*fetched.record), "hello");
}

TEST_F(ContainerTest, SavingANewRecordOverAnExistingOneFails) {
    Outcome first;
    container().privateCloudDatabase().saveRecord(noteRecord("one"), first.completion());
    Outcome second;
    // Both requests are posted before waiting. The second is a new record for the same name, and
    // the queue runs the first save before it, so it is refused rather than replacing the first.
    container().privateCloudDatabase().saveRecord(noteRecord("two"), second.completion());
    ASSERT_TRUE(runUntil([&] { return first.done() && second.done(); }));
    std::lock_guard lock(second.mutex);
    EXPECT_FALSE(second.record.has_value());
    ASSERT_TRUE(second.error.has_value());
    EXPECT_EQ(second.error->code, ErrorCode::ServerRecordChanged);
    EXPECT_FALSE(second.error->localizedDescription.empty());
}

TEST_F(ContainerTest, FetchingWithoutAnAccountOrRecordReportsWhy) {
    Outcome noAccount;
    // An empty folder path means no account, so that fetch is refused outright; the fixture's
    // folder exists but holds no record, so the second fetch finds nothing.
    Container("", scratch_ / "assets").privateCloudDatabase().fetchRecord(kNote, noAccount.completion());
    Outcome unknown;
    container().privateCloudDatabase().fetchRecord(kNote, unknown.completion());
    ASSERT_TRUE(runUntil([&] { return noAccount.done() && unknown.done(); }));
    EXPECT_EQ(noAccount.error->code, ErrorCode::NotAuthenticated);
    EXPECT_EQ(unknown.error->code, ErrorCode::UnknownItem);
}

TEST_F(ContainerTest, AModifyOperationSavesAllKeysDeletesAndReportsTheFirstFailure) {
    // Stores the note and a record "other" directly through the store, so the operation finds
    // both.
    ASSERT_FALSE(FolderRecordStore(sync_.path(), scratch_ / "assets")
                     .save(noteRecord("old"), SavePolicy::AllKeys)
                     .error);
    Record other("T", RecordID{"other"});
    other.setObject("v", std::int64_t{1});
    ASSERT_FALSE(FolderRecordStore(sync_.path(), scratch_ / "assets").save(other, SavePolicy::AllKeys).error);

    // A name with a space is refused with InvalidArguments, as the assertions below show.
    Record bad("T", RecordID{"bad name"});
    // Saves the new note and the bad record, and deletes "other", in one operation.
    auto operation = std::make_shared<ModifyRecordsOperation>(std::vector<Record>{noteRecord("new"), bad},
                                                              std::vector<RecordID>{RecordID{"other"}});
    operation->savePolicy = SavePolicy::AllKeys;
    std::atomic<int> calls{0};
    std::atomic<bool> onQueue{false};
    std::vector<Record> saved;
    std::vector<RecordID> deleted;
    std::optional<Error> error;
    operation->modifyRecordsCompletionBlock =
        [&](const std::vector<Record>& s, const std::vector<RecordID>& d, const std::optional<Error>& e) {
            saved = s;
            deleted = d;
            error = e;
            onQueue = serviceQueue().isCurrent();
            ++calls;
        };
    // Adding the operation runs it; its completion block is called once with what was saved, what
    // was deleted and the first error.
    container().privateCloudDatabase().add(operation);
    ASSERT_TRUE(runUntil([&] { return calls.load() > 0; }));
    drainServiceQueue();

    EXPECT_EQ(calls.load(), 1);
    EXPECT_TRUE(onQueue.load());
    // The good save and the delete go through despite the bad record; only the failed record is
    // left out of saved.
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].recordID(), kNote);
    EXPECT_TRUE(saved[0].modificationDate().has_value());
    EXPECT_EQ(deleted, std::vector<RecordID>{RecordID{"other"}});
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code, ErrorCode::InvalidArguments);
    // Record files are named after the record with ".record" appended, so this checks that the
    // delete removed the file.
    EXPECT_FALSE(fs::exists(sync_ / "other.record"));
    EXPECT_EQ(cloudkit_test::NoteRecords::textOf(
                  *FolderRecordStore(sync_.path(), scratch_ / "assets").fetch(kNote).record),
              "new");
}

TEST_F(ContainerTest, ChangesOfRecordFilesAreNotifiedOnTheStoresQueueAndOthersAreNot) {
    std::atomic<int> notifications{0};
    // Starts true and is ANDed in each call, so a single call off the queue leaves it false.
    std::atomic<bool> onQueue{true};
    auto subscription = container().observeRecordChanges([&] {
        onQueue = onQueue && serviceQueue().isCurrent();
        ++notifications;
    });
    ASSERT_NE(subscription, nullptr);
    EXPECT_TRUE(subscription->isActive());
    EXPECT_EQ(subscription->folder(), sync_.path());

    // Unrelated files and a temporary file come first; the watcher reports
    // events in order, so once the second record's change is seen, anything
    // these had caused would have been counted too.
    support::writeFile(sync_ / "notes.txt", "not a record");
    // A name starting with a dot, in a writer's temporary-file pattern, must not count as a record
    // change.
    support::writeFile(sync_ / ".ckNoteRecordName.record.A1b2C3", "temporary");
    const FolderRecordStore store(sync_.path(), scratch_ / "assets");
    ASSERT_FALSE(store.save(noteRecord("one"), SavePolicy::AllKeys).error);
    Record other("T", RecordID{"other"});
    ASSERT_FALSE(store.save(other, SavePolicy::AllKeys).error);
    ASSERT_TRUE(runUntil([&] { return notifications.load() >= 2; }));
    drainServiceQueue();
    // Exactly two: one per saved record, none from the text file or the temporary file.
    EXPECT_EQ(notifications.load(), 2);
    EXPECT_TRUE(onQueue.load());

    // A record written in place (as some sync tools do) is noticed as well.
    support::writeFile(sync_ / "ckNoteRecordName.record", "in place");
    ASSERT_TRUE(runUntil([&] { return notifications.load() >= 3; }));
    // So is a link made in a record file's place, which is made and never
    // written; a link of another name is not.
    fs::create_symlink(scratch_ / "elsewhere", sync_ / "notes-link");
    // Only this link ends in ".record", so only it counts, bringing the total to four.
    fs::create_symlink(scratch_ / "elsewhere", sync_ / "linked.record");
    ASSERT_TRUE(runUntil([&] { return notifications.load() >= 4; }));
    drainServiceQueue();
    EXPECT_EQ(notifications.load(), 4);

    // Dropping the subscription ends the notifications; the saves below must leave the count at
    // four.
    subscription.reset();
    ASSERT_FALSE(store.save(noteRecord("after"), SavePolicy::AllKeys).error);
    Record last("T", RecordID{"last"});
    ASSERT_FALSE(store.save(last, SavePolicy::AllKeys).error);
    // Gives any notification still waiting on the queue the chance to run before the count is
    // checked.
    drainServiceQueue();
    EXPECT_EQ(notifications.load(), 4);
}

TEST_F(ContainerTest, AWatchOfOneRecordIgnoresOtherFilesAndCoversABurstWithOneCall) {
    std::atomic<int> notifications{0};
    // Watches only the note's file, named by its record ID.
    auto subscription =
        container().observeRecordChanges(RecordID{"ckNoteRecordName"}, [&] { ++notifications; });
    ASSERT_NE(subscription, nullptr);
    // A sync tool brings two hundred other records: none of them is the note.
    for (int i = 0; i < 200; ++i) {
        support::writeFile(sync_ / ("other" + std::to_string(i) + ".record"), "not the note");
    }
    // While the queue is held, a burst of changes to the note piles up.
    std::atomic<bool> release{false};
    // Holds the queue busy until release is set, so the note's changes arrive while no
    // notification can run.
    serviceQueue().async([&] {
        while (!release.load()) {
            std::this_thread::yield();
        }
    });
    const FolderRecordStore store(sync_.path(), scratch_ / "assets");
    for (int i = 0; i < 5; ++i) {
        ASSERT_FALSE(store.save(noteRecord("burst " + std::to_string(i)), SavePolicy::AllKeys).error);
    }
    release = true;
    ASSERT_TRUE(runUntil([&] { return notifications.load() > 0; }));
    drainServiceQueue();
    // One call for the burst (a change the watcher read only after that call
    // ran may add one more); one per file would be over two hundred.
    EXPECT_LE(notifications.load(), 2);

    // A record name that climbs out of the folder gets no watch.
    EXPECT_EQ(container().observeRecordChanges(RecordID{"../escape"}, [] {}), nullptr);
}

TEST_F(ContainerTest, NoFolderNoWatchAndARemovedFolderEndsTheWatch) {
    // No folder path, or a folder that does not exist, gives no subscription.
    EXPECT_EQ(Container("", scratch_ / "assets").observeRecordChanges([] {}), nullptr);
    EXPECT_EQ(Container(sync_ / "missing", scratch_ / "assets").observeRecordChanges([] {}), nullptr);

    fs::create_directory(sync_ / "sub");
    auto subscription = Container(sync_ / "sub", scratch_ / "assets").observeRecordChanges([] {});
    ASSERT_NE(subscription, nullptr);
    fs::remove(sync_ / "sub");
    // Removing the watched folder turns the subscription inactive without any call from the test.
    EXPECT_TRUE(runUntil([&] { return !subscription->isActive(); }));
}

}  // namespace
