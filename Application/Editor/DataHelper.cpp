#include "Application/Editor/DataHelper.h"

#include "Application/Editor/TextFile.h"
#include "Application/Editor/TextFileURL.h"
#include "Application/Editor/UnreadableNotes.h"
#include "Application/Editor/UntoldKeptTexts.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/UserDefaults.h"

namespace scrivloom {
namespace {

std::filesystem::path localPath(const QUrl& url) {
    return std::filesystem::path(url.toLocalFile().toStdString());
}

}  // namespace

DataHelper::Environment DataHelper::standardEnvironment() {
    Environment environment;
    environment.defaults = []() -> platform::UserDefaults& { return platform::UserDefaults::standard(); };
    environment.applicationFolder = platform::FileManager::applicationSupportDirectory;
    const std::filesystem::path caches = platform::FileManager::cachesDirectory();
    environment.uploadFolder = caches / "NoteUploads";
    environment.fetchedAssetFolder = caches / "CloudAssets";
    environment.cacheFolder = caches;
    return environment;
}

DataHelper& DataHelper::shared() {
    // Kept until the process ends: closures on the store's queue and the sync
    // timer may still refer to it while the process exits.
    static auto* const instance = new std::shared_ptr<DataHelper>(make(standardEnvironment()));
    return **instance;
}

std::shared_ptr<DataHelper> DataHelper::make(Environment environment) {
    return std::shared_ptr<DataHelper>(new DataHelper(std::move(environment)));
}

DataHelper::DataHelper(Environment environment) : environment_(std::move(environment)) {
    if (environment_.writer == nullptr) {
        ownWriter_ = platform::Dispatch::makeSerialQueue("org.scrivloom.note-writer");
    }
    writer_ = ownWriter_ ? ownWriter_.get() : environment_.writer;
}

DataHelper::~DataHelper() {
    if (syncTimer_) {
        syncTimer_->cancel();
    }
}

platform::UserDefaults& DataHelper::defaults() const {
    return environment_.defaults();
}

QUrl DataHelper::textFileURL() const {
    return notePlace().url;
}

Constants::NoteFilePlace DataHelper::notePlace() const {
    Constants::NoteFilePlace place = Constants::noteFilePlace(defaults(), environment_.applicationFolder);
    tellPassedOver(place);
    return place;
}

void DataHelper::tellPassedOver(const Constants::NoteFilePlace& place) const {
    {
        std::lock_guard lock(mutex_);
        if (toldPassedOver_ == place.customPathPassedOver) {
            return;
        }
        toldPassedOver_ = place.customPathPassedOver;
    }
    if (!place.customPathPassedOver) {
        return;
    }
    platform::Dispatch::main().async(
        [weak = weak_from_this(), why = *place.customPathPassedOver, url = place.url] {
            if (const auto self = weak.lock()) {
                if (const auto handler = self->didPassOverCustomPath()) {
                    handler(why, url);
                }
            }
        });
}

QString DataHelper::loadText() {
    const Constants::NoteFilePlace place = notePlace();
    const std::filesystem::path file = localPath(place.url);
    std::optional<UnusableNotePlace> unusable = unusableNotePlace(file);
    if (unusable) {
        unusable->namedBySetting = place.namedBySetting;
    }
    std::error_code status;
    const bool missing = !unusable && !std::filesystem::exists(file, status) && !status;
    {
        std::lock_guard lock(mutex_);
        unusable_ = std::move(unusable);
    }
    const std::optional<QString> text = noteText();
    weighLastKnownAgainstNote(text, missing);
    return text.value_or(QString());
}

std::optional<UnusableNotePlace> DataHelper::unusablePlace() const {
    std::lock_guard lock(mutex_);
    return unusable_;
}

std::optional<std::string> DataHelper::unopenedRefusal(const std::filesystem::path& file) {
    std::lock_guard lock(mutex_);
    if (!unusable_ || !unusable_->unopened || unusable_->file != file) {
        return std::nullopt;
    }
    if (const std::optional<UnusableNotePlace> now = unusableNotePlace(file); now && now->unopened) {
        return now->reason();
    }
    // The place came back (a share mounted, a folder made) under an editor
    // that opened the note empty: a note found there now was never read, and
    // a save of what was typed in its stead would replace it unseen.
    if (fileStamp(file)) {
        return file.string() + " was not there when the note was opened, and is not written over unseen; " +
               "the next start opens it";
    }
    unusable_->unopened = false;
    return std::nullopt;
}

std::optional<QString> DataHelper::noteText() {
    const std::filesystem::path file = localPath(textFileURL());
    std::optional<std::string> unopened = unopenedRefusal(file);
    {
        std::lock_guard lock(mutex_);
        refusal_ = unopened;
    }
    // Neither read nor made: a note made here would stand in for the one
    // the place is meant to hold.
    if (unopened) {
        return std::nullopt;
    }
    std::error_code status;
    if (std::filesystem::exists(file, status)) {
        const std::optional<FileStamp> before = fileStamp(file);
        TextFileRead read = readTextOnly(file, environment_.largestNote);
        if (read.tooLarge) {
            // Left as it is, unread: the file is the person's, not an
            // unreadable one to copy aside.
            std::lock_guard lock(mutex_);
            refusal_ = std::move(read.failure);
            return std::nullopt;
        }
        if (read.text) {
            // Unchanged while it was read: this very file reads as text.
            if (before && before == fileStamp(file)) {
                rememberReadable(file, *before);
            }
            return std::move(*read.text);
        }
        // The bytes of an unreadable note are read again, to be kept.
        std::optional<KeptNoteText> kept;
        keepUnreadableNote(file, nullptr, &kept, keptListing());
        if (kept) {
            tellKept(*kept);
        }
        return {};
    }
    {
        // Made only while still missing: a save written meanwhile stays.
        std::lock_guard writing(noteFileMutex_);
        if (!std::filesystem::exists(file, status)) {
            writeNoteFile(file, QString());
        }
    }
    return {};
}

void DataHelper::removeInterruptedSaves() {
    // A link that leads nowhere has had no save through it to leave any.
    if (const auto target = platform::writeTarget(localPath(textFileURL()))) {
        platform::removeLeftoverTemporaries(*target);
    }
}

bool DataHelper::keepPulledTextAside(const QString& text) {
    const std::filesystem::path file = localPath(textFileURL());
    std::optional<KeptNoteText> kept;
    if (!keepReplacedPulledText(file, text, keepingPlaces(file), &kept, keptListing())) {
        return false;
    }
    // Nothing new when a copy held these bytes already, and was told then.
    if (kept) {
        tellKept(*kept);
    }
    return true;
}

void DataHelper::keepUnsavedBesideNote(const NoteSnapshot& note, const QString& pulled,
                                       SaveCompletion completion) {
    writer_->async([self = shared_from_this(), note, pulled, completion = std::move(completion)] {
        const SaveResult result = self->keepUnsaved(note.text(), pulled);
        if (completion) {
            completion(result);
        }
    });
}

bool DataHelper::keepUnsavedNow(const QString& text, const QString& pulled) {
    return keepUnsaved(text, pulled).written();
}

bool DataHelper::keepNoteNotSaved(const QString& text, const std::string& why) {
    bool keptEarlier = false;
    const std::optional<KeptNoteText> kept = keepNotSavedInFirstPlace(text, why, keptEarlier);
    if (!kept) {
        return false;
    }
    if (!keptEarlier) {
        tellKept(*kept);
    }
    return true;
}

std::optional<KeptNoteText> DataHelper::keepNoteNotSavedForQuestion(const QString& text,
                                                                    const std::string& why,
                                                                    bool* keptEarlier) {
    bool earlier = false;
    std::optional<KeptNoteText> kept = keepNotSavedInFirstPlace(text, why, earlier);
    if (keptEarlier != nullptr) {
        *keptEarlier = earlier;
    }
    return kept;
}

std::optional<KeptNoteText> DataHelper::keepNotSavedInFirstPlace(const QString& text, const std::string& why,
                                                                 bool& keptEarlier) {
    const std::filesystem::path file = localPath(textFileURL());
    // Set only when some place took the text.
    std::optional<KeptNoteText> kept;
    std::optional<std::filesystem::path> before;
    keepNotSavedText(file, text, why, keepingPlaces(file), &kept, keptListing(), &before);
    keptEarlier = before.has_value();
    if (before) {
        kept = KeptNoteText{file, *before, why, KeptNoteText::Kind::NotSaved};
    }
    // A copy kept earlier stays listed under what kept it, told or not; one
    // whose notice the person dismissed already is listed again, so that the
    // next start says where the text the process ended with is.
    if (kept) {
        rememberUntold(defaults(), *kept);
    }
    return kept;
}

std::vector<std::filesystem::path> DataHelper::keepingPlaces(const std::filesystem::path& file) const {
    std::vector<std::filesystem::path> folders = {file.parent_path(), environment_.applicationFolder(),
                                                  defaults().file().parent_path()};
    if (!environment_.cacheFolder.empty()) {
        folders.push_back(environment_.cacheFolder);
    }
    return folders;
}

SaveResult DataHelper::keepUnsaved(const QString& text, const QString& pulled) {
    if (text == pulled) {
        return {};
    }
    // Each save that comes while the pulled text waits brings the same
    // covered text: it is kept, and the person told, once.
    const std::string digest = digestOf(text);
    // A text the sync folder held is no change of this machine's, whatever
    // brought the editor back to it: an undo or a restore of a text pulled
    // or sent, or a preview that kept the note as the text pulled before
    // the one now waiting. Kept, it would be told as this computer's text
    // that never reached the sync folder, which it is not, and replacing it
    // loses nothing typed here.
    if (wasInSyncFolder(digest)) {
        return {};
    }
    {
        std::lock_guard lock(mutex_);
        if (keptUnsaved_ == digest) {
            return {};
        }
    }
    const std::filesystem::path file = localPath(textFileURL());
    std::optional<KeptNoteText> kept;
    if (!keepUnsavedText(file, text, &kept, keptListing())) {
        return {file.string() +
                " holds a text pulled from the sync folder, and the changes made here could " +
                "not be kept beside it"};
    }
    {
        std::lock_guard lock(mutex_);
        keptUnsaved_ = digest;
    }
    // Nothing new when a copy held this typing already: the pull's own
    // copy of the note file, made of the same save, was told.
    if (kept) {
        tellKept(*kept);
    }
    return {};
}

void DataHelper::save(const QString& text, SaveCompletion completion, SaveSource source) {
    save(NoteSnapshot(text), std::move(completion), source);
}

void DataHelper::save(const NoteSnapshot& note, SaveCompletion completion, SaveSource source) {
    // Counted when it is made: a pull that began before this save and ends
    // while it waits for the writer must not apply its older text. A pulled
    // text saved again is older than any pull still on its way.
    if (userSyncEnabled() && source == SaveSource::Edit) {
        ++saveGeneration_;
    }
    // The note's path is taken now, so that a save goes where the setting
    // pointed when it was made. The rest runs on the writer: the text is
    // shared, not copied, and the window goes on while it is written.
    std::filesystem::path file = localPath(textFileURL());
    {
        std::lock_guard lock(mutex_);
        // A save that has not started yet holds an older text of the same
        // note: writing it first would only be overwritten, which on a long
        // note keeps the disk busy for nothing while saves pile up.
        if (!waitingSaves_.empty() && waitingSaves_.back().file == file) {
            waitingSaves_.back().note = note;
            waitingSaves_.back().source = source;
            waitingSaves_.back().completions.push_back(std::move(completion));
            return;
        }
        waitingSaves_.push_back({std::move(file), note, source, {std::move(completion)}});
    }
    writer_->async([self = shared_from_this()] { self->writeWaitingSave(); });
}

void DataHelper::writeWaitingSave() {
    WaitingSave waiting;
    {
        std::lock_guard lock(mutex_);
        waiting = std::move(waitingSaves_.front());
        waitingSaves_.pop_front();
    }
    writeNote(waiting.file, waiting.note.text(), waiting.source,
              [completions = std::move(waiting.completions)](const SaveResult& result) {
                  for (const SaveCompletion& completion : completions) {
                      if (completion) {
                          completion(result);
                      }
                  }
              });
}

void DataHelper::waitForSaves() {
    if (writer_ != &platform::Dispatch::main() || !writer_->isCurrent()) {
        writer_->sync([] {});
        return;
    }
    // A writer on the main queue, waited for on the main thread: its items
    // run here, up to the last save made.
    bool reached = false;
    writer_->async([&reached] { reached = true; });
    while (!reached) {
        platform::Dispatch::drainMain();
    }
}

void DataHelper::writeNote(const std::filesystem::path& file, const QString& text, SaveSource source,
                           const SaveCompletion& completion) {
    // A text the record already holds (a pulled one that the editor saves as
    // an edit of its own) goes no further: sent back, it would reach the other
    // machine as a newer record, be saved there and come back, for ever.
    // With unsent changes it still goes: an upload still on its way carries an
    // older text and would otherwise have the last word. With sync off nothing
    // is sent, so the text is not hashed at all (its digest costs as much as
    // the write); with it on, it is hashed here once, and the upload stores
    // that digest as the record's rather than hash the text again.
    // A note file too large to have been opened is neither replaced nor
    // spoken for: the text typed in its place goes to no file and to no
    // other machine.
    // Nor is a text too large for a note written: the file would be refused
    // at the next start, with the person's text in it. The file keeps the
    // last text that fitted, and nothing goes to the other machines.
    // Nor a place left unopened: what was typed here was typed without the
    // note it is meant to hold.
    std::optional<std::string> refused = unopenedRefusal(file);
    if (!refused) {
        refused = refusedAsTooLarge(file);
    }
    if (!refused && mayExceed(text.size(), environment_.largestNote)) {
        if (const std::uint64_t bytes = noteBytes(text); bytes > environment_.largestNote) {
            refused = oversizeSaveFailure(bytes, environment_.largestNote);
        }
    }
    if (refused) {
        {
            std::lock_guard lock(mutex_);
            writeFailure_ = refused;
        }
        if (completion) {
            completion(SaveResult{std::move(refused)});
        }
        return;
    }
    const bool syncOn = userSyncEnabled();
    std::optional<std::string> digest;
    if (syncOn || source == SaveSource::PulledText) {
        digest = digestOf(text);
    }
    SaveResult result;
    std::string refusal;
    std::optional<std::filesystem::path> asset;
    bool overtaken = false;
    bool uploads = false;
    {
        // One write of the note at a time: a pulled text is written on the
        // store's queue (handleFetchedRecord). What is sent is weighed under
        // the same lock, against the record that pull made known.
        std::lock_guard writing(noteFileMutex_);
        // A pulled text that a newer pull overtook on its way here holds
        // nothing of this machine's: the note file holds the newer text, which
        // goes to the editor next. Written or sent, this older one would
        // replace it here and in the sync folder, as if typed here.
        overtaken = source == SaveSource::PulledText && pulledDigest_ && *pulledDigest_ != *digest;
        // The text last pulled is the record's, known or not: one the note
        // file could not take is not yet the last known record, and sent, it
        // would mark the note file's older text as unsent.
        const bool recordsText = source == SaveSource::PulledText && pulledDigest_ == digest;
        uploads =
            !overtaken && syncOn && (hasUnsentChanges() || (!recordsText && !isLastKnownDigest(*digest)));
        // Marked before the note is written: a process killed once the note
        // holds the edit still finds the mark at its next start, and sends the
        // note rather than pull a newer record over it with no copy kept. An
        // upload that fails (the folder is unmounted, say) leaves the mark
        // too, and the next tick sends the note.
        if (uploads) {
            markUnsentChanges();
        }
        if (!overtaken) {
            result.failure = mayWriteOver(file, &refusal) ? writeNoteFile(file, text) : refusal;
        }
        // Taken while no other write can replace the note: the link holds
        // this save's bytes even once a later save renames its file over it.
        if (uploads && result.written()) {
            asset = linkForUpload(file);
        }
        // The pulled text the full note folder could not take is in the
        // note file now: its record is known, as a pull that wrote it makes
        // it, so that a record older than it is seen as the sync folder going
        // back and this text is sent again over it.
        if (recordsText && result.written()) {
            if (const std::optional<platform::cloudkit::Record> pulled = takeUnwrittenPull()) {
                storeLastKnownRecord(*pulled, *digest);
            }
        }
    }
    if (!overtaken) {
        std::lock_guard lock(mutex_);
        writeFailure_ = result.failure;
    }
    const auto done = [completion, result] {
        if (completion) {
            completion(result);
        }
    };
    if (!uploads) {
        done();
        return;
    }
    upload(text, done, result.written(), std::move(asset), std::move(digest));
}

bool DataHelper::mayWriteOver(const std::filesystem::path& file, std::string* refusal) {
    // The file this process last read as text or wrote, untouched since: it
    // needs no reading again to know that it is text.
    if (isOwnText(file)) {
        return true;
    }
    std::optional<KeptNoteText> kept;
    if (!keepUnreadableNote(file, refusal, &kept, keptListing())) {
        return false;
    }
    if (kept) {
        // The bytes are safe, but whether they matter only the person knows:
        // they are told where the bytes are before a later save writes here.
        tellKept(*kept);
        if (refusal != nullptr) {
            *refusal =
                file.string() + " did not read as text; its bytes are kept in " + kept->keptIn.string();
        }
        return false;
    }
    return true;
}

bool DataHelper::isOwnText(const std::filesystem::path& file) const {
    std::lock_guard lock(mutex_);
    return readable_ && readable_->first == file && readable_->second == fileStamp(file);
}

KeptTextListing DataHelper::keptListing() {
    return {[this](const KeptNoteText& kept) { return rememberUntold(defaults(), kept); },
            [this](const KeptNoteText& kept) { forgetUntold(defaults(), kept); }};
}

void DataHelper::tellKept(const KeptNoteText& kept) {
    // Listed before anything may say it: should the process end first, the
    // next start says it.
    rememberUntold(defaults(), kept);
    platform::Dispatch::main().async([weak = weak(), kept] {
        if (const auto self = weak.lock()) {
            if (const auto handler = self->didKeepNoteText()) {
                handler(kept);
            }
        }
    });
}

std::optional<std::string> DataHelper::writeNoteFile(const std::filesystem::path& file, const QString& text) {
    std::optional<FileStamp> written;
    std::optional<std::string> failure = writeTextFileAtomically(file, text, &written);
    if (written) {
        rememberReadable(file, *written);
    }
    return failure;
}

void DataHelper::rememberReadable(const std::filesystem::path& file, const FileStamp& stamp) {
    std::lock_guard lock(mutex_);
    readable_.emplace(file, stamp);
}

std::optional<std::string> DataHelper::noteRefusal() const {
    std::lock_guard lock(mutex_);
    return refusal_;
}

std::optional<std::string> DataHelper::refusedAsTooLarge(const std::filesystem::path& file) const {
    // The file read as text or written here fitted then (both are limited to
    // largestNote): it is not measured again, which for UTF-16 text means
    // decoding all of it.
    return isOwnText(file) ? std::nullopt : oversizeNote(file, environment_.largestNote);
}

std::optional<std::string> DataHelper::writeFailure() const {
    std::lock_guard lock(mutex_);
    return writeFailure_;
}

void DataHelper::setDidFetchNewData(FetchedTextHandler handler) {
    std::lock_guard lock(mutex_);
    didFetchNewData_ = std::move(handler);
}

DataHelper::FetchedTextHandler DataHelper::didFetchNewData() const {
    std::lock_guard lock(mutex_);
    return didFetchNewData_;
}

void DataHelper::setDidPassOverCustomPath(PassedOverPathHandler handler) {
    std::lock_guard lock(mutex_);
    didPassOverCustomPath_ = std::move(handler);
}

DataHelper::PassedOverPathHandler DataHelper::didPassOverCustomPath() const {
    std::lock_guard lock(mutex_);
    return didPassOverCustomPath_;
}

void DataHelper::setDidKeepNoteText(KeptNoteHandler handler) {
    std::lock_guard lock(mutex_);
    didKeepNoteText_ = std::move(handler);
}

DataHelper::KeptNoteHandler DataHelper::didKeepNoteText() const {
    std::lock_guard lock(mutex_);
    return didKeepNoteText_;
}

std::vector<KeptNoteText> DataHelper::keptTextsNotTold() {
    return untoldKeptTexts(defaults());
}

void DataHelper::keptTextTold(const KeptNoteText& kept) {
    forgetUntold(defaults(), kept);
}

std::shared_ptr<platform::TimerSource> DataHelper::syncTimer() const {
    std::lock_guard lock(mutex_);
    return syncTimer_;
}

void DataHelper::setSyncTimer(std::shared_ptr<platform::TimerSource> timer) {
    std::lock_guard lock(mutex_);
    if (syncTimer_ && syncTimer_ != timer) {
        syncTimer_->cancel();
    }
    syncTimer_ = std::move(timer);
}

}  // namespace scrivloom
