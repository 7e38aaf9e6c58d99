/*
 * Checks the folder-backed record store directly, without a queue. It covers how account status
 * follows the sync folder, how saves assign dates, change tags and change counters, and how each
 * save policy treats the stored record. It also covers how damaged, unreadable or linked record
 * files are handled. Each record lives in the sync folder as a file named after it with ".record"
 * appended. A save may hand a damaged file to a keeper callback before replacing it, and it sweeps
 * old temporary files. The fixture makes fresh folders per test and a new store on every call, so
 * everything checked comes back from the files.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>

#include "Platform/CloudKit/FolderRecordStore.h"
#include "Platform/CloudKit/RecordOrder.h"
#include "tests/Platform/CloudKit/NoteRecords.h"
#include "tests/support/NoFreeDescriptors.h"
#include "tests/support/TempDir.h"

namespace {

using namespace platform::cloudkit;
namespace fs = std::filesystem;

using cloudkit_test::kNote;

class FolderRecordStoreTest : public ::testing::Test {
protected:
    fs::path syncFolder() const { return sync_.path(); }
    FolderRecordStore store() const { return FolderRecordStore(sync_.path(), scratch_ / "assets"); }

    Record noteRecord(const std::string& text) { return records_.make(text); }
    static std::string textOf(const Record& record) { return cloudkit_test::NoteRecords::textOf(record); }

    support::TempDir sync_;
    support::TempDir scratch_;
    cloudkit_test::NoteRecords records_;
};

TEST_F(FolderRecordStoreTest, AccountStatusFollowsTheFolder) {
    // A regular file used as the folder path; it counts as temporarily unavailable, like a missing
    // folder.
    support::writeFile(scratch_ / "plain-file", "x");
    struct Case {
        fs::path folder;
        AccountStatus status;
    };
    const Case cases[] = {
        {"", AccountStatus::NoAccount},
        {syncFolder(), AccountStatus::Available},
        {syncFolder() / "missing", AccountStatus::TemporarilyUnavailable},
        {scratch_ / "plain-file", AccountStatus::TemporarilyUnavailable},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FolderRecordStore(c.folder, scratch_ / "assets").accountStatus(), c.status) << c.folder;
    }
}

TEST_F(FolderRecordStoreTest, AFolderThatCannotBeWrittenIsRestricted) {
    // Root ignores permission bits, so the folder would stay writable and the status would not
    // change.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "permissions do not bind root";
    }
    // Readable and searchable but not writable.
    fs::permissions(syncFolder(), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(store().accountStatus(), AccountStatus::Restricted);
    // Write permission is given back so the temporary folder can be cleaned up; EXPECT_EQ does not
    // return early, so this line always runs.
    fs::permissions(syncFolder(), fs::perms::owner_all);
}

TEST_F(FolderRecordStoreTest, WithoutAFolderEveryRequestIsRefusedAndNothingIsCreated) {
    const FolderRecordStore missing(syncFolder() / "missing", scratch_ / "assets");
    const RecordResult fetched = missing.fetch(kNote);
    ASSERT_TRUE(fetched.error.has_value());
    EXPECT_EQ(fetched.error->code, ErrorCode::NotAuthenticated);
    const RecordResult saved = missing.save(noteRecord("x"), SavePolicy::AllKeys);
    ASSERT_TRUE(saved.error.has_value());
    EXPECT_EQ(saved.error->code, ErrorCode::NotAuthenticated);
    // Refusing must not create the folder, which would make the account look available.
    EXPECT_FALSE(fs::exists(syncFolder() / "missing"));
}

TEST_F(FolderRecordStoreTest, ASavedRecordIsFetchedWithItsTextAndWholeSecondDates) {
    // Floored to whole seconds because stored dates carry no fraction, so a save in the same
    // second still passes the check below.
    const auto before = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    const RecordResult saved = store().save(noteRecord("first"), SavePolicy::IfServerRecordUnchanged);
    ASSERT_TRUE(saved.record.has_value()) << saved.error->localizedDescription;
    ASSERT_TRUE(saved.record->modificationDate().has_value());
    const Date modified = *saved.record->modificationDate();
    EXPECT_GE(modified, before);
    EXPECT_EQ(modified, std::chrono::floor<std::chrono::seconds>(modified));
    // On a first save the creation date equals the modification date.
    EXPECT_EQ(saved.record->creationDate(), modified);
    EXPECT_EQ(saved.record->recordChangeTag().size(), 16u);
    EXPECT_TRUE(fs::exists(syncFolder() / "ckNoteRecordName.record"));

    const RecordResult fetched = store().fetch(kNote);
    ASSERT_TRUE(fetched.record.has_value());
    EXPECT_EQ(textOf(*fetched.record), "first");
    EXPECT_EQ(fetched.record->modificationDate(), modified);
    EXPECT_EQ(fetched.record->recordChangeTag(), saved.record->recordChangeTag());
}

TEST_F(FolderRecordStoreTest, EverySaveIsLaterThanTheOneBeforeEvenWithinOneSecond) {
    std::optional<Date> last;
    std::optional<Date> created;
    // Five saves in quick succession can fall within one second, yet their whole-second dates must
    // still rise strictly, so the store cannot use the clock's second as is.
    for (int i = 0; i < 5; ++i) {
        const RecordResult saved = store().save(noteRecord("v" + std::to_string(i)), SavePolicy::AllKeys);
        ASSERT_TRUE(saved.record.has_value());
        if (last) {
            EXPECT_GT(*saved.record->modificationDate(), *last);
            // The creation date set by the first save is kept by every later one.
            EXPECT_EQ(saved.record->creationDate(), created);
        } else {
            created = saved.record->creationDate();
        }
        last = saved.record->modificationDate();
    }
    EXPECT_EQ(textOf(*store().fetch(kNote).record), "v4");
}

TEST_F(FolderRecordStoreTest, SaveIfUnchangedRefusesToReplaceChangesItHasNotSeen) {
    const RecordResult first = store().save(noteRecord("first"), SavePolicy::IfServerRecordUnchanged);
    ASSERT_TRUE(first.record.has_value());

    // A new record whose name is taken.
    const RecordResult taken = store().save(noteRecord("second"), SavePolicy::IfServerRecordUnchanged);
    // A fresh record from noteRecord has not seen the stored one, so it is refused and the stored
    // text stays.
    ASSERT_TRUE(taken.error.has_value());
    EXPECT_EQ(taken.error->code, ErrorCode::ServerRecordChanged);
    EXPECT_EQ(textOf(*store().fetch(kNote).record), "first");

    // A copy based on the stored record may replace it, once.
    Record based = *store().fetch(kNote).record;
    // The fetched copy carries the stored record's change tag; giving it a new text asset makes a
    // change that may go over it.
    const fs::path asset = scratch_ / "based";
    support::writeFile(asset, "based");
    based.setObject("ckTextContentsKey", Asset(asset));
    const RecordResult replaced = store().save(based, SavePolicy::IfServerRecordUnchanged);
    ASSERT_TRUE(replaced.record.has_value());
    EXPECT_EQ(textOf(*store().fetch(kNote).record), "based");
    // The same copy again is stale, because the previous save changed the stored record after this
    // copy was fetched.
    const RecordResult stale = store().save(based, SavePolicy::IfServerRecordUnchanged);
    ASSERT_TRUE(stale.error.has_value());
    EXPECT_EQ(stale.error->code, ErrorCode::ServerRecordChanged);
}

TEST_F(FolderRecordStoreTest, SaveAllKeysReplacesTheRecordAndChangedKeysKeepsTheOtherFields) {
    Record first = noteRecord("first");
    // A field the later records lack, to tell merging from replacing.
    first.setObject("extra", std::string("kept?"));
    ASSERT_TRUE(store().save(first, SavePolicy::AllKeys).record.has_value());

    // ChangedKeys writes only the keys the new record sets, so "extra" survives.
    ASSERT_TRUE(store().save(noteRecord("merged"), SavePolicy::ChangedKeys).record.has_value());
    Record merged = *store().fetch(kNote).record;
    EXPECT_EQ(textOf(merged), "merged");
    ASSERT_NE(merged.objectForKey("extra"), nullptr);
    EXPECT_EQ(std::get<std::string>(*merged.objectForKey("extra")), "kept?");

    // AllKeys writes the record as given, dropping "extra".
    ASSERT_TRUE(store().save(noteRecord("replaced"), SavePolicy::AllKeys).record.has_value());
    Record replaced = *store().fetch(kNote).record;
    EXPECT_EQ(textOf(replaced), "replaced");
    EXPECT_EQ(replaced.objectForKey("extra"), nullptr);
}

TEST_F(FolderRecordStoreTest, ADamagedStoredRecordIsReplacedBySavingWithALaterDate) {
    const RecordResult first = store().save(noteRecord("first"), SavePolicy::AllKeys);
    ASSERT_TRUE(first.record.has_value());
    // Overwrites the stored file with partial content, which then reads as CorruptRecord.
    support::writeFile(syncFolder() / "ckNoteRecordName.record", "half a rec");
    EXPECT_EQ(store().fetch(kNote).error->code, ErrorCode::CorruptRecord);

    // Even the strict policy saves over a damaged file with this store, and the new modification
    // date still goes past the one the file held before.
    const RecordResult whole = store().save(noteRecord("whole"), SavePolicy::IfServerRecordUnchanged);
    ASSERT_TRUE(whole.record.has_value());
    EXPECT_EQ(textOf(*store().fetch(kNote).record), "whole");
    EXPECT_GT(*whole.record->modificationDate(), *first.record->modificationDate());
}

// What a damaged record held is known to no one else: every policy hands it
// to the keeper, in place, before the save goes over it, and a keeper that
// could not keep it stops the save.
TEST_F(FolderRecordStoreTest, ADamagedStoredRecordGoesToTheKeeperBeforeAnySaveReplacesIt) {
    const fs::path file = syncFolder() / "ckNoteRecordName.record";
    for (const SavePolicy policy :
         {SavePolicy::IfServerRecordUnchanged, SavePolicy::ChangedKeys, SavePolicy::AllKeys}) {
        for (const bool keeps : {false, true}) {
            support::writeFile(file, "half a rec");
            // value_or keeps the test going with an empty description if the fetch unexpectedly
            // succeeds, rather than reading an absent error.
            const std::string damage = store().fetch(kNote).error.value_or(Error{}).localizedDescription;
            std::vector<std::pair<std::string, Error>> handed;
            // The third argument is left empty; the fourth is the keeper, which records what it
            // got and returns whether it kept it.
            const FolderRecordStore keeping(sync_.path(), scratch_ / "assets", {},
                                            [&](const fs::path& damaged, const Error& damage) {
                                                EXPECT_EQ(damaged, file);
                                                // Read during the call, which proves the damaged
                                                // bytes are still in place when the keeper runs.
                                                handed.emplace_back(support::readFile(damaged), damage);
                                                return keeps;
                                            });
            const RecordResult saved = keeping.save(noteRecord("whole"), policy);
            // Labels failures with the policy's number and the keeper's answer.
            const std::string name =
                std::to_string(static_cast<int>(policy)) + (keeps ? ", kept" : ", not kept");
            ASSERT_EQ(handed.size(), 1u) << name;
            EXPECT_EQ(handed[0].first, "half a rec") << name;
            EXPECT_EQ(handed[0].second.code, ErrorCode::CorruptRecord) << name;
            EXPECT_EQ(handed[0].second.localizedDescription, damage) << name;
            EXPECT_EQ(saved.record.has_value(), keeps) << name;
            if (keeps) {
                EXPECT_EQ(textOf(*store().fetch(kNote).record), "whole") << name;
            } else {
                ASSERT_TRUE(saved.error.has_value()) << name;
                // A keeper that could not keep the damage stops the save with ServiceUnavailable
                // and leaves the file as it was.
                EXPECT_EQ(saved.error->code, ErrorCode::ServiceUnavailable) << name;
                EXPECT_EQ(support::readFile(file), "half a rec") << name;
            }
        }
    }
    // A record that reads, or none, is nothing to keep.
    int calls = 0;
    const FolderRecordStore counting(sync_.path(), scratch_ / "assets", {},
                                     [&](const fs::path&, const Error&) {
                                         ++calls;
                                         return false;
                                     });
    // After the loop the note is whole; removing it tests the no-file case first, and the next
    // save tests a readable file.
    fs::remove(file);
    ASSERT_TRUE(counting.save(noteRecord("new"), SavePolicy::IfServerRecordUnchanged).record.has_value());
    ASSERT_TRUE(counting.save(noteRecord("newer"), SavePolicy::AllKeys).record.has_value());
    // Neither a missing record nor a readable one reaches the keeper.
    EXPECT_EQ(calls, 0);
}

// A record the system will not open for the moment (no descriptor free, an
// I/O error) may be another machine's newest text: it is not called damaged,
// not handed to the keeper as such, and not replaced; the save fails with
// the true reason and is made again later.
TEST_F(FolderRecordStoreTest, ARecordThatCannotBeReadForTheMomentIsNeitherDamagedNorReplaced) {
    const fs::path file = syncFolder() / "ckNoteRecordName.record";
    ASSERT_FALSE(store().save(noteRecord("theirs"), SavePolicy::AllKeys).error);
    // The stored bytes, compared after each failed save to show nothing was written.
    const std::string stored = support::readFile(file);
    int handed = 0;
    const FolderRecordStore keeping(sync_.path(), scratch_ / "assets", {},
                                    [&](const fs::path&, const Error&) {
                                        ++handed;
                                        return true;
                                    });
    for (const SavePolicy policy :
         {SavePolicy::IfServerRecordUnchanged, SavePolicy::ChangedKeys, SavePolicy::AllKeys}) {
        const std::string name = std::to_string(static_cast<int>(policy));
        RecordResult fetched;
        RecordResult saved;
        {
            // While this lives and is in force, opening a file fails for lack of a free
            // descriptor. The results are checked after the block, where readFile and the test
            // output can open files again.
            const support::NoFreeDescriptors none;
            ASSERT_TRUE(none.inForce());
            fetched = keeping.fetch(kNote);
            saved = keeping.save(noteRecord("mine"), policy);
        }
        ASSERT_TRUE(fetched.error.has_value()) << name;
        EXPECT_EQ(fetched.error->code, ErrorCode::ServiceUnavailable) << name;
        // The reason is the system's own message, not a claim of damage.
        EXPECT_EQ(fetched.error->localizedDescription.find("damaged"), std::string::npos)
            << fetched.error->localizedDescription;
        EXPECT_NE(fetched.error->localizedDescription.find("Too many open files"), std::string::npos)
            << fetched.error->localizedDescription;
        EXPECT_FALSE(saved.record.has_value()) << name;
        ASSERT_TRUE(saved.error.has_value()) << name;
        EXPECT_EQ(saved.error->code, ErrorCode::ServiceUnavailable) << name;
        // Every policy leaves the other machine's record untouched.
        EXPECT_EQ(support::readFile(file), stored) << name;
    }
    // An unreadable file is not damage, so the keeper is never called.
    EXPECT_EQ(handed, 0);
    EXPECT_EQ(textOf(*store().fetch(kNote).record), "theirs");
}

// A symbolic link in a record's place (sync tools carry them from other
// machines) is a damaged record, whatever it leads to: nothing is read
// through it, not even a whole record elsewhere, and a save puts a record in
// the link's place once the keeper had it, leaving its target as it was.
TEST_F(FolderRecordStoreTest, ALinkInARecordsPlaceIsDamagedAndNeverReadThrough) {
    const fs::path file = syncFolder() / "ckNoteRecordName.record";
    // A folder outside the sync folder holding a text file, a subfolder and a whole record of the
    // note, so a link can point at each.
    const fs::path outside = scratch_ / "outside";
    fs::create_directories(outside / "folder");
    support::writeFile(outside / "secret.txt", "SECRET");
    // A whole record of the note, kept outside the sync folder.
    ASSERT_FALSE(FolderRecordStore(outside, scratch_ / "assets")
                     .save(noteRecord("outside"), SavePolicy::AllKeys)
                     .error);
    const std::string outsideRecord = support::readFile(outside / "ckNoteRecordName.record");
    // Targets are a plain file, a whole record, a directory and a path that does not exist; each
    // link must read as damaged.
    for (const fs::path& target : {outside / "secret.txt", outside / "ckNoteRecordName.record",
                                   outside / "folder", outside / "missing"}) {
        fs::remove(file);
        fs::create_symlink(target, file);
        // Both the full fetch and fetchMetadata refuse the link.
        for (const RecordResult& read : {store().fetch(kNote), store().fetchMetadata(kNote)}) {
            EXPECT_FALSE(read.record.has_value()) << target;
            ASSERT_TRUE(read.error.has_value()) << target;
            EXPECT_EQ(read.error->code, ErrorCode::CorruptRecord) << target;
            EXPECT_NE(read.error->localizedDescription.find("symbolic link"), std::string::npos)
                << read.error->localizedDescription;
        }

        std::vector<fs::path> handed;
        const FolderRecordStore keeping(sync_.path(), scratch_ / "assets", {},
                                        [&](const fs::path& damaged, const Error&) {
                                            handed.push_back(damaged);
                                            return true;
                                        });
        // The link goes to the keeper once and is replaced by a regular record file.
        ASSERT_TRUE(keeping.save(noteRecord("mine"), SavePolicy::IfServerRecordUnchanged).record.has_value())
            << target;
        EXPECT_EQ(handed, std::vector<fs::path>{file}) << target;
        EXPECT_FALSE(fs::is_symlink(file)) << target;
        EXPECT_EQ(textOf(*store().fetch(kNote).record), "mine") << target;
    }
    // After all four rounds the link targets are untouched, and the missing one was not created.
    EXPECT_EQ(support::readFile(outside / "secret.txt"), "SECRET");
    EXPECT_EQ(support::readFile(outside / "ckNoteRecordName.record"), outsideRecord);
    EXPECT_TRUE(fs::is_empty(outside / "folder"));
    EXPECT_FALSE(fs::exists(outside / "missing"));
}

TEST_F(FolderRecordStoreTest, EverySaveCountsOnFromTheRecordItReplacesWhateverTheSavingClockSays) {
    // Builds a store whose clock runs lead hours off the real one; the clock is the third
    // constructor argument.
    const auto storeWithClock = [&](std::chrono::hours lead) {
        return FolderRecordStore(sync_.path(), scratch_ / "assets",
                                 [lead] { return std::chrono::system_clock::now() + lead; });
    };
    const Date before = std::chrono::system_clock::now();
    const RecordResult ahead =
        storeWithClock(std::chrono::hours(48)).save(noteRecord("ahead"), SavePolicy::AllKeys);
    ASSERT_TRUE(ahead.record && ahead.record->changeCounter());
    // A clock 48 hours fast sets a counter at least the order of its own time.
    EXPECT_GE(*ahead.record->changeCounter(), dateOrder(before + std::chrono::hours(48)));

    // Clocks that are right, or behind, save after it all the same.
    std::int64_t last = *ahead.record->changeCounter();
    for (const auto lead : {std::chrono::hours(0), std::chrono::hours(-48)}) {
        const RecordResult saved = storeWithClock(lead).save(noteRecord("later"), SavePolicy::AllKeys);
        ASSERT_TRUE(saved.record.has_value());
        // Each later save is the stored counter plus one, even with a clock 48 hours behind: a
        // counter c from the fast clock is followed by c + 1, then c + 2.
        EXPECT_EQ(saved.record->changeCounter(), last + 1) << lead.count();
        EXPECT_EQ(store().fetch(kNote).record->changeCounter(), last + 1);
        last = *saved.record->changeCounter();
    }

    // A record made again after it was lost goes past the copy its saver knew.
    ASSERT_FALSE(store().remove(kNote).has_value());
    Record again = noteRecord("made again");
    // The remade record carries last in its metadata as the counter its saver had seen. With no
    // stored file, the save still goes to last + 1 rather than to a date from the slow clock.
    again.setMetadata({std::nullopt, std::nullopt, "", last});
    const RecordResult remade = storeWithClock(std::chrono::hours(-48)).save(again, SavePolicy::AllKeys);
    ASSERT_TRUE(remade.record.has_value());
    EXPECT_EQ(remade.record->changeCounter(), last + 1);
}

TEST_F(FolderRecordStoreTest, ARecordWrittenWithoutACounterIsReadAndTheNextSaveCountsOnFromItsDate) {
    // A record as writers kept it before records carried a counter.
    support::writeFile(syncFolder() / "ckNoteRecordName.record",
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                       "<key>formatVersion</key><integer>1</integer>"
                       "<key>recordName</key><string>ckNoteRecordName</string>"
                       "<key>recordType</key><string>ckTextContentsKey</string>"
                       "<key>recordChangeTag</key><string>00112233aabbccdd</string>"
                       "<key>fields</key><dict><key>ckTextContentsKey</key><dict><key>asset</key>"
                       "<data>b2xkZXIgdGV4dA==</data></dict></dict>"
                       "<key>creationDate</key><date>2099-01-01T00:00:00Z</date>"
                       "<key>modificationDate</key><date>2099-01-01T00:00:00Z</date>"
                       "</dict></plist>\n");
    // The file above is in plist form with a format version, name, type, change tag, one asset
    // field and dates, but no counter key.
    const RecordResult older = store().fetch(kNote);
    ASSERT_TRUE(older.record.has_value()) << older.error->localizedDescription;
    EXPECT_EQ(textOf(*older.record), "older text");
    EXPECT_EQ(older.record->recordChangeTag(), "00112233aabbccdd");
    EXPECT_FALSE(older.record->changeCounter().has_value());
    const std::int64_t dated = dateOrder(*older.record->modificationDate());
    // Without a counter, the order falls back to the modification date's order, so the next save
    // counts on from that.
    EXPECT_EQ(changeOrder(older.record->metadata()), dated);

    const RecordResult next = store().save(noteRecord("next"), SavePolicy::AllKeys);
    ASSERT_TRUE(next.record.has_value());
    // If dated is d, the new record's counter is d + 1, however the current clock compares.
    EXPECT_EQ(next.record->changeCounter(), dated + 1);
}

TEST_F(FolderRecordStoreTest, NamesThatWouldLeaveTheFolderAreRefused) {
    // A name with a parent step would put the file outside the sync folder.
    Record outside("T", RecordID{"../outside"});
    const RecordResult saved = store().save(outside, SavePolicy::AllKeys);
    ASSERT_TRUE(saved.error.has_value());
    EXPECT_EQ(saved.error->code, ErrorCode::InvalidArguments);
    // A name starting with a dot is refused for fetching too.
    EXPECT_EQ(store().fetch(RecordID{".hidden"}).error->code, ErrorCode::InvalidArguments);
    // The refused save wrote nothing next to the sync folder.
    EXPECT_FALSE(fs::exists(syncFolder().parent_path() / "outside.record"));
}

TEST_F(FolderRecordStoreTest, RemovingARecordMakesItUnknownAndIsNoErrorTwice) {
    ASSERT_TRUE(store().save(noteRecord("x"), SavePolicy::AllKeys).record.has_value());
    // remove returns no error, and a second remove of the now absent record returns none as well.
    EXPECT_FALSE(store().remove(kNote).has_value());
    EXPECT_EQ(store().fetch(kNote).error->code, ErrorCode::UnknownItem);
    EXPECT_FALSE(store().remove(kNote).has_value());
}

TEST_F(FolderRecordStoreTest, ASaveSweepsTheTemporaryFileOfAWriterKilledLongAgo) {
    ASSERT_TRUE(store().save(noteRecord("previous"), SavePolicy::AllKeys).record.has_value());
    // A temporary file in the writer's naming pattern, backdated one hour below so it looks
    // abandoned.
    support::writeFile(syncFolder() / ".ckNoteRecordName.record.Q1w2E3", "<?xml half");
    fs::last_write_time(syncFolder() / ".ckNoteRecordName.record.Q1w2E3",
                        fs::file_time_type::clock::now() - std::chrono::hours(1));
    // A fresh temporary file, as a writer still at work would leave.
    support::writeFile(syncFolder() / ".ckNoteRecordName.record.R4t5Y6", "<?xml being written");

    // Temporary files are never read as the record.
    EXPECT_EQ(textOf(*store().fetch(kNote).record), "previous");
    ASSERT_TRUE(store().save(noteRecord("next"), SavePolicy::AllKeys).record.has_value());
    // Only the old file is swept; the fresh one is kept because its writer may still be running.
    EXPECT_FALSE(fs::exists(syncFolder() / ".ckNoteRecordName.record.Q1w2E3"));
    EXPECT_TRUE(fs::exists(syncFolder() / ".ckNoteRecordName.record.R4t5Y6"));
    EXPECT_EQ(textOf(*store().fetch(kNote).record), "next");
}

}  // namespace
