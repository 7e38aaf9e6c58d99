#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>

#include "Application/Editor/DataHelper.h"
#include "Application/Editor/KeptNoteTextNotice.h"
#include "Application/Editor/TextFile.h"
#include "Platform/CloudKit/FolderRecordStore.h"
#include "Platform/CloudKit/RecordFile.h"
#include "Platform/CloudKit/RecordOrder.h"
#include "Platform/CloudKit/ServiceQueue.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/PropertyList.h"
#include "tests/Application/Editor/FullDisk.h"
#include "tests/Application/Editor/NoteMachine.h"
#include "tests/support/FreshProcess.h"
#include "tests/support/ManualTime.h"
#include "tests/support/SmallFilesystem.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
namespace ck = platform::cloudkit;
using editor_test::NoteMachine;
using editor_test::settle;
using platform::MainLoop::advance;
using platform::MainLoop::runUntil;
using scrivloom::DataHelper;

unsigned modeOf(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 0777;
}

bool isEmptyFolder(const fs::path& folder) {
    return !fs::exists(folder) || fs::is_empty(folder);
}

// The texts kept beside `note` as copies of changes that a sync replaced.
std::vector<std::string> keptUnsentCopies(const fs::path& note) {
    std::vector<std::string> kept;
    for (const fs::path& copy : editor_test::keptCopies(note, ".unsent-")) {
        kept.push_back(support::readFile(copy));
    }
    return kept;
}

// The text last handed to `machine`'s editor, or nothing.
std::optional<QString> lastHanded(const NoteMachine& machine) {
    return machine.received().empty() ? std::nullopt : std::optional(machine.received().back());
}

// A disk full for `file` alone: the rest of it takes writes.
editor_test::FullDisk::Picks only(fs::path file) {
    return [file = std::move(file)](const fs::path& written) { return written == file; };
}

// Two machines whose notes share one sync folder; time runs on a manual clock.
class DataHelperSyncTest : public ::testing::Test {
protected:
    void TearDown() override { ASSERT_TRUE(settle()); }

    fs::path recordFile() const { return sync_ / "ckNoteRecordName.record"; }
    ck::FolderRecordStore store() const { return ck::FolderRecordStore(sync_.path(), scratch_ / "assets"); }
    std::optional<ck::Record> record() const {
        return editor_test::noteRecordIn(sync_.path(), scratch_ / "assets");
    }
    std::string recordText() const {
        return editor_test::noteRecordTextIn(sync_.path(), scratch_ / "assets");
    }

    // What a record put in the folder counts on from to be newer than the
    // one there (the clock's order, when there is none).
    std::int64_t orderToPass() const {
        const auto known = record();
        return known ? *known->changeCounter() : ck::dateOrder(std::chrono::system_clock::now());
    }

    // Machine `a` saves "mine" and starts sync, and `place` puts a file in
    // the record's place before the start or once sync runs; answers what
    // `place` answered.
    static std::string placeAroundStart(NoteMachine& a, bool atStart,
                                        const std::function<std::string()>& place) {
        std::string placed = atStart ? place() : std::string();
        EXPECT_TRUE(a.save(QStringLiteral("mine")));
        EXPECT_TRUE(a.start());
        return atStart ? placed : place();
    }

    // `a` saves "before" and `b`, both started, saves after it, unpulled by `a`.
    static void bWritesAfterA(NoteMachine& a, NoteMachine& b) {
        ASSERT_TRUE(a.start());
        ASSERT_TRUE(a.save(QStringLiteral("before")));
        ASSERT_TRUE(b.start());
        ASSERT_TRUE(b.save(QStringLiteral("before, and words from B")));
    }

    // `a`, holding b's words of bWritesAfterA, saves words of its own on
    // them: the record holds both.
    void expectASaveOfAGoesOnFromBsWords(NoteMachine& a) {
        ASSERT_TRUE(
            a.save(QString::fromStdString(support::readFile(a.noteFile())) + QStringLiteral(", then A's")));
        ASSERT_TRUE(tick());
        EXPECT_EQ(recordText(), "before, and words from B, then A's");
    }

    // One tick of the sync timer, and the work it starts.
    bool tick() {
        advance(30.0);
        return settle();
    }

    support::ManualTime time_;
    support::TempDir sync_;
    support::TempDir scratch_;
};

TEST_F(DataHelperSyncTest, TheFirstMachineCreatesTheRecordFromItsNoteAndTheSecondAdoptsIt) {
    NoteMachine a(sync_.path());
    NoteMachine b(sync_.path());
    ASSERT_TRUE(a.save(QStringLiteral("written before sync")));
    ASSERT_TRUE(a.start());
    EXPECT_TRUE(a.helper().syncEnabled.load());
    EXPECT_TRUE(a.helper().readyToSync.load());
    ASSERT_NE(a.helper().syncTimer(), nullptr);
    EXPECT_EQ(recordText(), "written before sync");
    EXPECT_EQ(a.helper().lastKnownTextRecordDate(), record()->modificationDate());
    EXPECT_TRUE(a.received().empty());
    EXPECT_EQ(modeOf(recordFile()), 0600u);

    b.helper().loadText();
    ASSERT_TRUE(b.start());
    EXPECT_TRUE(b.helper().readyToSync.load());
    EXPECT_EQ(b.received(), std::vector<QString>{QStringLiteral("written before sync")});
    EXPECT_EQ(support::readFile(b.noteFile()), "written before sync");
    EXPECT_EQ(b.helper().lastKnownTextRecordDate(), record()->modificationDate());
}

TEST_F(DataHelperSyncTest, ASaveOnOneMachineReachesTheOtherAtItsNextTickAndIsNotSentBack) {
    NoteMachine a(sync_.path());
    NoteMachine b(sync_.path());
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(b.start());
    b.helper().setDidFetchNewData(nullptr);
    std::vector<QString> seenByB;
    b.helper().setDidFetchNewData([&](const QString& text) { seenByB.push_back(text); });

    ASSERT_TRUE(a.save(QString::fromUtf8("h\xC3\xA9llo from A \xF0\x9F\x8C\x8D")));
    const ck::Record uploaded = *record();
    EXPECT_EQ(a.helper().lastKnownTextRecordDate(), uploaded.modificationDate());
    EXPECT_TRUE(seenByB.empty()) << "without a folder watch nothing arrives before the tick";

    ASSERT_TRUE(tick());
    ASSERT_EQ(seenByB.size(), 1u);
    EXPECT_EQ(seenByB[0], QString::fromUtf8("h\xC3\xA9llo from A \xF0\x9F\x8C\x8D"));
    EXPECT_EQ(support::readFile(b.noteFile()), "h\xC3\xA9llo from A \xF0\x9F\x8C\x8D");

    // Nothing goes back: the record stays the one A uploaded, and neither
    // machine is handed anything at later ticks.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(tick());
    }
    EXPECT_EQ(record()->recordChangeTag(), uploaded.recordChangeTag());
    EXPECT_EQ(record()->modificationDate(), uploaded.modificationDate());
    EXPECT_EQ(seenByB.size(), 1u);
    EXPECT_TRUE(a.received().empty());
    EXPECT_TRUE(isEmptyFolder(a.uploads())) << "asset files are removed after each upload";
    EXPECT_TRUE(isEmptyFolder(b.uploads()));
    EXPECT_TRUE(isEmptyFolder(b.fetchedAssets())) << "fetched copies go with their records";
}

TEST_F(DataHelperSyncTest, AWatchedSyncFolderDeliversAChangeWithoutWaitingForTheTimer) {
    NoteMachine a(sync_.path(), /*watchFolder=*/true);
    NoteMachine b(sync_.path(), /*watchFolder=*/true);
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(b.start());
    const std::size_t before = b.received().size();

    ASSERT_TRUE(a.save(QStringLiteral("noticed by the watch")));
    ASSERT_TRUE(runUntil([&] { return b.received().size() > before; }));
    EXPECT_EQ(b.received().back(), QStringLiteral("noticed by the watch"));
    EXPECT_EQ(support::readFile(b.noteFile()), "noticed by the watch");

    // A's own upload woke A's watch too, and B's pull wrote nothing to the
    // folder: no text goes back and forth.
    const ck::Record uploaded = *record();
    ASSERT_TRUE(settle());
    EXPECT_EQ(record()->recordChangeTag(), uploaded.recordChangeTag());
    EXPECT_EQ(b.received().size(), before + 1);
    EXPECT_TRUE(a.received().empty());
}

TEST_F(DataHelperSyncTest, AnOlderRecordNeverReplacesANewerNote) {
    NoteMachine a(sync_.path());
    NoteMachine b(sync_.path());
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(b.start());
    ASSERT_TRUE(a.save(QStringLiteral("older")));
    const std::string olderRecord = support::readFile(recordFile());
    ASSERT_TRUE(tick());
    ASSERT_TRUE(b.save(QStringLiteral("newer")));
    ASSERT_TRUE(tick());
    ASSERT_EQ(support::readFile(a.noteFile()), "newer");

    // A sync tool puts the older record back (a restored or late copy).
    support::writeFile(recordFile(), olderRecord);
    ASSERT_TRUE(tick());
    EXPECT_EQ(support::readFile(a.noteFile()), "newer");
    EXPECT_EQ(support::readFile(b.noteFile()), "newer");
    EXPECT_EQ(a.received().back(), QStringLiteral("newer"));
    EXPECT_EQ(b.received().back(), QStringLiteral("older"));
}

TEST_F(DataHelperSyncTest, AWriterKilledMidSaveLeavesThePreviousRecordForTheOtherMachine) {
    NoteMachine a(sync_.path());
    NoteMachine b(sync_.path());
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(b.start());
    ASSERT_TRUE(a.save(QStringLiteral("previous")));
    const std::string whole = support::readFile(recordFile());

    // A writer killed between writing its temporary file and renaming it.
    support::writeFile(sync_ / ".ckNoteRecordName.record.k1LLed", whole.substr(0, whole.size() / 2));
    ASSERT_TRUE(tick());
    EXPECT_EQ(support::readFile(b.noteFile()), "previous");
    EXPECT_EQ(support::readFile(recordFile()), whole);

    // A record cut short in place (a tool that writes in place) is not applied.
    support::writeFile(recordFile(), whole.substr(0, whole.size() / 2));
    const std::size_t before = b.received().size();
    ASSERT_TRUE(tick());
    EXPECT_EQ(b.received().size(), before);
    EXPECT_EQ(support::readFile(b.noteFile()), "previous");

    // The next save replaces it whole and reaches B.
    ASSERT_TRUE(a.save(QStringLiteral("after the crash")));
    ASSERT_TRUE(tick());
    EXPECT_EQ(support::readFile(b.noteFile()), "after the crash");
}

TEST_F(DataHelperSyncTest, WithTheSwitchOffNothingIsCreatedOrUploaded) {
    NoteMachine a(sync_.path());
    a.defaults().setBool(false, "userSyncEnabled");
    ASSERT_TRUE(a.save(QStringLiteral("local only")));
    ASSERT_TRUE(a.start());
    EXPECT_TRUE(a.helper().syncEnabled.load());
    EXPECT_FALSE(a.helper().readyToSync.load());
    ASSERT_TRUE(a.save(QStringLiteral("still local")));
    ASSERT_TRUE(tick());
    ASSERT_TRUE(tick());
    EXPECT_TRUE(fs::is_empty(sync_.path()));
    EXPECT_TRUE(isEmptyFolder(a.uploads()));

    // Turned on: the next tick creates the record from the note.
    a.defaults().setBool(true, "userSyncEnabled");
    ASSERT_TRUE(tick());
    EXPECT_TRUE(a.helper().readyToSync.load());
    EXPECT_EQ(recordText(), "still local");
}

TEST_F(DataHelperSyncTest, WithTheSwitchOffAnExistingRecordIsNeitherPulledNorOverwritten) {
    NoteMachine a(sync_.path());
    NoteMachine b(sync_.path());
    ASSERT_TRUE(a.save(QStringLiteral("from A")));
    ASSERT_TRUE(a.start());
    b.defaults().setBool(false, "userSyncEnabled");
    ASSERT_TRUE(b.start());
    EXPECT_TRUE(b.helper().readyToSync.load()) << "finding the record needs no switch";
    ASSERT_TRUE(b.save(QStringLiteral("B's own")));
    ASSERT_TRUE(tick());
    EXPECT_TRUE(b.received().empty());
    EXPECT_EQ(recordText(), "from A");
    EXPECT_EQ(support::readFile(b.noteFile()), "B's own");
}

TEST_F(DataHelperSyncTest, WithoutASyncFolderSyncWaitsAndStartsOnceOneIsSet) {
    NoteMachine a;
    ASSERT_TRUE(a.save(QStringLiteral("waiting")));
    ASSERT_TRUE(a.start());
    EXPECT_TRUE(a.helper().syncEnabled.load());
    EXPECT_FALSE(a.helper().readyToSync.load());
    ASSERT_TRUE(tick());
    EXPECT_FALSE(a.helper().readyToSync.load());

    a.defaults().setString((sync_ / "not-yet-mounted").string(), "syncFolderPath");
    ASSERT_TRUE(tick());
    EXPECT_FALSE(a.helper().readyToSync.load());
    EXPECT_FALSE(fs::exists(sync_ / "not-yet-mounted")) << "the user's folder is never created";

    a.defaults().setString(sync_.path().string(), "syncFolderPath");
    ASSERT_TRUE(tick());
    EXPECT_TRUE(a.helper().readyToSync.load());
    EXPECT_EQ(recordText(), "waiting");
}

TEST_F(DataHelperSyncTest, ASaveBeforeSyncIsReadyStartsTheCheckThatCreatesTheRecordFromTheSavedNote) {
    NoteMachine a(sync_.path());
    ASSERT_TRUE(a.save(QStringLiteral("saved first")));
    EXPECT_TRUE(a.helper().readyToSync.load());
    EXPECT_EQ(recordText(), "saved first");
}

TEST_F(DataHelperSyncTest, ASaveBeforeSyncIsReadyLeavesAnExistingRecordAloneUntilTheNextSave) {
    NoteMachine a(sync_.path());
    ASSERT_TRUE(a.save(QStringLiteral("from A")));
    ASSERT_TRUE(a.start());
    const ck::Record first = *record();

    NoteMachine b(sync_.path());
    ASSERT_TRUE(b.save(QStringLiteral("B before it was ready")));
    EXPECT_TRUE(b.helper().readyToSync.load()) << "the save started the check that found the record";
    EXPECT_EQ(record()->recordChangeTag(), first.recordChangeTag());
    EXPECT_EQ(recordText(), "from A");

    ASSERT_TRUE(b.save(QStringLiteral("B once ready")));
    EXPECT_EQ(recordText(), "B once ready");
    EXPECT_TRUE(isEmptyFolder(b.uploads()));
}

TEST_F(DataHelperSyncTest, NothingIsPulledOrCheckedBeforeTheEditorStartedSync) {
    NoteMachine a(sync_.path());
    ASSERT_TRUE(a.save(QStringLiteral("in the folder")));
    NoteMachine b(sync_.path());
    b.helper().pullIfEnabled();
    ASSERT_TRUE(settle());
    EXPECT_FALSE(b.helper().readyToSync.load());
    EXPECT_TRUE(b.received().empty());
    EXPECT_FALSE(fs::exists(b.noteFile()));
}

TEST_F(DataHelperSyncTest, AStoredLastKnownDateOfAnotherTypeCountsAsTheDistantPast) {
    NoteMachine a(sync_.path());
    const std::vector<platform::PlistValue> stored = {platform::PlistValue("2024-01-01T00:00:00Z"),
                                                      platform::PlistValue(std::int64_t{1700000000})};
    for (const platform::PlistValue& value : stored) {
        a.defaults().setValue(value, "lastKnownTextRecordDate");
        EXPECT_EQ(a.helper().lastKnownTextRecordDate(), DataHelper::distantPast());
    }
    ck::Record fetched("ckTextContentsKey", DataHelper::noteRecordID());
    const ck::Date date = DataHelper::distantPast() + std::chrono::seconds(1);
    fetched.setMetadata({date, date, "tag", std::nullopt});
    a.helper().handleFetchedRecord(QStringLiteral("applied"), fetched);
    ASSERT_TRUE(settle());
    EXPECT_EQ(a.received(), std::vector<QString>{QStringLiteral("applied")});
    EXPECT_EQ(a.helper().lastKnownTextRecordDate(), date);
}

// Standard output is the person's (a --stdin start prints its text there);
// the failure goes to the window (the editor shows syncFailure()) and is a
// warning of the sync's own, said once however many ticks try again.
TEST_F(DataHelperSyncTest, AFirstRecordThatCannotBeSavedIsTheSyncFailureWarnedOnceAndSyncKeepsWaiting) {
    fs::create_directory(recordFile());
    fs::create_directory(recordFile() / "blocker");
    NoteMachine a(sync_.path());
    std::vector<std::optional<std::string>> told;
    a.helper().setDidChangeSyncFailure(
        [&told](const std::optional<std::string>& failure) { told.push_back(failure); });
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(tick());
    ASSERT_TRUE(tick());
    const std::string warned = testing::internal::GetCapturedStderr();
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(a.helper().readyToSync.load());
    EXPECT_EQ(printed, "");
    const std::string warning = "scrivloom.sync: The note is not synced: Cannot save the record";
    ASSERT_NE(warned.find(warning), std::string::npos) << warned;
    EXPECT_EQ(warned.find(warning), warned.rfind(warning)) << "warned at every tick: " << warned;
    ASSERT_TRUE(a.helper().syncFailure().has_value());
    EXPECT_NE(a.helper().syncFailure()->find("Cannot save the record"), std::string::npos);
    EXPECT_EQ(told, std::vector<std::optional<std::string>>{a.helper().syncFailure()}) << "told once";
    EXPECT_TRUE(isEmptyFolder(a.uploads()));

    fs::remove_all(recordFile());
    ASSERT_TRUE(tick());
    EXPECT_TRUE(a.helper().readyToSync.load());
    EXPECT_FALSE(a.helper().syncFailure().has_value());
    EXPECT_EQ(told.back(), std::nullopt);
}

TEST_F(DataHelperSyncTest, PullsIgnoreRecordsWithoutATextAsset) {
    NoteMachine a(sync_.path());
    ASSERT_TRUE(a.save(QStringLiteral("mine")));
    ASSERT_TRUE(a.start());
    const ck::Record asset = *record();
    const std::vector<ck::FieldValue> values = {std::string("a string"), std::int64_t{7}};
    for (const ck::FieldValue& value : values) {
        ck::Record odd("ckTextContentsKey", DataHelper::noteRecordID());
        odd.setObject("ckTextContentsKey", value);
        ASSERT_TRUE(store().save(odd, ck::SavePolicy::AllKeys).record.has_value());
        ASSERT_TRUE(tick());
    }
    // Each text that is not data is kept beside the note (see
    // UnreadableRecordTest); a record without a text has nothing to keep.
    EXPECT_EQ(editor_test::keptCopies(a.noteFile(), ".unreadable-").size(), values.size());
    ck::Record empty("ckTextContentsKey", DataHelper::noteRecordID());
    ASSERT_TRUE(store().save(empty, ck::SavePolicy::AllKeys).record.has_value());
    ASSERT_TRUE(tick());
    EXPECT_EQ(editor_test::keptCopies(a.noteFile(), ".unreadable-").size(), values.size());
    EXPECT_TRUE(a.received().empty());
    EXPECT_EQ(support::readFile(a.noteFile()), "mine");
}

TEST_F(DataHelperSyncTest, AFetchedRecordIsAppliedOnlyWhenItIsStrictlyLater) {
    NoteMachine a(sync_.path());
    const ck::Date known = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    a.defaults().setValue(platform::PlistValue(known), "lastKnownTextRecordDate");
    const auto fetched = [&](std::optional<ck::Date> date) {
        ck::Record record("ckTextContentsKey", DataHelper::noteRecordID());
        record.setMetadata({date, date, "tag", std::nullopt});
        return record;
    };
    a.helper().handleFetchedRecord(QStringLiteral("same date"), fetched(known));
    a.helper().handleFetchedRecord(QStringLiteral("earlier"), fetched(known - std::chrono::seconds(1)));
    a.helper().handleFetchedRecord(QStringLiteral("no date"), fetched(std::nullopt));
    a.helper().handleFetchedRecord(std::nullopt, fetched(known + std::chrono::seconds(5)));
    ASSERT_TRUE(settle());
    EXPECT_TRUE(a.received().empty());
    EXPECT_EQ(a.helper().lastKnownTextRecordDate(), known);

    a.helper().handleFetchedRecord(QStringLiteral("later"), fetched(known + std::chrono::seconds(1)));
    ASSERT_TRUE(settle());
    EXPECT_EQ(a.received(), std::vector<QString>{QStringLiteral("later")});
    EXPECT_EQ(support::readFile(a.noteFile()), "later");
    EXPECT_EQ(a.helper().lastKnownTextRecordDate(), known + std::chrono::seconds(1));
}

TEST_F(DataHelperSyncTest, TheLastKnownDateAndTheSyncStateSurviveARestartOfTheSettings) {
    NoteMachine a(sync_.path());
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(a.save(QStringLiteral("persisted")));
    const auto uploaded = record()->modificationDate();
    platform::UserDefaults reread(a.defaults().file());
    const auto stored = reread.objectForKey("lastKnownTextRecordDate");
    ASSERT_TRUE(stored.has_value());
    ASSERT_NE(stored->get<platform::PlistDate>(), nullptr);
    EXPECT_EQ(*stored->get<platform::PlistDate>(), uploaded);
}

TEST_F(DataHelperSyncTest, MakeNoteRecordWritesThePrivateAssetAndFailsWithoutItsFolder) {
    NoteMachine a(sync_.path());
    auto made = a.helper().makeNoteRecord(QString::fromUtf8("\xC3\xA9t\xC3\xA9"));
    ASSERT_TRUE(made.has_value());
    EXPECT_EQ(made->recordType(), "ckTextContentsKey");
    EXPECT_EQ(made->recordID(), DataHelper::noteRecordID());
    const fs::path asset = std::get<ck::Asset>(*made->objectForKey("ckTextContentsKey")).fileURL();
    EXPECT_EQ(asset.parent_path(), a.uploads());
    EXPECT_EQ(asset.filename().string().size(), 36u);
    EXPECT_EQ(support::readFile(asset), "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(modeOf(asset), 0600u);
    EXPECT_EQ(modeOf(a.uploads()), 0700u);
    fs::remove(asset);

    fs::remove(a.uploads());
    support::writeFile(a.uploads(), "a file where the folder should be");
    EXPECT_FALSE(a.helper().makeNoteRecord(QStringLiteral("x")).has_value());
}

TEST_F(DataHelperSyncTest, CompletionsRunExactlyOnceOnEveryPath) {
    NoteMachine ready(sync_.path());
    ASSERT_TRUE(ready.start());
    NoteMachine switchedOff(sync_.path());
    switchedOff.defaults().setBool(false, "userSyncEnabled");
    NoteMachine noAccount;

    std::atomic<int> calls{0};
    for (NoteMachine* machine : {&ready, &switchedOff, &noAccount}) {
        machine->helper().save(QStringLiteral("x"), [&](const scrivloom::SaveResult&) { ++calls; });
        machine->helper().upload(QStringLiteral("y"), [&] { ++calls; });
        machine->helper().checkAccountStatus([&] { ++calls; });
        machine->helper().pull([&](std::optional<QString>, std::optional<ck::Record>) { ++calls; });
    }
    ASSERT_TRUE(runUntil([&] { return calls.load() >= 12; }));
    ASSERT_TRUE(settle());
    EXPECT_EQ(calls.load(), 12);
}

TEST_F(DataHelperSyncTest, AnEditSavedWhileTheFolderWasAwayIsUploadedWhenItIsBack) {
    NoteMachine a(sync_.path());
    NoteMachine b(sync_.path());
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(b.start());
    ASSERT_TRUE(b.save(QStringLiteral("older, from B")));

    // The sync folder is unmounted while A saves: the upload cannot happen.
    const fs::path away = scratch_ / "unmounted";
    fs::rename(sync_.path(), away);
    ASSERT_TRUE(a.save(QStringLiteral("offline edit on A")));
    fs::rename(away, sync_.path());

    // The next tick sends A's edit instead of pulling B's older record over it.
    ASSERT_TRUE(tick());
    EXPECT_EQ(support::readFile(a.noteFile()), "offline edit on A");
    EXPECT_EQ(recordText(), "offline edit on A");
    EXPECT_TRUE(a.received().empty());
    ASSERT_TRUE(tick());
    EXPECT_EQ(support::readFile(b.noteFile()), "offline edit on A");
    EXPECT_EQ(recordText(), "offline edit on A") << "sent once, then left alone";
}

TEST_F(DataHelperSyncTest, EditsMadeOnTwoMachinesWhileTheFolderWasAwayAreBothKept) {
    NoteMachine a(sync_.path());
    NoteMachine b(sync_.path());
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(b.start());
    ASSERT_TRUE(a.save(QStringLiteral("shared")));
    ASSERT_TRUE(tick());

    const fs::path away = scratch_ / "unmounted";
    fs::rename(sync_.path(), away);
    ASSERT_TRUE(a.save(QStringLiteral("A offline")));
    ASSERT_TRUE(b.save(QStringLiteral("B offline")));
    fs::rename(away, sync_.path());

    std::vector<scrivloom::KeptNoteText> toldOnB;
    b.helper().setDidKeepNoteText(
        [&toldOnB](const scrivloom::KeptNoteText& kept) { toldOnB.push_back(kept); });
    // A reaches the folder first; B, whose unsent edit comes last, finds A's
    // record there.
    ::testing::internal::CaptureStderr();
    a.helper().syncTick();
    ASSERT_TRUE(settle());
    b.helper().syncTick();
    ASSERT_TRUE(settle());
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(tick());

    EXPECT_EQ(recordText(), "B offline") << "the last writer wins";
    EXPECT_EQ(support::readFile(a.noteFile()), "B offline");
    EXPECT_EQ(support::readFile(b.noteFile()), "B offline");
    EXPECT_EQ(keptUnsentCopies(b.noteFile()), std::vector<std::string>{"A offline"}) << said;
    EXPECT_TRUE(keptUnsentCopies(a.noteFile()).empty()) << "A's upload replaced only what A knew";
    // B's window is told where A's text went, once.
    ASSERT_EQ(toldOnB.size(), 1u);
    EXPECT_EQ(toldOnB[0].kind, scrivloom::KeptNoteText::Kind::ReplacedRecord);
    EXPECT_EQ(support::readFile(toldOnB[0].keptIn), "A offline");
}

// A start without the note's folder (a share not mounted yet) sends the note
// made afresh over the other machine's text this machine had pulled. Back at
// the next start, the note file is the only place of that text here: the
// other machine's next text keeps it, as the other machine's text this
// machine's changes replaced in the sync folder, not as this computer's
// changes that never reached it.
TEST_F(DataHelperSyncTest, APulledTextThatAStartWithoutTheNotesFolderSentOverIsKeptAsTheOtherMachines) {
    NoteMachine a(sync_.path());
    NoteMachine b(sync_.path());
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(b.start());
    ASSERT_TRUE(b.save(QStringLiteral("B's text")));
    ASSERT_TRUE(tick());
    ASSERT_EQ(support::readFile(a.noteFile()), "B's text");

    const fs::path folder = a.noteFile().parent_path();
    const fs::path away = scratch_ / "unmounted";
    a.relaunch([&] { fs::rename(folder, away); });
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(a.save(QStringLiteral("A's note made afresh")));
    ASSERT_EQ(recordText(), "A's note made afresh");
    a.relaunch([&] {
        fs::remove_all(folder);
        fs::rename(away, folder);
    });
    ASSERT_TRUE(a.start());
    b.helper().pullIfEnabled();
    ASSERT_TRUE(settle());
    ASSERT_TRUE(b.save(QStringLiteral("B's next text")));

    std::vector<scrivloom::KeptNoteText> told;
    a.helper().setDidKeepNoteText([&told](const scrivloom::KeptNoteText& kept) { told.push_back(kept); });
    ::testing::internal::CaptureStderr();
    a.helper().pullIfEnabled();
    ASSERT_TRUE(settle());
    const std::string said = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(support::readFile(a.noteFile()), "B's next text");
    EXPECT_EQ(keptUnsentCopies(a.noteFile()), std::vector<std::string>{"B's text"}) << said;
    ASSERT_EQ(told.size(), 1u) << said;
    EXPECT_EQ(told[0].kind, scrivloom::KeptNoteText::Kind::ReplacedRecord);
    const std::vector<scrivloom::KeptNoteText> listed = a.helper().keptTextsNotTold();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].kind, scrivloom::KeptNoteText::Kind::ReplacedRecord);
}

TEST_F(DataHelperSyncTest, ASaveThatCouldNotWriteTheNoteReachesTheNoteFromTheRecordAtTheNextTick) {
    NoteMachine a(sync_.path());
    NoteMachine b(sync_.path());
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(b.start());
    ASSERT_TRUE(a.save(QStringLiteral("before")));

    // The note's folder takes no write (a full disk) while the sync folder does.
    a.defaults().setString((scratch_ / "missing" / "text.txt").string(), "customFilePath");
    ASSERT_TRUE(a.save(QStringLiteral("typed on a full disk")));
    a.defaults().removeObject("customFilePath");
    ASSERT_EQ(support::readFile(a.noteFile()), "before");
    ASSERT_EQ(recordText(), "typed on a full disk");

    ASSERT_TRUE(tick());
    EXPECT_EQ(support::readFile(a.noteFile()), "typed on a full disk");
    EXPECT_EQ(recordText(), "typed on a full disk");
    EXPECT_EQ(support::readFile(b.noteFile()), "typed on a full disk");

    // A's next edit builds on the text the note file now holds.
    ASSERT_TRUE(
        a.save(QString::fromStdString(support::readFile(a.noteFile())) + QStringLiteral(", then more")));
    ASSERT_TRUE(tick());
    EXPECT_EQ(recordText(), "typed on a full disk, then more");
    EXPECT_EQ(support::readFile(b.noteFile()), "typed on a full disk, then more");
}

// The note file cannot take a pulled text (a full disk): the editor is still
// handed it, but the process may end before any save writes it. The next
// start must bring the text in from the record again, not take the older
// note file for it and let A's next save go over the other machine's words.
TEST_F(DataHelperSyncTest, APulledTextTheNoteFileCouldNotTakeIsPulledAgainAtTheNextStart) {
    NoteMachine a(sync_.path());
    NoteMachine b(sync_.path());
    ASSERT_NO_FATAL_FAILURE(bWritesAfterA(a, b));
    {
        const editor_test::FullDisk full(only(a.noteFile()));
        ASSERT_TRUE(tick());
    }
    ASSERT_EQ(lastHanded(a), QStringLiteral("before, and words from B"));
    ASSERT_EQ(support::readFile(a.noteFile()), "before");

    a.relaunch();
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(tick());
    EXPECT_EQ(support::readFile(a.noteFile()), "before, and words from B");
    ASSERT_NO_FATAL_FAILURE(expectASaveOfAGoesOnFromBsWords(a));
}

// A start that finds the note's folder missing (a share not mounted yet)
// makes the note afresh there and pulls the other machine's record into it.
// Once the share is back with the note as it was, that note does not hold
// the record this machine took for known: the next start pulls the record
// again, and the next save does not go over the other machine's words. The
// note that came back held the text known before, which is not kept as
// changes that never reached the sync folder.
TEST_F(DataHelperSyncTest, ARecordPulledIntoANoteMadeAfreshIsPulledAgainOnceTheNoteItCoveredIsBack) {
    NoteMachine a(sync_.path());
    NoteMachine b(sync_.path());
    ASSERT_NO_FATAL_FAILURE(bWritesAfterA(a, b));
    const fs::path folder = a.noteFile().parent_path();
    const fs::path away = scratch_ / "away";

    a.relaunch([&] { fs::rename(folder, away); });
    EXPECT_EQ(a.helper().loadText(), QString());
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(tick());
    ASSERT_EQ(support::readFile(a.noteFile()), "before, and words from B");

    a.relaunch([&] {
        fs::remove_all(folder);
        fs::rename(away, folder);
    });
    EXPECT_EQ(a.helper().loadText(), QStringLiteral("before"));
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(tick());
    EXPECT_EQ(support::readFile(a.noteFile()), "before, and words from B");
    EXPECT_EQ(keptUnsentCopies(a.noteFile()), std::vector<std::string>{})
        << "the note came back as the sync folder last gave it: nothing of this machine's to keep";
    ASSERT_NO_FATAL_FAILURE(expectASaveOfAGoesOnFromBsWords(a));
}

// The editor saves the text it was handed while the note file still takes
// nothing: that text is the record's, so nothing of this machine is unsent,
// and once the disk has room the tick brings the record in, keeps no copy
// and sends nothing over it.
TEST_F(DataHelperSyncTest, TheEditorsSaveOfAPulledTextTheNoteFileCouldNotTakeSendsNothing) {
    NoteMachine a(sync_.path());
    NoteMachine b(sync_.path());
    ASSERT_NO_FATAL_FAILURE(bWritesAfterA(a, b));
    const std::optional<ck::Record> written = record();
    ASSERT_TRUE(written.has_value());
    {
        const editor_test::FullDisk full(only(a.noteFile()));
        ASSERT_TRUE(tick());
        ASSERT_EQ(lastHanded(a), QStringLiteral("before, and words from B"));
        std::atomic<bool> saved{false};
        a.helper().save(
            *lastHanded(a), [&saved](const scrivloom::SaveResult&) { saved = true; },
            scrivloom::SaveSource::PulledText);
        ASSERT_TRUE(runUntil([&saved] { return saved.load(); }));
        ASSERT_TRUE(settle());
        EXPECT_FALSE(a.defaults().boolForKey("textChangedSinceUpload"));
    }
    ASSERT_TRUE(tick());
    EXPECT_EQ(support::readFile(a.noteFile()), "before, and words from B");
    EXPECT_EQ(record()->recordChangeTag(), written->recordChangeTag());
    EXPECT_TRUE(keptUnsentCopies(a.noteFile()).empty());
}

// The save runs in a child process whose files may not grow past 64 KiB, so
// the note's write of a longer edit ends it with SIGXFSZ, as a kill in the
// middle of the write would. The settings file must already say that the
// edit was never sent, or the next start would take the note as in step.
TEST_F(DataHelperSyncTest, AProcessEndedWhileWritingTheNoteLeavesTheMarkOfUnsentChanges) {
    // Machine A started again over the home words[1], with the sync folder
    // words[0]: it saves "sent", then a long edit under the limit.
    const support::FreshProcess editing([](const support::PartInput& input) {
        NoteMachine a(input.words().at(1), input.words().at(0), false, &platform::Dispatch::main());
        ASSERT_TRUE(a.start());
        ASSERT_TRUE(a.save(QStringLiteral("sent")));
        const rlimit smallFiles{64 * 1024, 64 * 1024};
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &smallFiles), 0);
        a.helper().save(QStringLiteral("a line of a long edit\n").repeated(10000));
        a.helper().waitForSaves();
    });
    NoteMachine a(sync_.path(), false, &platform::Dispatch::main());
    const support::ChildEnd end = editing.run({sync_.path().string(), a.home().string()});
    ASSERT_TRUE(end.endedBy(SIGXFSZ)) << "the save ended in a write, " << end.describe();
    EXPECT_EQ(support::readFile(a.noteFile()), "sent") << "the write was cut short";
    EXPECT_TRUE(platform::UserDefaults(a.defaults().file()).boolForKey("textChangedSinceUpload"));
}

TEST_F(DataHelperSyncTest, APulledTextKeepsUnsentChangesBesideTheNote) {
    NoteMachine a(sync_.path());
    ASSERT_TRUE(a.start());
    a.defaults().setBool(false, "userSyncEnabled");
    ASSERT_TRUE(a.save(QStringLiteral("saved with sync off")));
    a.defaults().setBool(true, "userSyncEnabled");
    a.defaults().setBool(true, "textChangedSinceUpload");
    ck::Record newer("ckTextContentsKey", DataHelper::noteRecordID());
    const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    newer.setMetadata({now, now + std::chrono::seconds(5), "remote", std::nullopt});
    ::testing::internal::CaptureStderr();
    a.helper().handleFetchedRecord(QStringLiteral("remote text"), newer);
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(settle());
    EXPECT_EQ(support::readFile(a.noteFile()), "remote text");
    EXPECT_EQ(keptUnsentCopies(a.noteFile()), std::vector<std::string>{"saved with sync off"});
}

TEST_F(DataHelperSyncTest, ASaveWhileAPullIsOnItsWayIsWhatTheRecordTheNoteAndTheEditorHold) {
    NoteMachine a(sync_.path());
    NoteMachine b(sync_.path());
    ASSERT_TRUE(a.save(QStringLiteral("first")));
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(b.start());
    ASSERT_TRUE(b.save(QStringLiteral("R from B")));
    const std::size_t handedBefore = a.received().size();

    // A's tick and A's save come while the store is busy, so the fetch and the
    // upload wait on its queue together, the fetch first.
    std::promise<void> busy;
    ck::serviceQueue().async([held = busy.get_future().share()] { held.wait(); });
    a.helper().pullIfEnabled();
    std::atomic<bool> saved{false};
    a.helper().save(QStringLiteral("L typed on A"), [&](const scrivloom::SaveResult&) { saved = true; });
    busy.set_value();
    ASSERT_TRUE(runUntil([&] { return saved.load(); }));
    ASSERT_TRUE(settle());

    // A's editor shows what was typed there, unless a text was handed to it.
    const auto shownOnA = [&] {
        return (a.received().size() > handedBefore ? a.received().back() : QStringLiteral("L typed on A"))
            .toStdString();
    };
    EXPECT_EQ(recordText(), support::readFile(a.noteFile()));
    EXPECT_EQ(recordText(), shownOnA());
    ASSERT_TRUE(tick());
    ASSERT_TRUE(tick());
    EXPECT_EQ(recordText(), support::readFile(a.noteFile()));
    EXPECT_EQ(recordText(), shownOnA());
    EXPECT_EQ(recordText(), support::readFile(b.noteFile()));
    // The record that A's save went over, unread, is A's to keep.
    if (recordText() != "R from B") {
        EXPECT_EQ(keptUnsentCopies(a.noteFile()), std::vector<std::string>{"R from B"});
    }
}

TEST_F(DataHelperSyncTest, SavesMadeWhileTheWriterIsBusyAreWrittenAndUploadedOnceWithTheLastText) {
    NoteMachine a(sync_.path(), false, &platform::Dispatch::main());
    ASSERT_TRUE(a.save(QStringLiteral("first")));
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(a.save(QStringLiteral("second")));
    const std::optional<std::int64_t> counterBefore = record()->changeCounter();
    ASSERT_TRUE(counterBefore);

    // The writer runs nothing until the main queue is drained: the three
    // saves are all made while it is busy.
    std::vector<bool> written;
    for (const char* text : {"third", "fourth", "fifth"}) {
        a.helper().save(QString::fromUtf8(text), [&written](const scrivloom::SaveResult& result) {
            written.push_back(result.written());
        });
    }
    ASSERT_TRUE(runUntil([&] { return written.size() == 3; }));
    ASSERT_TRUE(settle());
    EXPECT_EQ(written, std::vector<bool>(3, true));
    EXPECT_EQ(support::readFile(a.noteFile()), "fifth");
    EXPECT_EQ(recordText(), "fifth");
    EXPECT_EQ(record()->changeCounter(), *counterBefore + 1) << "one upload for the three saves";
    EXPECT_TRUE(isEmptyFolder(a.uploads()));
}

// The bytes this process has handed to write calls so far.
std::uint64_t bytesWritten() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value) {
        if (key == "wchar:") {
            return value;
        }
    }
    return 0;
}

// A note of about `bytes` bytes of UTF-8 with accents, emoji and line breaks.
QString noteOfSize(std::size_t bytes) {
    const QString line =
        QString::fromUtf8("accents \xC3\xA9 \xC3\xBC, emoji \xF0\x9F\x8C\x8D, a tab\tand words\n");
    return line.repeated(qsizetype(bytes / std::size_t(line.toUtf8().size())));
}

TEST_F(DataHelperSyncTest, ASaveWithSyncOnWritesTheNoteAndTheRecordAndNothingMore) {
    NoteMachine a(sync_.path());
    ASSERT_TRUE(a.start());
    const QString text = noteOfSize(4 << 20);
    const std::uint64_t before = bytesWritten();
    ASSERT_TRUE(a.save(text));
    const std::uint64_t written = bytesWritten() - before;
    ASSERT_EQ(recordText(), text.toStdString());
    const std::uint64_t note = fs::file_size(a.noteFile());
    const std::uint64_t stored = fs::file_size(recordFile());
    // The settings and the store's small files are all that may come on top.
    EXPECT_LE(written, note + stored + (64 << 10))
        << "the note " << note << " bytes, its record " << stored << " bytes, written " << written;
    EXPECT_TRUE(isEmptyFolder(a.uploads()));
}

// A save hashes its text once, on the writer, whatever happens next: the
// hash of a long note costs as much as writing it, and the store's queue
// that uploads is the one every pull waits on. With sync off it is not
// hashed at all.
TEST_F(DataHelperSyncTest, ASaveHashesItsTextOnceOnTheWriterAndNotAtAllWithSyncOff) {
    const std::shared_ptr<platform::Queue> writer = platform::Dispatch::makeSerialQueue("test.note-writer");
    NoteMachine a(sync_.path(), false, writer.get());
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(a.save(QStringLiteral("uploaded once")));
    a.takeDigests();
    struct Case {
        const char* what;
        bool syncOn;
        bool unsentChanges;
        const char* text;
        std::vector<bool> digests;
    };
    const Case cases[] = {
        {"a new text, uploaded", true, false, "a new text", {true}},
        {"the text the record holds, not uploaded", true, false, "a new text", {true}},
        {"a text saved with unsent changes waiting", true, true, "after a failed upload", {true}},
        {"sync off", false, false, "written while sync is off", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        a.defaults().setBool(c.syncOn, "userSyncEnabled");
        a.defaults().setBool(c.unsentChanges, "textChangedSinceUpload");
        ASSERT_TRUE(a.save(QString::fromUtf8(c.text)));
        EXPECT_EQ(a.takeDigests(), c.digests);
        EXPECT_EQ(support::readFile(a.noteFile()), c.text);
        if (c.syncOn) {
            EXPECT_EQ(recordText(), c.text);
            EXPECT_EQ(a.defaults().stringForKey("lastKnownTextRecordDigest"),
                      DataHelper::textDigest(QString::fromUtf8(c.text)));
        }
    }
}

TEST_F(DataHelperSyncTest, TicksThatFindTheKnownRecordWriteNothing) {
    NoteMachine a(sync_.path());
    NoteMachine b(sync_.path());
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(b.start());
    const QString text = noteOfSize(2 << 20);
    ASSERT_TRUE(a.save(text));
    ASSERT_TRUE(tick());
    ASSERT_EQ(lastHanded(b), text);
    const std::size_t handed = b.received().size();

    const std::uint64_t before = bytesWritten();
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(tick());
    }
    EXPECT_LE(bytesWritten() - before, std::uint64_t(64 << 10)) << "a tick copied the record's asset";
    EXPECT_EQ(b.received().size(), handed);

    // A record that changed is still brought over whole.
    ASSERT_TRUE(a.save(QStringLiteral("changed on A")));
    ASSERT_TRUE(tick());
    EXPECT_EQ(lastHanded(b), QStringLiteral("changed on A"));
    EXPECT_EQ(support::readFile(b.noteFile()), "changed on A");
}

TEST_F(DataHelperSyncTest, ASavedRecordIsByteForByteWhatTheStoreWritesForItsText) {
    NoteMachine a(sync_.path());
    ASSERT_TRUE(a.start());
    const QString text = noteOfSize(100 << 10);
    ASSERT_TRUE(a.save(text));
    const ck::Record saved = *record();
    // The record of the same text in an asset file of its own, with the
    // saved record's dates, tag and counter.
    const fs::path asset = scratch_ / "asset";
    support::writeFile(asset, text.toUtf8().toStdString());
    ck::Record reference(saved.recordType(), saved.recordID());
    reference.setObject("ckTextContentsKey", ck::Asset(asset));
    reference.setMetadata(saved.metadata());
    const fs::path referenceFile = scratch_ / "reference.record";
    ASSERT_FALSE(ck::writeRecordFile(referenceFile, reference));
    EXPECT_EQ(support::readFile(recordFile()), support::readFile(referenceFile));
}

TEST_F(DataHelperSyncTest, ASaveAfterAPulledTextIsWrittenButBeforeTheEditorHasItIsWhatEveryoneKeeps) {
    NoteMachine a(sync_.path());
    NoteMachine b(sync_.path());
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(b.start());
    ASSERT_TRUE(a.save(QStringLiteral("R from A")));
    const std::size_t handedBefore = b.received().size();

    // B's pull runs on the store's queue while B's main thread is busy: the
    // pulled text is in B's note file, its hand-over to B's editor waits.
    b.helper().pullIfEnabled();
    for (int round = 0; round < 8; ++round) {
        std::promise<void> reached;
        ck::serviceQueue().async([&reached] { reached.set_value(); });
        reached.get_future().wait();
    }
    ASSERT_EQ(support::readFile(b.noteFile()), "R from A");
    // B's editor, which has not seen that text, saves what was typed there.
    ASSERT_TRUE(b.save(QStringLiteral("L typed on B")));

    const std::string shownOnB =
        (b.received().size() > handedBefore ? b.received().back() : QStringLiteral("L typed on B"))
            .toStdString();
    EXPECT_EQ(shownOnB, support::readFile(b.noteFile()));
    EXPECT_EQ(shownOnB, recordText());
    ASSERT_TRUE(tick());
    EXPECT_EQ(recordText(), support::readFile(a.noteFile()));
    EXPECT_EQ(recordText(), "L typed on B") << "the later edit is the last writer";
    // The pulled text that B's save went over before B's editor had it.
    EXPECT_EQ(keptUnsentCopies(b.noteFile()), std::vector<std::string>{"R from A"});
}

TEST_F(DataHelperSyncTest, AMachineThatJoinsAFolderKeepsItsOwnNoteBesideTheRecordItAdopts) {
    struct Case {
        std::string ownNote;
        std::vector<std::string> kept;
    };
    const Case cases[] = {
        {"B's own note, never synced", {"B's own note, never synced"}},
        {"", {}},
        {"A's note", {}},
    };
    for (const Case& c : cases) {
        support::TempDir folder;
        NoteMachine a(folder.path());
        ASSERT_TRUE(a.save(QStringLiteral("A's note")));
        ASSERT_TRUE(a.start());

        // B was used without sync, then is pointed at the folder.
        NoteMachine b;
        b.defaults().setBool(false, "userSyncEnabled");
        ASSERT_TRUE(b.save(QString::fromStdString(c.ownNote)));
        b.defaults().setString(folder.path().string(), "syncFolderPath");
        b.defaults().setBool(true, "userSyncEnabled");
        std::vector<std::string> told;
        b.helper().setDidKeepNoteText([&told](const scrivloom::KeptNoteText& kept) {
            EXPECT_EQ(kept.kind, scrivloom::KeptNoteText::Kind::UnsentChanges);
            told.push_back(support::readFile(kept.keptIn));
        });
        ::testing::internal::CaptureStderr();
        ASSERT_TRUE(b.start());
        ASSERT_TRUE(tick());
        ASSERT_TRUE(tick());
        const std::string said = ::testing::internal::GetCapturedStderr();

        EXPECT_EQ(support::readFile(b.noteFile()), "A's note") << c.ownNote;
        EXPECT_EQ(keptUnsentCopies(b.noteFile()), c.kept) << c.ownNote;
        std::size_t lines = 0;
        for (std::size_t at = said.find("kept in"); at != std::string::npos;
             at = said.find("kept in", at + 1)) {
            ++lines;
        }
        EXPECT_EQ(lines, c.kept.size()) << "said once: " << said;
        EXPECT_EQ(told, c.kept) << "told the window once, with the copy: " << c.ownNote;
        EXPECT_EQ(support::readFile(a.noteFile()), "A's note") << "B's note was not sent over A's";
    }
}

TEST_F(DataHelperSyncTest, EveryLaunchOfTheSameDataHomeUploadsItsEdits) {
    NoteMachine a(sync_.path());
    NoteMachine b(sync_.path());
    ASSERT_TRUE(a.save(QStringLiteral("written at the first launch")));
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(b.start());
    for (int launch = 2; launch <= 5; ++launch) {
        a.relaunch();
        a.helper().loadText();
        ASSERT_TRUE(a.start());
        const std::string before = record()->recordChangeTag();
        const QString edit = QStringLiteral("edited at launch %1").arg(launch);
        ASSERT_TRUE(a.save(edit));
        EXPECT_NE(record()->recordChangeTag(), before) << "launch " << launch;
        EXPECT_EQ(recordText(), edit.toStdString());
        ASSERT_TRUE(tick());
        EXPECT_EQ(support::readFile(b.noteFile()), edit.toStdString());
    }
}

TEST_F(DataHelperSyncTest, AMachineThatCannotCopyTheFetchedRecordStillUploadsItsEditsAtEveryLaunch) {
    NoteMachine a(sync_.path());
    NoteMachine b(sync_.path());
    ASSERT_TRUE(a.save(QStringLiteral("written at the first launch")));
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(b.start());
    // Where fetched records are copied can no longer be written (a full or
    // broken cache folder): the record is there, but no fetch brings it.
    fs::remove_all(a.fetchedAssets());
    support::writeFile(a.fetchedAssets(), "in the way");
    for (int launch = 2; launch <= 4; ++launch) {
        a.relaunch();
        a.helper().loadText();
        ::testing::internal::CaptureStdout();
        ASSERT_TRUE(a.start());
        const QString edit = QStringLiteral("edited at launch %1").arg(launch);
        ASSERT_TRUE(a.save(edit));
        ASSERT_TRUE(tick());
        const std::string said = ::testing::internal::GetCapturedStdout();
        EXPECT_TRUE(a.helper().readyToSync.load()) << "launch " << launch << ": " << said;
        EXPECT_EQ(a.helper().syncFailure(), std::nullopt);
        EXPECT_EQ(recordText(), edit.toStdString()) << "launch " << launch;
        EXPECT_EQ(support::readFile(b.noteFile()), edit.toStdString()) << "launch " << launch;
    }
}

// A broken cache must not cut a machine off from the others' edits either:
// its own uploads would then go over edits it never saw.
TEST_F(DataHelperSyncTest, AMachineThatCannotCopyIntoItsCacheStillReceivesTheOtherMachinesEdits) {
    NoteMachine a(sync_.path());
    NoteMachine b(sync_.path());
    ASSERT_TRUE(a.save(QStringLiteral("first")));
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(b.start());
    fs::remove_all(a.fetchedAssets());
    support::writeFile(a.fetchedAssets(), "in the way");
    a.relaunch();
    a.helper().loadText();
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(b.save(QStringLiteral("edited on the other machine")));
    ASSERT_TRUE(tick());
    a.helper().pullIfEnabled();
    ASSERT_TRUE(tick());
    EXPECT_EQ(support::readFile(a.noteFile()), "edited on the other machine");
    EXPECT_EQ(recordText(), "edited on the other machine");
}

TEST_F(DataHelperSyncTest, ARecordRemovedWhileSyncIsReadyIsMadeAgainFromTheNote) {
    NoteMachine a(sync_.path());
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(a.save(QStringLiteral("still here")));
    fs::remove(recordFile());
    ASSERT_TRUE(tick());
    EXPECT_EQ(recordText(), "still here");
}

TEST_F(DataHelperSyncTest, ARecordPutBackOlderIsReplacedByTheNoteBeforeAnotherMachineSavesOverIt) {
    NoteMachine a(sync_.path());
    NoteMachine b(sync_.path());
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(b.start());
    ASSERT_TRUE(b.save(QStringLiteral("theirs")));
    a.helper().pullIfEnabled();
    ASSERT_TRUE(settle());
    ASSERT_EQ(lastHanded(a), QStringLiteral("theirs"));
    const std::string older = support::readFile(recordFile());
    ASSERT_TRUE(a.save(QStringLiteral("theirs, and mine")));
    ASSERT_EQ(recordText(), "theirs, and mine");

    // A sync tool puts back the record as it was before this machine's save.
    fs::remove(recordFile());
    support::writeFile(recordFile(), older);
    a.helper().pullIfEnabled();
    ASSERT_TRUE(settle());
    EXPECT_EQ(recordText(), "theirs, and mine");
    EXPECT_EQ(a.received().size(), 1u);

    // The other machine, which never had this machine's text, saves over
    // what it finds: this machine's text is still somewhere.
    ASSERT_TRUE(b.save(QStringLiteral("theirs, again")));
    a.helper().pullIfEnabled();
    ASSERT_TRUE(settle());
    std::vector<std::string> places = {recordText(), support::readFile(a.noteFile()),
                                       support::readFile(b.noteFile())};
    for (const NoteMachine* machine : {&a, &b}) {
        for (const fs::path& copy : editor_test::keptCopies(machine->noteFile(), ".")) {
            places.push_back(support::readFile(copy));
        }
    }
    EXPECT_THAT(places, ::testing::Contains("theirs, and mine"));
}

// A sync tool puts back an earlier save of this machine: sending the note
// again over it loses no words, so nothing is kept and nothing is told as
// another computer's text. Any save of this machine counts, not only its last.
TEST_F(DataHelperSyncTest, AnEarlierSaveOfThisMachinePutBackIsReplacedByTheNoteWithNothingKept) {
    NoteMachine a(sync_.path());
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(a.save(QStringLiteral("alpha")));
    const std::string older = support::readFile(recordFile());
    ASSERT_TRUE(a.save(QStringLiteral("alpha beta")));
    ASSERT_TRUE(a.save(QStringLiteral("alpha beta gamma")));

    fs::remove(recordFile());
    support::writeFile(recordFile(), older);
    a.helper().pullIfEnabled();
    ASSERT_TRUE(settle());
    EXPECT_EQ(recordText(), "alpha beta gamma");
    EXPECT_THAT(editor_test::keptCopies(a.noteFile(), "."), ::testing::IsEmpty());
}

// A pulled text the full note folder could not take lives in the editor
// alone, its record not yet known; a sync tool that puts back a record older
// than it must not replace it there, and once the note file holds it, it is
// the text that goes back to the sync folder over the older record.
TEST_F(DataHelperSyncTest, ARecordOlderThanAPulledTextTheNoteFileCouldNotTakeDoesNotReplaceIt) {
    NoteMachine a(sync_.path());
    NoteMachine b(sync_.path());
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(a.save(QStringLiteral("before")));
    ASSERT_TRUE(b.start());
    ASSERT_TRUE(b.save(QStringLiteral("before, B's first")));
    const std::string older = support::readFile(recordFile());
    ASSERT_TRUE(b.save(QStringLiteral("before, B's first, B's second")));
    {
        const editor_test::FullDisk full(only(a.noteFile()));
        ASSERT_TRUE(tick());
        ASSERT_EQ(lastHanded(a), QStringLiteral("before, B's first, B's second"));
        ASSERT_EQ(support::readFile(a.noteFile()), "before");

        fs::remove(recordFile());
        support::writeFile(recordFile(), older);
        ASSERT_TRUE(tick());
        EXPECT_EQ(lastHanded(a), QStringLiteral("before, B's first, B's second"));
    }
    // The editor's save of the text it holds finds room now.
    std::atomic<bool> saved{false};
    a.helper().save(
        *lastHanded(a), [&saved](const scrivloom::SaveResult&) { saved = true; },
        scrivloom::SaveSource::PulledText);
    ASSERT_TRUE(runUntil([&saved] { return saved.load(); }));
    ASSERT_TRUE(settle());
    ASSERT_EQ(support::readFile(a.noteFile()), "before, B's first, B's second");
    ASSERT_TRUE(tick());
    EXPECT_EQ(recordText(), "before, B's first, B's second");
    EXPECT_EQ(lastHanded(a), QStringLiteral("before, B's first, B's second"));
}

TEST_F(DataHelperSyncTest, SavesWithinOneSecondAreToldApartByTheirChangeTag) {
    NoteMachine a(sync_.path());
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(a.save(QStringLiteral("mine")));
    const ck::Record mine = *record();
    const auto sameSecond = [&](const std::string& tag) {
        ck::Record record("ckTextContentsKey", DataHelper::noteRecordID());
        record.setMetadata({mine.creationDate(), mine.modificationDate(), tag, mine.changeCounter()});
        return record;
    };
    a.helper().handleFetchedRecord(QStringLiteral("my own again"), sameSecond(mine.recordChangeTag()));
    ASSERT_TRUE(settle());
    EXPECT_TRUE(a.received().empty());
    // Another process saved in the same second and its rename came last.
    a.helper().handleFetchedRecord(QStringLiteral("theirs"), sameSecond("theirs"));
    ASSERT_TRUE(settle());
    EXPECT_EQ(a.received(), std::vector<QString>{QStringLiteral("theirs")});
    a.helper().handleFetchedRecord(QStringLiteral("theirs"), sameSecond("theirs"));
    ASSERT_TRUE(settle());
    EXPECT_EQ(a.received().size(), 1u);
}

TEST_F(DataHelperSyncTest, ARecordOfAnOlderWriterIsAppliedAndTheSavesAfterItCountOnFromIt) {
    NoteMachine a(sync_.path());
    NoteMachine b(sync_.path());
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(b.start());
    ASSERT_TRUE(a.save(QStringLiteral("from A")));
    ASSERT_TRUE(tick());

    // A machine that still runs an older version replaces the record: no
    // counter, a date by its own clock, a minute ahead.
    ck::Record older("ckTextContentsKey", DataHelper::noteRecordID());
    support::writeFile(scratch_ / "older-asset", "from an older version");
    older.setObject("ckTextContentsKey", ck::Asset(scratch_ / "older-asset"));
    const ck::Date dated =
        std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()) + std::chrono::minutes(1);
    older.setMetadata({dated, dated, "olderwriter00001", std::nullopt});
    ASSERT_FALSE(ck::writeRecordFile(recordFile(), older).has_value());
    ASSERT_TRUE(tick());
    EXPECT_EQ(support::readFile(a.noteFile()), "from an older version");
    EXPECT_EQ(support::readFile(b.noteFile()), "from an older version");

    ASSERT_TRUE(b.save(QStringLiteral("B after it")));
    ASSERT_TRUE(record()->changeCounter());
    EXPECT_GT(*record()->changeCounter(), ck::dateOrder(dated));
    ASSERT_TRUE(tick());
    EXPECT_EQ(support::readFile(a.noteFile()), "B after it");
}

TEST_F(DataHelperSyncTest, ARecordFromTheFutureIsAppliedAndTheNextSaveStillWins) {
    NoteMachine a(sync_.path());
    NoteMachine b(sync_.path());
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(b.start());
    // A record from a broken clock (or a damaged file) dated 9999, without a
    // counter, as an older writer leaves it.
    const auto future = platform::PropertyList::parseXml("<date>9999-12-31T23:59:59Z</date>");
    ASSERT_TRUE(future);
    ck::Record broken("ckTextContentsKey", DataHelper::noteRecordID());
    const ck::Date farAway = *future->get<platform::PlistDate>();
    broken.setMetadata({farAway, farAway, "broken", std::nullopt});
    const ck::Date known = a.helper().lastKnownTextRecordDate();
    a.helper().handleFetchedRecord(QStringLiteral("from the future"), broken);
    ASSERT_TRUE(settle());
    EXPECT_EQ(a.received(), std::vector<QString>{QStringLiteral("from the future")});
    EXPECT_EQ(a.helper().lastKnownTextRecordDate(), known) << "a date that far ahead is not kept";
    a.helper().handleFetchedRecord(QStringLiteral("from the future"), broken);
    ASSERT_TRUE(settle());
    EXPECT_EQ(a.received().size(), 1u) << "applied once";

    // A save on the other machine, dated now, still comes after it.
    ASSERT_TRUE(b.save(QStringLiteral("dated now")));
    const auto saved = record()->modificationDate();
    ASSERT_TRUE(saved);
    EXPECT_LT(std::chrono::abs(*saved - std::chrono::system_clock::now()), std::chrono::minutes(1));
    ASSERT_TRUE(tick());
    EXPECT_EQ(support::readFile(a.noteFile()), "dated now");
}

TEST_F(DataHelperSyncTest, AMachineWhoseClockRunsDaysAheadStaysInStepBothWays) {
    NoteMachine a(sync_.path());
    NoteMachine b(sync_.path());
    b.setClockLead(std::chrono::hours(48));
    ASSERT_TRUE(a.save(QStringLiteral("from A")));
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(b.start());
    ASSERT_EQ(support::readFile(b.noteFile()), "from A");

    // B's records carry dates two days ahead of A's clock; A's saves that
    // follow them are still the later ones. Then B's clock is put right, and
    // its saves, now dated before its earlier ones, still come after them.
    const std::chrono::hours leads[] = {std::chrono::hours(48), std::chrono::hours(48),
                                        std::chrono::hours(0)};
    for (int round = 0; round < 3; ++round) {
        b.setClockLead(leads[round]);
        const QString fromB = QStringLiteral("B's edit %1").arg(round);
        ASSERT_TRUE(b.save(fromB));
        ASSERT_TRUE(tick());
        EXPECT_EQ(support::readFile(a.noteFile()), fromB.toStdString());
        EXPECT_EQ(lastHanded(a), fromB);

        const QString fromA = QStringLiteral("A after ") + fromB;
        ASSERT_TRUE(a.save(fromA));
        ASSERT_TRUE(tick());
        EXPECT_EQ(recordText(), fromA.toStdString());
        EXPECT_EQ(support::readFile(b.noteFile()), fromA.toStdString());
        EXPECT_EQ(lastHanded(b), fromA);
    }

    // In step, nothing goes back and forth.
    const ck::Record settled = *record();
    const std::size_t handedToA = a.received().size();
    const std::size_t handedToB = b.received().size();
    ASSERT_TRUE(tick());
    ASSERT_TRUE(tick());
    EXPECT_EQ(record()->recordChangeTag(), settled.recordChangeTag());
    EXPECT_EQ(a.received().size(), handedToA);
    EXPECT_EQ(b.received().size(), handedToB);
}

// A note file too large to open is the person's text, left unread: no pull
// replaces it, and nothing typed in its place goes to the other machines in
// its name. The program itself never saves a note past the limit; an older
// version or another program may have left one there, with the switch on or
// off (the parameter). A limit of a few hundred bytes lets the note be real
// text just past it.
class NoteTooLargeToOpenTest : public DataHelperSyncTest, public ::testing::WithParamInterface<bool> {};

TEST_P(NoteTooLargeToOpenTest, IsNeitherReplacedByAPullNorSpokenForByAnUpload) {
    constexpr std::uint64_t kLimit = 600;
    NoteMachine a(sync_.path());
    NoteMachine b(sync_.path());
    b.setLargestNote(kLimit);
    // Three bytes of UTF-8 a character: one character more than the limit holds.
    const QString large(qsizetype(kLimit / 3 + 1), QChar(0x4E00));
    fs::create_directories(b.noteFile().parent_path());
    support::writeFile(b.noteFile(), large.toStdString());
    ASSERT_GT(fs::file_size(b.noteFile()), kLimit);
    const auto stamp = scrivloom::fileStamp(b.noteFile());
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(a.save(QStringLiteral("from A")));

    b.defaults().setBool(GetParam(), "userSyncEnabled");
    EXPECT_TRUE(b.helper().loadText().isEmpty());
    ASSERT_TRUE(b.start());
    b.defaults().setBool(true, "userSyncEnabled");
    ASSERT_TRUE(tick());
    ASSERT_TRUE(b.save(QStringLiteral("typed on B")));
    EXPECT_FALSE(b.lastSave().written());
    ASSERT_TRUE(a.save(QStringLiteral("later, from A")));
    const std::string tag = record()->recordChangeTag();
    ASSERT_TRUE(tick());

    EXPECT_EQ(scrivloom::fileStamp(b.noteFile()), stamp) << "the refused note was written over";
    EXPECT_EQ(support::readFile(b.noteFile()), large.toStdString());
    EXPECT_TRUE(b.received().empty()) << "a pulled text went in place of the refused note";
    EXPECT_TRUE(keptUnsentCopies(b.noteFile()).empty());
    EXPECT_EQ(record()->recordChangeTag(), tag);
    EXPECT_EQ(recordText(), "later, from A");
    EXPECT_TRUE(a.received().empty());
}

INSTANTIATE_TEST_SUITE_P(WrittenWithTheSwitchOffOrOn, NoteTooLargeToOpenTest, ::testing::Bool());

// A record of the note as another writer may leave it in the sync folder:
// `field` (the XML of one value) as its text field, `tag` as its change tag,
// counted after `after`.
std::string recordXml(const std::string& field, const std::string& tag, std::int64_t after) {
    return "<plist><dict><key>recordName</key><string>ckNoteRecordName</string>"
           "<key>recordType</key><string>ckTextContentsKey</string>"
           "<key>recordChangeTag</key><string>" +
           tag + "</string><key>recordChangeCounter</key><integer>" + std::to_string(after + 1) +
           "</integer><key>fields</key><dict><key>ckTextContentsKey</key>" + field + "</dict></dict></plist>";
}

std::string assetXml(const QByteArray& bytes) {
    return "<dict><key>asset</key><data>" + bytes.toBase64().toStdString() + "</data></dict>";
}

// The smallest note limit of a machine in these tests, so that a text past
// it is a few bytes long.
constexpr std::uint64_t kSmallNoteLimit = 1000;

struct UnreadableRecord {
    std::string name;
    std::string field;
    std::string tag;
    // The bytes kept beside the note: the record's text as it came, where
    // it is data; nothing for the record file as it is.
    std::optional<std::string> keptText;
};

std::string nestedArrays(int depth) {
    std::string xml;
    for (int i = 0; i < depth; ++i) {
        xml += "<array>";
    }
    xml += "<string>bottom</string>";
    for (int i = 0; i < depth; ++i) {
        xml += "</array>";
    }
    return xml;
}

const std::string kTag = "0123456789abcdef";

const UnreadableRecord kUnreadableRecords[] = {
    {"TextNotUtf8", assetXml("caf\xE9 au lait"), kTag, "caf\xE9 au lait"},
    {"TextLargerThanANote", assetXml(QByteArray(kSmallNoteLimit + 1, 'x')), kTag,
     std::string(kSmallNoteLimit + 1, 'x')},
    {"BadBase64", "<dict><key>asset</key><data>QUJD$EVG</data></dict>", kTag, std::nullopt},
    {"TextAsAString", "<string>a text, not data</string>", kTag, std::nullopt},
    {"TextAsAnInteger", "<integer>7</integer>", kTag, std::nullopt},
    {"DataOutsideAnAsset", "<data>QUJD</data>", kTag, std::nullopt},
    {"NestedTwentyThousandDeep", "<dict><key>asset</key>" + nestedArrays(20'000) + "</dict>", kTag,
     std::nullopt},
    {"ChangeTagOfFiveMebibytes", assetXml("a good text"), std::string(std::size_t(5) << 20, 'a'),
     std::nullopt},
};

// A newer record that brings no text this machine can take: whether it
// comes while the machine runs or is there when it starts (the parameter's
// second part), its bytes are kept beside the note, and the window told,
// once, before the next save goes over it in the sync folder.
class UnreadableRecordTest : public DataHelperSyncTest,
                             public ::testing::WithParamInterface<std::tuple<UnreadableRecord, bool>> {};

TEST_P(UnreadableRecordTest, IsKeptBesideTheNoteAndToldBeforeTheNextSaveReplacesIt) {
    const auto& [unreadable, atStart] = GetParam();
    NoteMachine a(sync_.path());
    a.setLargestNote(kSmallNoteLimit);
    std::vector<scrivloom::KeptNoteText> told;
    a.helper().setDidKeepNoteText([&told](const scrivloom::KeptNoteText& kept) { told.push_back(kept); });
    const auto placeRecord = [&] {
        const std::int64_t after = orderToPass();
        const std::string xml = recordXml(unreadable.field, unreadable.tag, after);
        support::writeFile(recordFile(), xml);
        return unreadable.keptText.value_or(xml);
    };
    ::testing::internal::CaptureStderr();
    const std::string kept = placeAroundStart(a, atStart, placeRecord);
    ASSERT_TRUE(tick());
    ASSERT_TRUE(a.save(QStringLiteral("mine, saved after the record came")));
    ASSERT_TRUE(tick());
    const std::string said = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(support::readFile(a.noteFile()), "mine, saved after the record came");
    EXPECT_TRUE(a.received().empty());
    EXPECT_EQ(recordText(), "mine, saved after the record came");
    const std::vector<fs::path> copies = editor_test::keptCopies(a.noteFile(), ".unreadable-");
    ASSERT_EQ(copies.size(), 1u) << said;
    EXPECT_TRUE(support::readFile(copies[0]) == kept) << "the kept bytes are not the record's";
    EXPECT_EQ(modeOf(copies[0]), 0600u);
    ASSERT_EQ(told.size(), 1u) << said;
    EXPECT_EQ(told[0].kind, scrivloom::KeptNoteText::Kind::UnreadableRecord);
    EXPECT_EQ(told[0].file, recordFile());
    EXPECT_EQ(told[0].keptIn, copies[0]);
    EXPECT_FALSE(told[0].why.empty());
    EXPECT_NE(said.find(copies[0].string()), std::string::npos) << said;
    EXPECT_EQ(scrivloom::keptNoteTextNotice(told[0]).toStdString(),
              "The note from the sync folder could not be read. " + told[0].why +
                  ". What it holds is kept unchanged in " + copies[0].string() +
                  ", and the next save of this note replaces it in the sync folder.");
}

INSTANTIATE_TEST_SUITE_P(NewerRecords, UnreadableRecordTest,
                         ::testing::Combine(::testing::ValuesIn(kUnreadableRecords), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<UnreadableRecord, bool>>& info) {
                             return std::get<0>(info.param).name +
                                    (std::get<1>(info.param) ? "AtStart" : "WhileRunning");
                         });

// What a symbolic link in the record's place may lead to. Sync tools carry
// links from other machines, so the target can be anything on this one.
enum class LinkTarget { OutsideSecret, RecordElsewhere, Folder, Nowhere };

std::string linkTargetName(const ::testing::TestParamInfo<std::tuple<LinkTarget, bool>>& info) {
    const char* names[] = {"OutsideSecret", "RecordElsewhere", "Folder", "Nowhere"};
    return std::string(names[int(std::get<0>(info.param))]) +
           (std::get<1>(info.param) ? "AtStart" : "WhileRunning");
}

// A record file that is a link is a damaged record: nothing is read through
// it, neither as the note nor into the copy kept beside the note, which
// holds where the link led; the window is told once, and the next save puts
// a record in the link's place, leaving its target as it was.
class RecordLinkTest : public DataHelperSyncTest,
                       public ::testing::WithParamInterface<std::tuple<LinkTarget, bool>> {};

TEST_P(RecordLinkTest, IsADamagedRecordAndNothingIsReadThroughIt) {
    const auto& [target, atStart] = GetParam();
    const std::string secret = "SECRET bytes of another file on this machine";
    const std::string outsideText = "text of a record kept outside the sync folder";
    const fs::path outside = scratch_ / "elsewhere";
    fs::create_directories(outside);
    const fs::path secretFile = outside / "secret.txt";
    support::writeFile(secretFile, secret);
    const fs::path recordElsewhere = outside / "ckNoteRecordName.record";
    const fs::path folder = outside / "folder";
    fs::create_directories(folder);
    std::string outsideRecord;
    NoteMachine a(sync_.path());
    std::vector<scrivloom::KeptNoteText> told;
    a.helper().setDidKeepNoteText([&told](const scrivloom::KeptNoteText& kept) { told.push_back(kept); });
    const auto placeLink = [&] {
        const std::int64_t after = orderToPass();
        outsideRecord = recordXml(assetXml(QByteArray::fromStdString(outsideText)), kTag, after);
        support::writeFile(recordElsewhere, outsideRecord);
        const fs::path targets[] = {secretFile, recordElsewhere, folder, outside / "missing"};
        const fs::path& to = targets[int(target)];
        // The link takes the record's place at once, as a sync tool's rename does.
        const fs::path link = scratch_ / "link";
        fs::create_symlink(to, link);
        fs::rename(link, recordFile());
        return to.string();
    };
    ::testing::internal::CaptureStderr();
    const std::string linkedTo = placeAroundStart(a, atStart, placeLink);
    ASSERT_TRUE(tick());
    EXPECT_TRUE(a.received().empty()) << "a text read through the link became the note";
    EXPECT_EQ(support::readFile(a.noteFile()), "mine");
    ASSERT_TRUE(a.save(QStringLiteral("mine, saved after the link came")));
    ASSERT_TRUE(tick());
    const std::string said = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(support::readFile(a.noteFile()), "mine, saved after the link came");
    EXPECT_TRUE(a.received().empty());
    EXPECT_FALSE(fs::is_symlink(recordFile())) << "the save did not put a record in the link's place";
    EXPECT_EQ(recordText(), "mine, saved after the link came");
    EXPECT_EQ(support::readFile(secretFile), secret) << "the link's target was written through it";
    EXPECT_EQ(support::readFile(recordElsewhere), outsideRecord);
    EXPECT_TRUE(fs::is_empty(folder));
    const std::vector<fs::path> copies = editor_test::keptCopies(a.noteFile(), ".unreadable-");
    ASSERT_EQ(copies.size(), 1u) << said;
    EXPECT_EQ(support::readFile(copies[0]), linkedTo) << "the copy holds more than where the link led";
    EXPECT_EQ(modeOf(copies[0]), 0600u);
    // Nothing the link led to reached any file of this machine.
    for (const auto& entry : fs::recursive_directory_iterator(a.home())) {
        if (entry.is_regular_file()) {
            const std::string bytes = support::readFile(entry.path());
            EXPECT_EQ(bytes.find(secret), std::string::npos) << entry.path();
            EXPECT_EQ(bytes.find(outsideText), std::string::npos) << entry.path();
            EXPECT_EQ(bytes.find(outsideRecord), std::string::npos) << entry.path();
        }
    }
    ASSERT_EQ(told.size(), 1u) << said;
    EXPECT_EQ(told[0].kind, scrivloom::KeptNoteText::Kind::LinkedRecord);
    EXPECT_EQ(told[0].file, recordFile());
    EXPECT_EQ(told[0].keptIn, copies[0]);
    EXPECT_NE(told[0].why.find("link"), std::string::npos) << told[0].why;
    EXPECT_NE(said.find(copies[0].string()), std::string::npos) << said;
    // The window says what was kept: where the link led, not what is there.
    EXPECT_EQ(scrivloom::keptNoteTextNotice(told[0]).toStdString(),
              "The note from the sync folder could not be read. " + told[0].why +
                  ". Nothing was read through the link: the path it leads to is kept in " +
                  copies[0].string() +
                  ", and the next save of this note puts a record in its place in the sync folder.");
}

INSTANTIATE_TEST_SUITE_P(EachTarget, RecordLinkTest,
                         ::testing::Combine(::testing::Values(LinkTarget::OutsideSecret,
                                                              LinkTarget::RecordElsewhere, LinkTarget::Folder,
                                                              LinkTarget::Nowhere),
                                            ::testing::Bool()),
                         linkTargetName);

// Another writer replaces the record again and again, and every third
// time it is cut short for a moment (a sync tool writing in place): each
// such record is read again once the folder has been quiet a while before it
// counts as damaged. A record that ends whole keeps nothing and says
// nothing; one that ends cut short is kept once and told once.
TEST_F(DataHelperSyncTest, ARecordDamagedForAMomentAgainAndAgainIsKeptAndToldOnceAtMost) {
    const struct {
        const char* name;
        int changes;
        std::size_t kept;
    } rows[] = {{"ends whole", 31, 0}, {"ends cut short", 30, 1}};
    for (const auto& row : rows) {
        support::TempDir sync;
        NoteMachine a(sync.path());
        NoteMachine b(sync.path());
        const fs::path record = sync.path() / "ckNoteRecordName.record";
        std::vector<scrivloom::KeptNoteText> told;
        a.helper().setDidKeepNoteText([&told](const scrivloom::KeptNoteText& kept) { told.push_back(kept); });
        ASSERT_TRUE(a.save(QStringLiteral("mine")));
        ASSERT_TRUE(a.start());
        ASSERT_TRUE(b.start());
        ::testing::internal::CaptureStderr();
        for (int change = 0; change < row.changes; ++change) {
            if (change % 3 == 2) {
                const std::string whole = support::readFile(record);
                support::writeFile(record, whole.substr(0, whole.size() / 2));
            } else {
                ASSERT_TRUE(b.save(QStringLiteral("b's text %1").arg(change)));
            }
            // What the folder's watch does at each change.
            a.helper().pullIfEnabled();
            ASSERT_TRUE(settle());
            advance(0.01);
        }
        advance(5);
        ASSERT_TRUE(settle());
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(editor_test::keptCopies(a.noteFile(), ".unreadable-").size(), row.kept) << row.name << said;
        EXPECT_EQ(told.size(), row.kept) << row.name;
    }
}

// Until what a record that brings no text this machine can take held is
// kept, nothing replaces it: neither a file cut short nor a whole record
// whose text is too large for a note or not UTF-8 (another machine's words
// all the same). Once the note's folder takes a copy again, the next save
// keeps it and goes over it.
TEST_F(DataHelperSyncTest, ARecordWhoseTextCannotBeKeptBesideTheNoteIsNotReplaced) {
    const struct {
        const char* name;
        // The record's field, or nothing for a file cut short.
        std::optional<std::string> field;
        // What the sync failure says.
        const char* failure;
        // What the copy holds: the record's text, or the file as it is.
        std::optional<std::string> kept;
    } rows[] = {
        {"cut short", std::nullopt, "could not be kept aside", std::nullopt},
        {"too large", assetXml(QByteArray(kSmallNoteLimit + 1, 'x')), "could not be kept beside the note",
         std::string(kSmallNoteLimit + 1, 'x')},
        {"not UTF-8", assetXml("caf\xE9 au lait"), "could not be kept beside the note", "caf\xE9 au lait"},
        {"not data", "<string>a text, not data</string>", "could not be kept beside the note", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        support::TempDir sync;
        const fs::path record = sync.path() / "ckNoteRecordName.record";
        NoteMachine a(sync.path());
        a.setLargestNote(kSmallNoteLimit);
        fs::create_directories(a.noteFile().parent_path());
        support::SmallFilesystem small(a.noteFile().parent_path(), std::size_t(1) << 20);
        if (!small.mounted()) {
            GTEST_SKIP() << "a file system cannot be mounted here";
        }
        ASSERT_TRUE(a.save(QStringLiteral("mine")));
        ASSERT_TRUE(a.start());
        const auto counter = editor_test::noteRecordIn(sync.path(), scratch_ / "assets")->changeCounter();
        const std::string placed = row.field ? recordXml(*row.field, kTag, counter.value_or(0))
                                             : "<plist><dict><key>recordName</key><string>ckNote";
        support::writeFile(record, placed);
        ASSERT_TRUE(small.setReadOnly(true));
        ::testing::internal::CaptureStderr();
        ASSERT_TRUE(tick());
        ASSERT_TRUE(a.save(QStringLiteral("mine, saved while no copy could be made")));
        ASSERT_TRUE(tick());
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(support::readFile(record) == placed) << "the record was replaced\n" << said;
        ASSERT_TRUE(a.helper().syncFailure().has_value());
        EXPECT_NE(a.helper().syncFailure()->find(row.failure), std::string::npos)
            << *a.helper().syncFailure();

        ASSERT_TRUE(small.setReadOnly(false));
        ASSERT_TRUE(a.save(QStringLiteral("mine, saved once a copy could be made")));
        EXPECT_EQ(editor_test::noteRecordTextIn(sync.path(), scratch_ / "assets"),
                  "mine, saved once a copy could be made");
        const std::vector<fs::path> copies = editor_test::keptCopies(a.noteFile(), ".unreadable-");
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_TRUE(support::readFile(copies[0]) == row.kept.value_or(placed))
            << "the copy is not the record's";
        EXPECT_FALSE(a.helper().syncFailure().has_value());
        ASSERT_TRUE(settle());
    }
}

}  // namespace
