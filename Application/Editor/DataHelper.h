#pragma once

#include <QString>
#include <QUrl>
#include <atomic>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Application/Editor/NoteSnapshot.h"
#include "Application/Editor/SaveResult.h"
#include "Application/Editor/SaveSource.h"
#include "Application/Editor/TextFile.h"
#include "Application/Editor/TextFileURL.h"
#include "Application/Editor/UnreadableNotes.h"
#include "Application/Editor/UnusableNotePlace.h"
#include "Platform/CloudKit/Container.h"
#include "Platform/CloudKit/Record.h"
#include "Platform/CloudKit/RecordDates.h"
#include "Platform/Foundation/Dispatch.h"

namespace platform {
class UserDefaults;
}

namespace scrivloom {

// The one note: its file, and its copy as one record in the sync folder.
//
// The file side: loadText reads the note (creating an empty one on first use),
// save writes the whole text atomically as UTF-8 and then uploads it. A note
// file that does not read as text is never written over unseen: its bytes are
// kept beside it first (UnreadableNotes.h).
//
// The sync side keeps the note in step with the record "ckNoteRecordName"
// (type and asset field "ckTextContentsKey") in the folder under the setting
// settings::syncFolderPath() (empty: no account). The last writer wins: a save uploads
// the whole note; a pull — every 30 s, on activation, and whenever the
// record file changes — applies a record other than the one last known
// (settings::lastKnownTextRecordChangeTag()) that is not older than it: records are
// ordered by their change counters (RecordOrder.h), the last known one's kept
// in settings::lastKnownTextRecordChangeCounter(), never by comparing the clocks of
// the machines, so a machine whose clock runs ahead or behind neither loses
// its saves nor keeps the others' out. settings::lastKnownTextRecordDate() keeps the
// known record's date (a date more than a day ahead of the clock is not
// kept). A save with sync on sets settings::textChangedSinceUpload() until an upload of it
// succeeds; while it is set, a pull uploads the note instead (so a failed
// upload is retried at the next tick), first keeping the record's text beside
// the note when another machine wrote it meanwhile (UnreadableNotes.h); a pull
// that a save overtakes applies nothing (the save's upload comes after it),
// and a pulled text that replaces such changes anyway keeps them beside the
// note (UnreadableNotes.h), as is a pulled text that a save made before the
// editor had it goes over. A record that went missing while sync was ready
// is made again from the note, and one older than the last known (a sync
// tool put an earlier record back) is replaced by the note as unsent changes
// are, its text kept beside the note first unless this machine wrote it. A
// record that brings no text this machine can take (a damaged file, a text
// that is not data, not UTF-8 or UTF-16, or larger than a note) is kept beside
// the note, and the window told, as it is
// pulled and, for a damaged file, before any save replaces it. Pulls and uploads happen only with the setting
// settings::userSyncEnabled() on; with it off nothing is written to the sync folder,
// not even the first record. A text that was pulled is handed to
// didFetchNewData and written to the note file, never uploaded back: a save
// of the text last pulled or uploaded (settings::lastKnownTextRecordDigest(), its
// SHA-256) sends nothing.
//
// The store calls back on its own queue; only didFetchNewData is moved to the
// main queue. Saves are written on the note's writer, a serial queue; a
// pulled text is written on the store's queue, one write of the note at a
// time: it never lands after an edit saved since its pull began, and it is
// not handed to the editor when an edit was saved after it was written (the
// save, of a text typed without it, goes over it, and the pulled text is
// kept beside the note and the window told). A pulled text that the editor
// saves again is no edit (SaveSource.h). The fields are safe to use from
// any thread.
class DataHelper : public std::enable_shared_from_this<DataHelper> {
public:
    // Where one instance keeps its things: the application's, or a second
    // machine's in tests.
    struct Environment {
        std::function<platform::UserDefaults&()> defaults;
        // The application's folder (created when missing).
        std::function<std::string()> applicationFolder;
        // Where the asset file of an upload is written (and removed after it).
        std::filesystem::path uploadFolder;
        // Where the store copies the asset of a fetched record.
        std::filesystem::path fetchedAssetFolder;
        // The application's cache folder: the last place a text is kept that
        // the note file could not take (keepNoteNotSaved). Empty: none.
        std::filesystem::path cacheFolder;
        // Whether startSync also watches the sync folder for changes.
        bool observeSyncFolder = true;
        // This machine's wall clock (empty: the system's).
        platform::cloudkit::WallClock wallClock;
        // The queue that writes the saves, not owned (null: a serial queue
        // of the instance's own). Tests on the manual clock pass the main
        // queue, whose items run as the clock is advanced.
        platform::Queue* writer = nullptr;
        // How a text is told apart from the one the record last held (empty:
        // textDigest). Called on the thread that compares or stores it.
        std::function<std::string(const QString& text)> digest;
        // The most bytes the note may hold (NoteSize.h): what loadText opens,
        // what a pulled text may be and what a save writes, one measure, so
        // that a note this instance wrote is never refused at its next load.
        // Smaller in tests.
        std::uint64_t largestNote = kLargestNote;
    };

    // The application's settings and folders.
    static Environment standardEnvironment();

    // The shared instance, made on first use with standardEnvironment() and
    // kept until the process ends.
    static DataHelper& shared();
    // A separate instance.
    static std::shared_ptr<DataHelper> make(Environment environment);

    ~DataHelper();
    DataHelper(const DataHelper&) = delete;
    DataHelper& operator=(const DataHelper&) = delete;

    // ----- The note file

    // Constants::textFileURL() for this instance's settings and folder.
    QUrl textFileURL() const;
    // The environment's largestNote: the editor's note takes no change past it.
    std::uint64_t largestNote() const { return environment_.largestNote; }

    // The note's text. A missing file is created empty (failures dropped) and
    // answers ""; a file that does not read as text answers "" and its bytes
    // are kept beside it (didKeepNoteText is told where). A file whose text
    // would take more than largestNote() bytes as a note (oversizeNote,
    // TextFile.h: a larger file, or UTF-16 text larger as UTF-8) is left
    // unread and answers "", and noteRefusal() says why: while it is in the
    // note's place no save writes over it and nothing is sent to the sync
    // folder in its name. A place that cannot hold the note
    // (unusableNotePlace, UnusableNotePlace.h: a folder, a device, a missing
    // folder, a symbolic link that leads nowhere) is looked at first and kept
    // in unusablePlace(); one left unopened answers "" without a file made
    // or read there, and noteRefusal() says why. Saves and pulled texts then
    // write nothing there, and nothing is sent to the sync folder in the
    // note's name, while the place still cannot hold the note or holds a file
    // this run never read (a share mounted since, with the note on it); a
    // place found empty and usable again takes saves as a missing note does.
    // A record taken for known while the note file was one this start made
    // afresh, a record being known (a share not mounted yet, a folder
    // renamed away), is forgotten by a later load that finds the note file
    // holding another text (the share mounted since, with the older note):
    // the next pull weighs it again, as it weighs any newer record, rather
    // than the next save going over it.
    QString loadText();
    // Why the last loadText() left the note file unread (oversizeNote,
    // TextFile.h, or a place left unopened); nothing when it read it, or
    // found none.
    std::optional<std::string> noteRefusal() const;
    // Why the place the last loadText() looked at cannot hold the note;
    // nothing when it can. For the window to say at once.
    std::optional<UnusableNotePlace> unusablePlace() const;

    // Removes the temporary files that saves killed mid-write left beside
    // the note file (platform::removeLeftoverTemporaries). Called when the
    // editor opens the note, before this process saves anything.
    void removeInterruptedSaves();

    // Keeps `text`, a pulled text that an edit made while it waited replaced,
    // beside the note file, or where keepNoteNotSaved keeps what the note's
    // folder does not take; didKeepNoteText is told where (UnreadableNotes.h).
    // Answers whether it is kept.
    bool keepPulledTextAside(const QString& text);

    using SaveCompletion = std::function<void(const SaveResult& result)>;

    // Hands `note` to the note's writer, a serial queue of this instance,
    // and returns at once: saves are written one after another in the order
    // they were made, and the text is taken out of the snapshot there, never
    // on the caller's thread. A note file whose bytes this save had to keep
    // aside (it does not read as text) is not written over by it: the save
    // fails saying where they are, didKeepNoteText is told, and the
    // next save writes. Saves made while an earlier one is being
    // written wait as one: only the last of them is written (to the same
    // note file; a save to another file waits on its own), and each of
    // their completions gets that write's outcome. The writer writes the
    // note file (a file that does not read as text is kept aside first; one
    // this instance read as text or wrote, and that has not changed since,
    // is not read again) and then hands the text to upload, which calls
    // `completion`, on the writer or the store's queue, once with the
    // outcome of the write. A text that would take more than largestNote()
    // bytes is neither written nor uploaded: the save fails saying so
    // (oversizeSaveFailure, NoteSize.h), the note file keeps its last text,
    // which the next start opens, and a save of the text cut back down
    // writes. Otherwise `completion` runs at once when sync is off or not
    // ready, else after the upload. With sync on, a text
    // equal to that of the record last pulled or uploaded is not uploaded
    // (`completion` runs at once), unless unsent changes are waiting; with
    // it off, the text is not compared at all. When the note file could not
    // be written, the text is still uploaded but not taken as the last known
    // record, so the next pull writes it to the note file and hands it to
    // didFetchNewData.
    // A save of a pulled text (`source`, SaveSource.h) is no edit: it does
    // not count as a save made after a pull, and when a newer pull wrote its
    // text to the note file before the writer took this save, nothing is
    // written or uploaded (the newer text is on its way to the editor);
    // `completion` then runs with success.
    void save(const NoteSnapshot& note, SaveCompletion completion = {}, SaveSource source = SaveSource::Edit);
    // The same with a text as it is.
    void save(const QString& text, SaveCompletion completion = {}, SaveSource source = SaveSource::Edit);

    // What the editor does in place of a save while `pulled`, a text that
    // sync wrote to the note file, waits to replace `note`, a text of the
    // editor's that no save wrote (typing the paragraph rearranging covered
    // before its save came): `note` is kept beside the note file
    // (keepUnsavedText, UnreadableNotes.h) and didKeepNoteText is told
    // where, so that the person loses it neither to the pulled text nor to
    // a quit. It runs on the note's writer after the saves made before it,
    // and waitForSaves waits for it too. A text equal to `pulled`, or to the
    // one this call kept last, is not kept again; nor is a text the sync
    // folder held (wasInSyncFolder: an undo or a restore back to a text
    // pulled or sent, a note left as the text pulled before a preview),
    // which holds nothing typed here. `completion` runs on the writer, with
    // success once the text is kept or needs no keeping, else with why it
    // could not be kept.
    void keepUnsavedBesideNote(const NoteSnapshot& note, const QString& pulled, SaveCompletion completion);
    // The same at once, on the calling thread: for a pulled text about to
    // replace `text`, changes of the editor that no save wrote. Answers
    // false only when `text` needed keeping and could not be kept.
    bool keepUnsavedNow(const QString& text, const QString& pulled);

    // Keeps `text`, the note's changes that the note file could not take
    // (`why`), for an end of the process that asks nothing (the display
    // went away, so no window can): in the first place that takes it
    // (keepNotSavedText, UnreadableNotes.h), tried in this order: beside the
    // note, where the person looks for it and for every other kept text;
    // the application's folder, where the note lives unless another path was
    // chosen; the settings' folder, which nothing clears; the cache folder
    // last, which cleaning tools may empty. Standard error says where, and
    // didKeepNoteText is told (the next start says it, as below). A copy
    // kept earlier that holds the same text, in any of those places, counts:
    // nothing new is kept or told, and that copy stays listed for the next
    // start, or is listed again when its notice was dismissed. Answers
    // whether it is kept.
    bool keepNoteNotSaved(const QString& text, const std::string& why);
    // Keeps `text` as keepNoteNotSaved does, for a quit that asks next and
    // whose question says where: didKeepNoteText is not told. The copy stays
    // listed as not told (the next start says it) until keptTextTold. For a
    // quit that a signal asked for, which the same signal again, or the
    // session's end, may cut short before anyone answers. Answers what was
    // kept and where; nothing when no place took it. Where a copy kept
    // earlier (for another cause, or an earlier end) holds the same text,
    // that copy is the answer, and `keptEarlier`, when given, is set: that
    // copy is its cause's to change or take off the list.
    std::optional<KeptNoteText> keepNoteNotSavedForQuestion(const QString& text, const std::string& why,
                                                            bool* keptEarlier = nullptr);

    // Blocks until every save made so far has written the note file (or
    // failed to); the uploads that follow are not waited for. For the end of
    // the process, which must not cut a save short. Never call it from a
    // completion of save().
    void waitForSaves();

    // Why the latest save could not write the note file; nothing when it
    // could, or before the first save. Known as soon as the write ended,
    // which may be long before an upload lets the save's completion run.
    std::optional<std::string> writeFailure() const;

    // ----- Sync

    using PullCompletion =
        std::function<void(std::optional<QString> text, std::optional<platform::cloudkit::Record> record)>;

    // Makes sure the note record exists and sets readyToSync: a record that is
    // found makes the instance ready; when there is none and settings::userSyncEnabled()
    // is on, a record made from the note file is saved (its date stored), and
    // a failure of that save becomes syncFailure(). A save refused
    // because the record exists after all (the fetch failed for another
    // reason) makes the instance ready too. `completion` runs exactly once.
    void checkAccountStatus(std::function<void()> completion = {});

    // With syncEnabled and settings::userSyncEnabled() on: the account check when not
    // ready, else a pull handled by handleFetchedRecord.
    void pullIfEnabled();

    // Fetches the record and reads its asset as text. `completion` gets the
    // text and the record; the record alone when its field or its asset is
    // missing or unreadable; nothing and nothing when sync is off, not ready
    // (an account check is started), the folder is unusable, or the record is
    // missing or damaged. A record that brings a text this machine cannot
    // take (not data, neither UTF-8 nor UTF-16, larger than largestNote()),
    // or a damaged one, is kept beside the note first and didKeepNoteText
    // told where (keepUnreadableRecord, UnreadableNotes.h), once for each.
    // A damaged one is first read again once the sync folder has been quiet
    // for a second (on the dispatch clock), and kept only if it is damaged
    // still: another writer may be in the middle of replacing it.
    void pull(PullCompletion completion);

    // Applies a pulled text whose record is newer than the last known one:
    // writes the note file, stores the record as known once the note file
    // holds its text (one that could not take it, a full disk, leaves the
    // record to be pulled again, at the next tick or start), and calls
    // didFetchNewData on the main queue. Nothing is uploaded. A note that
    // holds a text the sync folder never had (unsent saves, or the note of a
    // machine that joins a folder another machine's record is in) is kept
    // beside it first (UnreadableNotes.h) and one line says where.
    // `saveGenerationAtPull`, when given, counts the edits saved before the
    // pull began: after a later one nothing is applied, since that save's
    // upload, which follows the fetch, makes the note the newer record. The
    // text is not handed to didFetchNewData when an edit was saved after it
    // was written: that save goes over it, and it is kept beside the note
    // (keepPulledTextAside) instead.
    void handleFetchedRecord(std::optional<QString> text, std::optional<platform::cloudkit::Record> record,
                             std::optional<std::uint64_t> saveGenerationAtPull = std::nullopt);

    // Uploads `text` as the note record (saveOverKnownRecord: over a
    // record another machine wrote since this one last took it in only once
    // that record's text is kept beside the note) and, when `asKnown`,
    // stores the saved record as the last known one (false when the note
    // file could not take `text`). `linked`, when given, is a file in the
    // upload folder that holds `text` as the note file does (a link to the
    // note just written), taken as the record's asset in place of a new one.
    // `digest`, when given, is digestOf(`text`), already computed: the text
    // is then not hashed again. `completion` runs exactly once; the asset
    // file is removed afterwards, whatever happened.
    void upload(const QString& text, std::function<void()> completion = {}, bool asKnown = true,
                std::optional<std::filesystem::path> linked = std::nullopt,
                std::optional<std::string> digest = std::nullopt);

    // A record of the note: `text` in UTF-8 in a new asset file named by a
    // fresh UUID in the upload folder. Nothing when the file cannot be written.
    std::optional<platform::cloudkit::Record> makeNoteRecord(const QString& text);

    // What the 30 s timer runs: a pull when ready, else the account check.
    // Also renews the watch of the sync folder when that changed or went away.
    void syncTick();

    // What the editor does when its view loads: the account check, then
    // syncEnabled, the repeating 30 s timer (in syncTimer, on the main queue),
    // the watch of the sync folder, and a first pull.
    void startSync();

    // The date in settings::lastKnownTextRecordDate(), or the distant past.
    platform::cloudkit::Date lastKnownTextRecordDate() const;

    // The SHA-256 of the UTF-16 units of `text`, in lowercase hexadecimal:
    // what settings::lastKnownTextRecordDigest() holds.
    static std::string textDigest(const QString& text);

    // The record "ckNoteRecordName".
    static const platform::cloudkit::RecordID& noteRecordID();
    // Earlier than any record: the first whole second a Date can hold (a
    // nanosecond clock reaches back to 1677, not to the year 1).
    static platform::cloudkit::Date distantPast();

    // ----- State

    // Set once the editor's first account check completed; pulls need it.
    std::atomic<bool> syncEnabled{false};
    // Set once the note record is known to exist; never cleared.
    std::atomic<bool> readyToSync{false};

    using FetchedTextHandler = std::function<void(const QString& text)>;
    // Receives a newer pulled text, on the main queue.
    void setDidFetchNewData(FetchedTextHandler handler);
    FetchedTextHandler didFetchNewData() const;

    std::shared_ptr<platform::TimerSource> syncTimer() const;
    void setSyncTimer(std::shared_ptr<platform::TimerSource> timer);

    // Why the note's record could not be written to the sync folder the last
    // time that was tried (the first record, or an upload); nothing once one
    // was written or the record was found. Retried at every tick, but said
    // once through the "scrivloom.sync" log each time it changes.
    std::optional<std::string> syncFailure() const;
    using KeptNoteHandler = std::function<void(const KeptNoteText& kept)>;
    // Receives, on the main queue, each text kept beside the note and where
    // (KeptNoteText, UnreadableNotes.h): the bytes of a note file that does
    // not read as text, each time they are kept aside (a load, a save or a
    // pulled text meeting such a file), and a text that sync replaced.
    // Nothing is written over an unreadable file before the handler has been
    // called for it: the save or pull that kept its bytes leaves it as it
    // is, and a later one writes.
    void setDidKeepNoteText(KeptNoteHandler handler);
    KeptNoteHandler didKeepNoteText() const;
    // Each text kept is listed in the settings (UntoldKeptTexts.h) before
    // its file is there, and stays listed until keptTextTold says that the
    // person dismissed a notice of it on a window on the screen: one kept
    // while the application ended, or before its notice was answered, is
    // said by the next start. The texts listed whose kept files are there,
    // oldest first.
    std::vector<KeptNoteText> keptTextsNotTold();
    void keptTextTold(const KeptNoteText& kept);

    using PassedOverPathHandler = std::function<void(const std::string& why, const QUrl& noteFile)>;
    // Receives, on the main queue, why settings::customFilePath() was passed
    // over and the note file used instead, its usual place
    // (Constants::noteFilePlace): once each time the note's place is worked
    // out with a setting passed over after it was taken, was missing, or was
    // passed over for another reason.
    void setDidPassOverCustomPath(PassedOverPathHandler handler);
    PassedOverPathHandler didPassOverCustomPath() const;

    using SyncFailureHandler = std::function<void(const std::optional<std::string>& failure)>;
    // Receives syncFailure() each time it changes, on the main queue.
    void setDidChangeSyncFailure(SyncFailureHandler handler);
    SyncFailureHandler didChangeSyncFailure() const;

private:
    explicit DataHelper(Environment environment);

    platform::UserDefaults& defaults() const;
    bool userSyncEnabled() const;
    // The sync folder's store, whose saves keep a damaged record file beside
    // the note before they replace it (keepRecordBesideNote).
    platform::cloudkit::Container container();
    // The note record's file in `store`'s folder.
    static std::filesystem::path noteRecordFile(const platform::cloudkit::Container& store);
    // Keeps `source` (`record`, the note's record file, or the text it
    // brought) beside the note, as keepUnreadableRecord does, and tells
    // didKeepNoteText; answers whether it is kept.
    bool keepRecordBesideNote(const std::filesystem::path& source, const std::filesystem::path& record,
                              const std::string& why);
    // The text of `record`, read from the file `recordFile`; nothing when it
    // has none that this machine can take, which is then kept beside the
    // note (keepRecordBesideNote). `kept`, when given, is set to false only
    // when the record holds something that could be neither read nor kept.
    std::optional<QString> recordText(const platform::cloudkit::Record& record,
                                      const std::filesystem::path& recordFile, bool* kept = nullptr);
    platform::cloudkit::Date now() const;
    std::string digestOf(const QString& text) const;
    // The change order of the last known record (RecordOrder.h).
    std::int64_t lastKnownOrder() const;
    void storeLastKnownTextRecordDate(std::optional<platform::cloudkit::Date> date);
    // Stores the record's order, date and change tag, and `digest`, the
    // digest of its text, as the last known.
    void storeLastKnownRecord(const platform::cloudkit::Record& record, const std::string& digest);
    // Whether `text` is the text of the last known record.
    bool isLastKnownText(const QString& text) const;
    // Whether `digest` is the digest of the last known record's text.
    bool isLastKnownDigest(const std::string& digest) const;
    // Whether `digest` is that of a text the sync folder held as this
    // machine knew it: the last known record's, or one this instance pulled
    // or sent since it was made, or the one known before its first (the
    // latest kSyncedTextsRemembered of them).
    bool wasInSyncFolder(const std::string& digest) const;
    // Adds `digest` to the texts wasInSyncFolder knows.
    void rememberSyncedText(const std::string& digest);
    bool isNewerThanLastKnown(const platform::cloudkit::Record& record) const;
    // Whether `record` is older than the last known one: the sync folder
    // went back (a sync tool put an earlier record in place), and the text
    // this machine last took in or wrote is in no record there.
    bool isOlderThanLastKnown(const platform::cloudkit::Record& record) const;
    // Whether a record of change order `order` is older than the one whose
    // text the latest pull handed to the editor while the note file could
    // not take it (unwrittenPull_).
    bool isOlderThanUnwrittenPull(std::int64_t order) const;
    // That record, once the editor's save wrote its text to the note file,
    // and forgotten; nothing when there is none.
    std::optional<platform::cloudkit::Record> takeUnwrittenPull();
    // The setting settings::textChangedSinceUpload(): a save whose upload has not
    // succeeded yet.
    bool hasUnsentChanges() const;
    // Whether the note `file` holds changes that the sync folder never had
    // and that a `pulled` text would replace; a note too large to read is
    // taken to hold them.
    bool holdsTextNeverSynced(const std::filesystem::path& file, const QString& pulled) const;
    // Keeps the note `file`, which holdsTextNeverSynced found to hold changes,
    // before a pulled text replaces it; `kept` is set when a copy was made.
    // Kept as this computer's unsent changes, unless no save marked any and
    // the note is a text this machine pulled (wasPulledHere): then a save of
    // this machine that never wrote this note file (a start without the
    // note's folder sent a note made afresh) replaced the other machine's
    // text in the sync folder, and it is kept as such. Answers false when it
    // could not be kept.
    bool keepNoteBeforePull(const std::filesystem::path& file, std::optional<KeptNoteText>* kept);
    // Whether `digest` is that of one of the last kPulledTextsRemembered
    // texts this machine pulled from the sync folder, in this run or an
    // earlier one (settings::pulledTextDigests()).
    bool wasPulledHere(const std::string& digest) const;
    // Adds `digest` to the texts wasPulledHere knows.
    void rememberPulledText(const std::string& digest);
    static constexpr std::size_t kPulledTextsRemembered = 16;
    void markUnsentChanges();
    // Uploads the note after a fetch of the record; the upload keeps the
    // record's text beside the note when another machine wrote it meanwhile.
    void sendUnsentChanges();
    void saveFirstRecord(std::function<void()> completion);
    using RecordSaveCompletion = std::function<void(const std::optional<platform::cloudkit::Record>& saved,
                                                    const std::optional<platform::cloudkit::Error>& error)>;
    // Saves `record`, the note's record holding `text`, to `store`, and
    // hands `completion` the record saved or why it was not, on the store's
    // queue. Never over a record this machine has not taken in: the save is
    // based on the last known record, and when another machine wrote the
    // record since (a save overtook the pull that would have brought it, or
    // went over a pulled text the editor had not taken yet), that record's
    // text is kept beside the note and the window told
    // (keepReplacedRecordText, UnreadableNotes.h) before the save goes over
    // it; a text that could not be kept is not replaced, and the save fails.
    void saveOverKnownRecord(const platform::cloudkit::Container& store, platform::cloudkit::Record record,
                             const QString& text, RecordSaveCompletion completion);
    // The save of saveOverKnownRecord, based on the change tag `record` carries.
    void putRecord(const platform::cloudkit::Container& store, platform::cloudkit::Record record,
                   const QString& text, RecordSaveCompletion completion);
    // What saveOverKnownRecord does when the store refused the save: keeps
    // the stored record's text, unless this machine wrote that record (its
    // last save, or an earlier one a sync tool put back), and saves again
    // over that record.
    void keepRecordBeforeReplacing(const platform::cloudkit::Container& store,
                                   platform::cloudkit::Record record, const QString& text,
                                   RecordSaveCompletion completion);
    // What the writer does for the first save waiting.
    void writeWaitingSave();
    // What the writer does for keepUnsavedBesideNote.
    SaveResult keepUnsaved(const QString& text, const QString& pulled);
    // What the writer does for save().
    void writeNote(const std::filesystem::path& file, const QString& text, SaveSource source,
                   const SaveCompletion& completion);
    // Whether `file` may be written over now (keepUnreadableNote), without
    // reading it when it is the file last read as text or written here.
    bool mayWriteOver(const std::filesystem::path& file, std::string* refusal);
    // Whether `file` is the file this instance last read as text or wrote,
    // untouched since.
    bool isOwnText(const std::filesystem::path& file) const;
    // Why `file` is a note too large to open (oversizeNote); nothing
    // otherwise, and nothing without measuring it again for the file this
    // instance last read as text or wrote, which fit then.
    std::optional<std::string> refusedAsTooLarge(const std::filesystem::path& file) const;
    // What loadText does once it read `text` (nothing: left unread) from a
    // note file that, with `madeAfresh`, was missing and made empty: notes
    // whether a record known now goes into a note made afresh, and forgets
    // the known record when the note that took its text was made afresh and
    // `text` is another.
    void weighLastKnownAgainstNote(const std::optional<QString>& text, bool madeAfresh);
    // loadText(), but nothing when the note file is refused (noteRefusal()):
    // what is sent to the sync folder is the note's text, never "" in place
    // of a note left unread.
    std::optional<QString> noteText();
    // Why nothing may be written to `file`, nor read from it for the sync
    // folder, while the last load left it unopened (loadText); nothing, and
    // the place taken as usable from then on, once it is usable and empty.
    std::optional<std::string> unopenedRefusal(const std::filesystem::path& file);
    // The note file's place, telling why the custom path was passed over.
    Constants::NoteFilePlace notePlace() const;
    // A second name in the upload folder for the note file just written, so
    // that its upload sends those bytes without writing the text again.
    // Nothing when the folder cannot take one (another file system, say).
    std::optional<std::filesystem::path> linkForUpload(const std::filesystem::path& file);
    // A record of the note whose text is in `asset`.
    platform::cloudkit::Record noteRecordWithAsset(const std::filesystem::path& asset);
    // Writes the note file and remembers it as readable.
    std::optional<std::string> writeNoteFile(const std::filesystem::path& file, const QString& text);
    void rememberReadable(const std::filesystem::path& file, const FileStamp& stamp);
    void watchSyncFolder();
    // A pull read the record as damaged: pulls again once the folder has
    // been quiet a while, and that pull keeps it if it is damaged still.
    void readDamagedRecordAgain();
    // Where a text kept for the note `file` may go, in the order tried
    // (keepNoteNotSaved says why): its own folder, the application's
    // folder, the settings' folder, the cache folder.
    std::vector<std::filesystem::path> keepingPlaces(const std::filesystem::path& file) const;
    // The keeping of keepNoteNotSaved, listed and not told; `keptEarlier` is
    // set when a copy kept earlier held the text already.
    std::optional<KeptNoteText> keepNotSavedInFirstPlace(const QString& text, const std::string& why,
                                                         bool& keptEarlier);
    // Lists `kept` as not told yet (when the keeping did not list it
    // already) and hands it to didKeepNoteText on the main queue.
    void tellKept(const KeptNoteText& kept);
    // Lists each text kept in the settings before its file takes its name.
    KeptTextListing keptListing();
    // Hands why the custom path was passed over to didPassOverCustomPath,
    // unless that was told last.
    void tellPassedOver(const Constants::NoteFilePlace& place) const;
    // Takes the outcome of a write of the record: its failure, or nothing.
    void recordSyncOutcome(std::optional<std::string> failure);
    std::weak_ptr<DataHelper> weak() { return weak_from_this(); }

    Environment environment_;
    // Counts the edits saved with sync on (SaveSource::Edit), from the moment
    // they are made, so that an upload clears the mark of unsent changes only
    // when no later edit is still on its way, and a pull that an edit
    // overtook applies nothing.
    std::atomic<std::uint64_t> saveGeneration_{0};
    // Held across every write of the note file — a save on the writer, a
    // pulled text on the store's queue with the check that no save came
    // since its pull began, the empty note made for a missing file — so that
    // the file has one writer at a time and a save counted after that check
    // is written after the pulled text, never under it.
    std::mutex noteFileMutex_;
    // The digest of the text the latest pull applied, which it wrote to the
    // note file or left for the editor's save to write; guarded by
    // noteFileMutex_. A save of an older pulled text is no news.
    std::optional<std::string> pulledDigest_;
    // The record whose text the latest pull handed to the editor while the
    // note file could not take it (a full disk): not the last known record,
    // which only a note file holding its text may be, but newer than it;
    // until a record is known again. Guarded by mutex_.
    std::optional<platform::cloudkit::Record> unwrittenPull_;
    mutable std::mutex mutex_;
    FetchedTextHandler didFetchNewData_;
    SyncFailureHandler didChangeSyncFailure_;
    KeptNoteHandler didKeepNoteText_;
    PassedOverPathHandler didPassOverCustomPath_;
    // Why the custom path was passed over when the note's place was last
    // worked out, as told; nothing when it was not.
    mutable std::optional<std::string> toldPassedOver_;
    std::optional<std::string> writeFailure_;
    std::optional<std::string> syncFailure_;
    std::shared_ptr<platform::TimerSource> syncTimer_;
    // Pulls again after a damaged read, once the folder was quiet; the pull
    // it starts finds damageSettled_ set, which any change of the folder or
    // any pull clears.
    std::shared_ptr<platform::TimerSource> damageSettle_;
    std::atomic<bool> damageSettled_{false};
    // The last load made the note file afresh where it was missing, while a
    // record was known: the record stored as known from then on is marked as
    // held by a note made afresh (settings::lastKnownTextBeforeNoteMadeAfresh()).
    // Guarded by mutex_, with the digest of the text known then.
    bool noteMadeAfresh_ = false;
    std::string knownBeforeNoteMadeAfresh_;
    std::unique_ptr<platform::cloudkit::Container::Subscription> folderSubscription_;
    // The note file as this instance last read it as text or wrote it.
    std::optional<std::pair<std::filesystem::path, FileStamp>> readable_;
    // Why the last load left the note file unread.
    std::optional<std::string> refusal_;
    // Why the place the last load looked at cannot hold the note.
    std::optional<UnusableNotePlace> unusable_;
    // The change tags of the records this instance saved, latest last; a
    // save refused by the store finds one there when it went over another
    // save of this machine (one that the note file could not take, or whose
    // outcome came after the later save was based), or when a sync tool put
    // back an earlier save of this machine. Guarded by mutex_. Past the
    // bound, an own record is kept as another machine's, which loses nothing.
    static constexpr std::size_t kOwnRecordsRemembered = 64;
    std::deque<std::string> ownRecordTags_;
    // The digest of the text keepUnsavedBesideNote kept last.
    std::optional<std::string> keptUnsaved_;
    // The digests of the texts pulled or stored as the last known record,
    // latest last, for wasInSyncFolder; guarded by mutex_. A person goes
    // back a few texts (an undo, a restore), seldom more: past the bound, a
    // text is kept as this machine's, which loses nothing.
    static constexpr std::size_t kSyncedTextsRemembered = 64;
    std::deque<std::string> syncedDigests_;
    // A save made, not yet taken by the writer.
    struct WaitingSave {
        std::filesystem::path file;
        NoteSnapshot note;
        SaveSource source = SaveSource::Edit;
        std::vector<SaveCompletion> completions;
    };
    // In the order they were made; the writer takes one per item it runs.
    std::deque<WaitingSave> waitingSaves_;
    // Writes the saves, in order; its items keep the instance alive. The
    // instance's own queue, unless the environment named one.
    std::shared_ptr<platform::Queue> ownWriter_;
    platform::Queue* writer_;
};

}  // namespace scrivloom
