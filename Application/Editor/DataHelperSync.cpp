#include <fcntl.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QLoggingCategory>
#include <QUuid>
#include <algorithm>
#include <utility>

#include "Application/Commands/Settings.h"
#include "Application/Editor/DataHelper.h"
#include "Application/Editor/NoteSize.h"
#include "Application/Editor/TextFile.h"
#include "Application/Editor/UnreadableNotes.h"
#include "Platform/CloudKit/RecordDates.h"
#include "Platform/CloudKit/RecordFile.h"
#include "Platform/CloudKit/RecordOrder.h"
#include "Platform/Foundation/PrivateDirectory.h"

namespace scrivloom {

using platform::cloudkit::AccountStatus;
using platform::cloudkit::Asset;
using platform::cloudkit::Container;
using platform::cloudkit::Date;
using platform::cloudkit::Error;
using platform::cloudkit::FieldValue;
using platform::cloudkit::ModifyRecordsOperation;
using platform::cloudkit::Record;
using platform::cloudkit::RecordID;

namespace {

// Failures of the sync that leave the note itself safe: a warning, which the
// person sees on standard error unless the rules silence it.
Q_LOGGING_CATEGORY(lcSync, "scrivloom.sync", QtWarningMsg)

constexpr const char* kRecordType = "ckTextContentsKey";
constexpr const char* kTextField = "ckTextContentsKey";
constexpr double kSyncInterval = 30.0;
// How long the sync folder stays quiet before a record that read as damaged
// is read again, and kept only if it is still damaged then: a sync tool
// that writes a record in place leaves it cut short for a moment each time.
constexpr double kDamageSettle = 1.0;

std::function<void()> orNothing(std::function<void()> completion) {
    return completion ? std::move(completion) : [] {};
}

// The asset file that makeNoteRecord wrote for `record`.
std::filesystem::path assetFileOf(const Record& record) {
    const auto* asset = std::get_if<Asset>(record.objectForKey(kTextField));
    return asset ? asset->fileURL() : std::filesystem::path();
}

void removeAssetFile(const std::filesystem::path& file) {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
}

bool writeNewFile(const std::filesystem::path& file, const QByteArray& bytes) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written =
            ::write(fd, bytes.constData() + done, static_cast<std::size_t>(bytes.size() - done));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            ::close(fd);
            ::unlink(file.c_str());
            return false;
        }
        done += written;
    }
    return ::close(fd) == 0;
}

}  // namespace

const RecordID& DataHelper::noteRecordID() {
    static const RecordID id{"ckNoteRecordName"};
    return id;
}

Date DataHelper::distantPast() {
    return std::chrono::ceil<std::chrono::seconds>(Date::min());
}

bool DataHelper::userSyncEnabled() const {
    return settings::userSyncEnabled(defaults()).get();
}

Container DataHelper::container() {
    // A record file that another writer left damaged is kept beside the note
    // before any save of this machine replaces it.
    return Container(settings::syncFolderPath(defaults()).get().value_or(""), environment_.fetchedAssetFolder,
                     environment_.wallClock,
                     [weak = weak()](const std::filesystem::path& file, const Error& damage) {
                         const auto self = weak.lock();
                         return self && self->keepRecordBesideNote(file, file, damage.localizedDescription);
                     });
}

std::filesystem::path DataHelper::noteRecordFile(const Container& store) {
    return store.folder() / *platform::cloudkit::recordFileName(noteRecordID().recordName);
}

bool DataHelper::keepRecordBesideNote(const std::filesystem::path& source,
                                      const std::filesystem::path& record, const std::string& why) {
    std::optional<KeptNoteText> kept;
    if (!keepUnreadableRecord(std::filesystem::path(textFileURL().toLocalFile().toStdString()), source,
                              record, why, &kept, keptListing())) {
        return false;
    }
    if (kept) {
        tellKept(*kept);
    }
    return true;
}

std::optional<QString> DataHelper::recordText(const Record& record, const std::filesystem::path& recordFile,
                                              bool* kept) {
    bool ignored = true;
    bool& safe = kept != nullptr ? *kept : ignored;
    safe = true;
    const FieldValue* field = record.objectForKey(kTextField);
    const auto* asset = field != nullptr ? std::get_if<Asset>(field) : nullptr;
    if (asset == nullptr) {
        // A record without a text has nothing to keep; one whose text is not
        // data is kept whole.
        if (field != nullptr) {
            safe = keepRecordBesideNote(
                recordFile, recordFile,
                "The record file " + recordFile.string() + " holds its text as something other than data");
        }
        return std::nullopt;
    }
    TextFileRead read = readTextOnly(asset->fileURL(), environment_.largestNote);
    if (!read.text) {
        safe = keepRecordBesideNote(
            asset->fileURL(), recordFile,
            "The record file " + recordFile.string() + " holds a text " +
                (read.tooLarge
                     ? "of more than the " + sizeForPerson(environment_.largestNote) + " a note may hold"
                     : "that this computer cannot read (" + read.failure + ")"));
    }
    return std::move(read.text);
}

std::string DataHelper::textDigest(const QString& text) {
    // Tells texts apart without keeping a whole note in the settings. The
    // UTF-16 units are hashed as they are, which spares a copy of a large note.
    const QByteArrayView units(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return QCryptographicHash::hash(units, QCryptographicHash::Sha256).toHex().toStdString();
}

std::string DataHelper::digestOf(const QString& text) const {
    return environment_.digest ? environment_.digest(text) : textDigest(text);
}

Date DataHelper::now() const {
    return platform::cloudkit::nowBy(environment_.wallClock);
}

Date DataHelper::lastKnownTextRecordDate() const {
    const auto stored = settings::lastKnownTextRecordDate(defaults()).object();
    const auto* date = stored ? stored->get<platform::PlistDate>() : nullptr;
    // A date far ahead of the clock (stored before such dates were refused)
    // is no date to show or to count from.
    return date && !platform::cloudkit::isDamagedDate(*date, now()) ? *date : distantPast();
}

void DataHelper::storeLastKnownTextRecordDate(std::optional<Date> date) {
    if (date && platform::cloudkit::isDamagedDate(*date, now())) {
        return;
    }
    settings::lastKnownTextRecordDate(defaults()).set(platform::PlistValue(date.value_or(distantPast())));
}

std::int64_t DataHelper::lastKnownOrder() const {
    if (const auto stored = settings::lastKnownTextRecordChangeCounter(defaults()).object()) {
        if (const auto* order = stored->get<std::int64_t>()) {
            return *order;
        }
    }
    // Settings from before records carried a counter: the date they kept is
    // the order of the record they knew.
    return platform::cloudkit::dateOrder(lastKnownTextRecordDate());
}

void DataHelper::storeLastKnownRecord(const Record& record, const std::string& digest) {
    if (auto order = platform::cloudkit::changeOrder(record.metadata())) {
        // A record without a counter is ordered by its date, which only its
        // writer's clock vouches for: one ahead of this clock counts as now,
        // so that it cannot outrank the saves that come after it. Its tag
        // keeps it from being applied twice.
        if (!record.changeCounter()) {
            order = std::min(*order, platform::cloudkit::dateOrder(now()));
        }
        settings::lastKnownTextRecordChangeCounter(defaults()).set(*order);
    }
    storeLastKnownTextRecordDate(record.modificationDate());
    settings::lastKnownTextRecordChangeTag(defaults()).set(record.recordChangeTag());
    // The text known before stays one the sync folder held: the note this
    // start opened with is often it, and the person may come back to it.
    if (const std::optional<std::string> before = settings::lastKnownTextRecordDigest(defaults()).get()) {
        rememberSyncedText(*before);
    }
    settings::lastKnownTextRecordDigest(defaults()).set(digest);
    rememberSyncedText(digest);
    // Set by a note made afresh, and so let go only once a note that was
    // there at the start holds the known text. The text known before the
    // first of a row of such notes is what the note they stood in for held.
    std::optional<std::string> before;
    {
        std::lock_guard lock(mutex_);
        // A record known now is the newest this machine took in: a pull the
        // note file could not take before it no longer stands for the
        // editor's text.
        unwrittenPull_.reset();
        if (noteMadeAfresh_) {
            before = knownBeforeNoteMadeAfresh_;
        }
    }
    const auto madeAfresh = settings::lastKnownTextBeforeNoteMadeAfresh(defaults());
    if (before && !madeAfresh.get()) {
        madeAfresh.set(*before);
    } else if (!before && madeAfresh.get()) {
        madeAfresh.remove();
    }
}

void DataHelper::rememberSyncedText(const std::string& digest) {
    std::lock_guard lock(mutex_);
    if (digest.empty() || (!syncedDigests_.empty() && syncedDigests_.back() == digest)) {
        return;
    }
    syncedDigests_.push_back(digest);
    if (syncedDigests_.size() > kSyncedTextsRemembered) {
        syncedDigests_.pop_front();
    }
}

void DataHelper::weighLastKnownAgainstNote(const std::optional<QString>& text, bool madeAfresh) {
    const std::optional<std::string> tag = settings::lastKnownTextRecordChangeTag(defaults()).get();
    const std::optional<std::string> before = settings::lastKnownTextBeforeNoteMadeAfresh(defaults()).get();
    {
        std::lock_guard lock(mutex_);
        noteMadeAfresh_ = madeAfresh && tag && !tag->empty();
        // Made afresh again, the note stands in for the same one as before.
        knownBeforeNoteMadeAfresh_ =
            !noteMadeAfresh_ ? std::string()
            : before         ? *before
                             : settings::lastKnownTextRecordDigest(defaults()).get().value_or(std::string());
    }
    // The record was taken for known as a note made afresh took its text,
    // and the note read now holds another: the note that one stood in for
    // is back (a share mounted since), older. Still taken for known, the
    // record would never be pulled again and the next save would go over
    // its text. Forgotten, the next pull weighs it against this note as it
    // weighs any newer record, keeping first what the note holds that the
    // sync folder never had.
    if (!text || !before || isLastKnownText(*text)) {
        return;
    }
    settings::lastKnownTextRecordChangeTag(defaults()).remove();
    settings::lastKnownTextRecordChangeCounter(defaults()).remove();
    settings::lastKnownTextRecordDate(defaults()).remove();
    settings::lastKnownTextBeforeNoteMadeAfresh(defaults()).remove();
    // A note back as the sync folder last gave it to this machine holds no
    // change of its own: the pull replaces it without keeping it.
    const std::string digest = digestOf(*text);
    if (!before->empty() && digest == *before) {
        settings::lastKnownTextRecordDigest(defaults()).set(digest);
    }
}

bool DataHelper::isLastKnownText(const QString& text) const {
    return isLastKnownDigest(digestOf(text));
}

bool DataHelper::isLastKnownDigest(const std::string& digest) const {
    return settings::lastKnownTextRecordDigest(defaults()).get() == digest;
}

bool DataHelper::wasInSyncFolder(const std::string& digest) const {
    if (isLastKnownDigest(digest)) {
        return true;
    }
    std::lock_guard lock(mutex_);
    return std::find(syncedDigests_.begin(), syncedDigests_.end(), digest) != syncedDigests_.end();
}

bool DataHelper::isNewerThanLastKnown(const Record& record) const {
    const auto order = platform::cloudkit::changeOrder(record.metadata());
    if (!order) {
        return false;
    }
    // The editor holds the text of a record the note file could not take:
    // one older than it is the sync folder going back, and handed over, it
    // would replace that text with nothing kept (the sync folder held it).
    if (isOlderThanUnwrittenPull(*order)) {
        return false;
    }
    const auto tag = settings::lastKnownTextRecordChangeTag(defaults()).get();
    const bool knowsTag = tag && !tag->empty();
    if (knowsTag && *tag == record.recordChangeTag()) {
        return false;
    }
    const std::int64_t known = lastKnownOrder();
    if (*order != known) {
        return *order > known;
    }
    // Two machines that saved over the same record give their saves one
    // counter; the change tag tells them apart. Without a stored tag
    // (settings of an older version) only a later record counts.
    return knowsTag;
}

bool DataHelper::isOlderThanUnwrittenPull(std::int64_t order) const {
    std::lock_guard lock(mutex_);
    if (!unwrittenPull_) {
        return false;
    }
    const auto pulled = platform::cloudkit::changeOrder(unwrittenPull_->metadata());
    return pulled && order < *pulled;
}

std::optional<Record> DataHelper::takeUnwrittenPull() {
    std::lock_guard lock(mutex_);
    return std::exchange(unwrittenPull_, std::nullopt);
}

bool DataHelper::isOlderThanLastKnown(const Record& record) const {
    const auto order = platform::cloudkit::changeOrder(record.metadata());
    return order && *order < lastKnownOrder() &&
           settings::lastKnownTextRecordChangeTag(defaults()).get() != record.recordChangeTag();
}

bool DataHelper::holdsTextNeverSynced(const std::filesystem::path& file, const QString& pulled) const {
    if (hasUnsentChanges()) {
        return true;
    }
    // Without a mark of unsent changes the note can still hold a text the
    // sync folder never had: the note of a machine that joins a folder where
    // another machine's record waits, or edits saved while the switch was
    // off. An empty note holds nothing to lose.
    const TextFileRead read = readTextOnly(file, environment_.largestNote);
    // A note left unread for its size cannot be weighed against the record:
    // it may well be a text the sync folder never had, so it is kept. The
    // pull turns away a note too large before it gets here; this holds for
    // one another program puts in place in between.
    if (read.tooLarge) {
        return true;
    }
    return read.text && !read.text->isEmpty() && *read.text != pulled && !isLastKnownText(*read.text);
}

bool DataHelper::keepNoteBeforePull(const std::filesystem::path& file, std::optional<KeptNoteText>* kept) {
    if (!hasUnsentChanges()) {
        const TextFileRead read = readTextOnly(file, environment_.largestNote);
        if (read.text && wasPulledHere(digestOf(*read.text))) {
            return keepReplacedRecordText(file, *read.text, keepingPlaces(file), kept, keptListing());
        }
    }
    return keepUnsentNote(file, kept, keptListing());
}

bool DataHelper::wasPulledHere(const std::string& digest) const {
    const std::string known = settings::pulledTextDigests(defaults()).get().value_or(std::string());
    return QString::fromStdString(known)
        .split(u' ', Qt::SkipEmptyParts)
        .contains(QString::fromStdString(digest));
}

void DataHelper::rememberPulledText(const std::string& digest) {
    if (digest.empty() || wasPulledHere(digest)) {
        return;
    }
    // Kept in the settings, for the pull of a start after the one that
    // pulled it: a start in between may have sent another note over it.
    QStringList known =
        QString::fromStdString(settings::pulledTextDigests(defaults()).get().value_or(std::string()))
            .split(u' ', Qt::SkipEmptyParts);
    known.append(QString::fromStdString(digest));
    while (std::size_t(known.size()) > kPulledTextsRemembered) {
        known.removeFirst();
    }
    settings::pulledTextDigests(defaults()).set(known.join(u' ').toStdString());
}

bool DataHelper::hasUnsentChanges() const {
    return settings::textChangedSinceUpload(defaults()).get();
}

void DataHelper::markUnsentChanges() {
    // With the switch off nothing is meant for the sync folder.
    if (userSyncEnabled()) {
        settings::textChangedSinceUpload(defaults()).set(true);
    }
}

void DataHelper::checkAccountStatus(std::function<void()> completion) {
    auto done = orNothing(std::move(completion));
    if (readyToSync) {
        done();
        return;
    }
    const Container store = container();
    store.accountStatus([weak = weak(), store, done](AccountStatus status, std::optional<Error>) {
        if (status != AccountStatus::Available) {
            done();
            return;
        }
        store.privateCloudDatabase().fetchRecord(
            noteRecordID(), [weak, done](std::optional<Record> record, std::optional<Error>) {
                const auto self = weak.lock();
                if (record) {
                    if (self) {
                        self->readyToSync = true;
                        self->recordSyncOutcome(std::nullopt);
                    }
                    done();
                } else if (self) {
                    self->saveFirstRecord(done);
                } else {
                    done();
                }
            });
    });
}

void DataHelper::saveFirstRecord(std::function<void()> completion) {
    // With the user's switch off the sync folder gets nothing at all, not even
    // the first record; the check runs again at the next tick.
    if (!userSyncEnabled()) {
        completion();
        return;
    }
    const std::optional<QString> note = noteText();
    auto record = note ? makeNoteRecord(*note) : std::nullopt;
    if (!record) {
        completion();
        return;
    }
    const std::filesystem::path asset = assetFileOf(*record);
    container().privateCloudDatabase().saveRecord(
        std::move(*record), [weak = weak(), completion, asset, text = *note](std::optional<Record> saved,
                                                                             std::optional<Error> error) {
            removeAssetFile(asset);
            // A first record refused because one is there already: the fetch
            // before it failed for a reason of its own (the fetched copy
            // could not be kept, say). The record exists, which is all that
            // readiness asks; waiting instead would refuse every later check
            // the same way and keep this machine from uploading for good.
            if (!saved && error && error->code == platform::cloudkit::ErrorCode::ServerRecordChanged) {
                if (const auto self = weak.lock()) {
                    self->readyToSync = true;
                }
                completion();
                return;
            }
            if (!saved) {
                if (const auto self = weak.lock()) {
                    self->recordSyncOutcome(error ? error->localizedDescription
                                                  : "The note record was not saved");
                }
                completion();
                return;
            }
            if (const auto self = weak.lock()) {
                self->storeLastKnownRecord(*saved, self->digestOf(text));
                self->readyToSync = true;
                self->recordSyncOutcome(std::nullopt);
            }
            completion();
        });
}

void DataHelper::pullIfEnabled() {
    if (!syncEnabled || !userSyncEnabled()) {
        return;
    }
    if (!readyToSync) {
        checkAccountStatus();
        return;
    }
    // Changes that never reached the sync folder go there first; a pull now
    // could only replace them.
    if (hasUnsentChanges()) {
        sendUnsentChanges();
        return;
    }
    // A save made while the fetch is on its way is newer than what it brings.
    const std::uint64_t generation = saveGeneration_.load();
    // The record is read whole only when it is not the one known: on a long
    // note, reading it whole copies its asset and decodes its text, which
    // every tick would otherwise do for nothing.
    container().privateCloudDatabase().fetchRecordMetadata(
        noteRecordID(), [weak = weak(), generation](std::optional<Record> known, std::optional<Error>) {
            const auto self = weak.lock();
            if (!self) {
                return;
            }
            // Taken for synced, this machine's text would be replaced unkept
            // by the next save another machine makes over the older record:
            // it goes back to the folder as unsent changes do, and the older
            // record's text is kept beside the note first unless this
            // machine wrote that record.
            if (known && self->isOlderThanLastKnown(*known)) {
                self->markUnsentChanges();
                self->sendUnsentChanges();
                return;
            }
            if (known && !self->isNewerThanLastKnown(*known)) {
                return;
            }
            // A record missing or unreadable is left to the pull, which
            // makes it again or waits for the folder.
            self->pull([weak, generation](std::optional<QString> text, std::optional<Record> record) {
                if (const auto helper = weak.lock()) {
                    helper->handleFetchedRecord(std::move(text), std::move(record), generation);
                }
            });
        });
}

void DataHelper::sendUnsentChanges() {
    const std::uint64_t generation = saveGeneration_.load();
    pull([weak = weak(), generation](std::optional<QString>, std::optional<Record> record) {
        const auto self = weak.lock();
        // Without a record nothing is replaced: a missing one the pull made
        // again from the note, and a folder that cannot be used now is tried
        // again at the next tick.
        if (!self || !record) {
            return;
        }
        const std::optional<QString> read = self->noteText();
        // A save made meanwhile uploads its newer text itself. A record that
        // another machine wrote while these changes waited (both were away
        // from the sync folder) has its text kept beside the note by the
        // upload before the note replaces it (saveOverKnownRecord): the last
        // writer still wins, but nothing is lost.
        if (read && self->saveGeneration_.load() == generation) {
            self->upload(*read);
        }
    });
}

void DataHelper::pull(PullCompletion completion) {
    if (!userSyncEnabled()) {
        completion(std::nullopt, std::nullopt);
        return;
    }
    if (!readyToSync) {
        checkAccountStatus();
        completion(std::nullopt, std::nullopt);
        return;
    }
    const Container store = container();
    const bool settled = damageSettled_.exchange(false);
    store.accountStatus(
        [weak = weak(), store, completion, settled](AccountStatus status, std::optional<Error>) {
            if (status != AccountStatus::Available) {
                completion(std::nullopt, std::nullopt);
                return;
            }
            store.privateCloudDatabase().fetchRecord(
                noteRecordID(), [weak, completion, settled, file = noteRecordFile(store)](
                                    std::optional<Record> record, std::optional<Error> error) {
                    // The record is gone (removed by hand or by a sync tool) while
                    // sync was set up: it is made again from the note.
                    if (!record && error && error->code == platform::cloudkit::ErrorCode::UnknownItem) {
                        if (const auto self = weak.lock()) {
                            if (const std::optional<QString> note = self->noteText()) {
                                self->upload(*note);
                            }
                        }
                        completion(std::nullopt, std::nullopt);
                        return;
                    }
                    const auto self = weak.lock();
                    if (!record) {
                        // Another writer's damaged record is kept and told as it
                        // comes, not only once a save is about to replace it.
                        // A file cut short (its metadata unreadable too) may
                        // be one read half written and replaced again within
                        // moments: it is read again once the folder was
                        // quiet, and a save meanwhile keeps it first, as it
                        // keeps any such file. Damaged fields in a whole file
                        // are kept now: a save reads only the metadata.
                        if (self && error && error->code == platform::cloudkit::ErrorCode::CorruptRecord) {
                            if (settled || !platform::cloudkit::readRecordMetadata(file).error) {
                                self->keepRecordBesideNote(file, file, error->localizedDescription);
                            } else {
                                self->readDamagedRecordAgain();
                            }
                        }
                        completion(std::nullopt, std::nullopt);
                        return;
                    }
                    std::optional<QString> text = self ? self->recordText(*record, file) : std::nullopt;
                    completion(std::move(text), std::move(record));
                });
        });
}

void DataHelper::handleFetchedRecord(std::optional<QString> text, std::optional<Record> record,
                                     std::optional<std::uint64_t> saveGenerationAtPull) {
    if (!text || !record || !isNewerThanLastKnown(*record)) {
        return;
    }
    // The check below and the write are one step against the writer's
    // saves: a save counted after the check is written after the pulled text.
    std::unique_lock writing(noteFileMutex_);
    const std::uint64_t generation = saveGeneration_.load();
    // The note was saved after the pull began: its upload waits behind this
    // fetch and replaces the record, so the saved text stays in the note and
    // the editor. Applied here, the pulled text would be what this machine
    // shows while the record holds the save, and the record would look known.
    // Should that upload fail, its mark of unsent changes sends it next tick.
    if (saveGenerationAtPull && *saveGenerationAtPull != generation) {
        return;
    }
    const std::filesystem::path file(textFileURL().toLocalFile().toStdString());
    // A note too large to open, or a place left unopened, is replaced by
    // nothing, and the record stays unknown, to be applied once the file is
    // out of the way or the next start opens the note.
    if (refusedAsTooLarge(file) || unopenedRefusal(file)) {
        return;
    }
    // Local changes that never reached the sync folder are kept beside the
    // note before the pulled text replaces them.
    if (holdsTextNeverSynced(file, *text)) {
        std::optional<KeptNoteText> unsent;
        if (!keepNoteBeforePull(file, &unsent)) {
            return;
        }
        if (unsent) {
            tellKept(*unsent);
        }
    }
    const std::string digest = digestOf(*text);
    pulledDigest_ = digest;
    // The sync folder held it, whether or not the note file takes it.
    rememberSyncedText(digest);
    rememberPulledText(digest);
    settings::textChangedSinceUpload(defaults()).set(false);
    // Bytes kept aside just now are not written over before the person was
    // told where they are: the editor, handed the text below, saves it there.
    std::optional<KeptNoteText> kept;
    bool written = false;
    if (keepUnreadableNote(file, nullptr, &kept, keptListing())) {
        if (kept) {
            tellKept(*kept);
        } else {
            written = !writeTextFileAtomically(file, *text);
        }
    }
    // The record is known once the note file holds its text, as after an
    // upload: a note file that kept its older text (a full disk) must not
    // look as if it held the record, or a start after the process ended
    // before a save wrote the text would pull nothing, and the next save
    // would go over the record with the older text. Stored after the write,
    // an end in between leaves the record to be pulled again, onto a note
    // file that already holds its text.
    if (written || kept) {
        storeLastKnownRecord(*record, digest);
    } else {
        std::lock_guard lock(mutex_);
        unwrittenPull_ = *record;
    }
    writing.unlock();
    platform::Dispatch::main().async([weak = weak(), generation, text = std::move(*text)] {
        const auto self = weak.lock();
        if (!self) {
            return;
        }
        // A save made before the editor had the pulled text was of a text
        // typed without it (a key, a command's result while the window was
        // busy) and goes over it in the note and the record; handed over
        // now, the older text would replace that save. The pulled text is
        // in no other file on this machine, and the record is about to lose
        // it: it is kept aside (beside the note, or where a text the note's
        // folder does not take goes), on the writer, after the save.
        if (self->saveGeneration_.load() != generation) {
            self->writer_->async([self, text] { self->keepPulledTextAside(text); });
            return;
        }
        if (const auto handler = self->didFetchNewData()) {
            handler(text);
        }
    });
}

void DataHelper::upload(const QString& text, std::function<void()> completion, bool asKnown,
                        std::optional<std::filesystem::path> linked, std::optional<std::string> digest) {
    auto done = orNothing(std::move(completion));
    if (linked) {
        done = [done, file = *linked] {
            removeAssetFile(file);
            done();
        };
    }
    if (!userSyncEnabled()) {
        done();
        return;
    }
    if (!readyToSync) {
        checkAccountStatus();
        done();
        return;
    }
    // The mark of unsent changes is cleared only when no save came after the
    // one this upload carries.
    const std::uint64_t generation = saveGeneration_.load();
    const Container store = container();
    store.accountStatus([weak = weak(), store, text, done, generation, asKnown, linked, digest](
                            AccountStatus status, std::optional<Error>) {
        const auto self = weak.lock();
        if (status != AccountStatus::Available || !self) {
            done();
            return;
        }
        auto record = linked ? std::optional(self->noteRecordWithAsset(*linked)) : self->makeNoteRecord(text);
        if (!record) {
            done();
            return;
        }
        const std::filesystem::path asset = assetFileOf(*record);
        const auto saved = [weak, done, asset, generation, text, asKnown, digest](
                               const std::optional<Record>& written, const std::optional<Error>& error) {
            removeAssetFile(asset);
            const auto self = weak.lock();
            if (self && (error || !written)) {
                self->recordSyncOutcome(error ? error->localizedDescription
                                              : "The note record was not saved");
            } else if (self) {
                self->recordSyncOutcome(std::nullopt);
                // A note file that kept an older text (a full disk) must not
                // look as if it held the record: the next pull brings the
                // record into it, where the old text would otherwise stay
                // and later go over the record.
                if (asKnown) {
                    self->storeLastKnownRecord(*written, digest ? *digest : self->digestOf(text));
                }
                if (self->saveGeneration_.load() == generation) {
                    settings::textChangedSinceUpload(self->defaults()).set(false);
                }
            }
            done();
        };
        self->saveOverKnownRecord(store, std::move(*record), text, saved);
    });
}

void DataHelper::saveOverKnownRecord(const Container& store, Record record, const QString& text,
                                     RecordSaveCompletion completion) {
    // Based on the record this machine last took in: the store refuses the
    // save when another machine wrote the record since.
    Record::Metadata basedOn = record.metadata();
    basedOn.recordChangeTag = settings::lastKnownTextRecordChangeTag(defaults()).get().value_or("");
    record.setMetadata(std::move(basedOn));
    putRecord(store, std::move(record), text, std::move(completion));
}

void DataHelper::putRecord(const Container& store, Record record, const QString& text,
                           RecordSaveCompletion completion) {
    auto operation =
        std::make_shared<ModifyRecordsOperation>(std::vector<Record>{record}, std::vector<RecordID>{});
    operation->savePolicy = platform::cloudkit::SavePolicy::IfServerRecordUnchanged;
    operation->modifyRecordsCompletionBlock = [weak = weak(), store, record, text, completion](
                                                  const std::vector<Record>& saved,
                                                  const std::vector<RecordID>&,
                                                  const std::optional<Error>& error) {
        const auto self = weak.lock();
        if (self && error && error->code == platform::cloudkit::ErrorCode::ServerRecordChanged) {
            self->keepRecordBeforeReplacing(store, record, text, completion);
            return;
        }
        if (!saved.empty()) {
            if (self) {
                std::lock_guard lock(self->mutex_);
                self->ownRecordTags_.push_back(saved.front().recordChangeTag());
                if (self->ownRecordTags_.size() > kOwnRecordsRemembered) {
                    self->ownRecordTags_.pop_front();
                }
            }
            completion(saved.front(), std::nullopt);
            return;
        }
        completion(std::nullopt, error);
    };
    store.privateCloudDatabase().add(std::move(operation));
}

void DataHelper::keepRecordBeforeReplacing(const Container& store, Record record, const QString& text,
                                           RecordSaveCompletion completion) {
    store.privateCloudDatabase().fetchRecord(
        noteRecordID(),
        [weak = weak(), store, record = std::move(record), text, completion, file = noteRecordFile(store)](
            std::optional<Record> stored, std::optional<Error> error) mutable {
            const auto self = weak.lock();
            if (!self) {
                completion(std::nullopt, error);
                return;
            }
            // A record that cannot be read for the moment may be another
            // machine's newest text: the save fails, to be made again once it
            // reads, rather than keep it as damaged and write over it.
            if (!stored && error && error->code != platform::cloudkit::ErrorCode::UnknownItem &&
                error->code != platform::cloudkit::ErrorCode::CorruptRecord) {
                completion(std::nullopt, error);
                return;
            }
            // A record file whose fields do not read is kept whole, and the
            // save is made again over the record its metadata names.
            if (!stored && error && error->code == platform::cloudkit::ErrorCode::CorruptRecord) {
                if (!self->keepRecordBesideNote(file, file, error->localizedDescription)) {
                    completion(std::nullopt, error);
                    return;
                }
                store.privateCloudDatabase().fetchRecordMetadata(
                    noteRecordID(), [weak, store, record = std::move(record), text, completion](
                                        std::optional<Record> named, std::optional<Error>) mutable {
                        const auto helper = weak.lock();
                        if (!helper) {
                            completion(std::nullopt, std::nullopt);
                            return;
                        }
                        Record::Metadata basedOn = record.metadata();
                        basedOn.recordChangeTag = named ? named->recordChangeTag() : std::string();
                        record.setMetadata(std::move(basedOn));
                        helper->putRecord(store, std::move(record), text, std::move(completion));
                    });
                return;
            }
            Record::Metadata basedOn = record.metadata();
            basedOn.recordChangeTag = stored ? stored->recordChangeTag() : std::string();
            record.setMetadata(std::move(basedOn));
            // The record is another machine's text that this one never took
            // in (a save overtook its pull, or came before the editor had
            // it): kept beside the note before this save replaces it, or
            // not replaced at all. One this machine wrote needs no keeping.
            bool own = false;
            {
                std::lock_guard lock(self->mutex_);
                own = stored && std::find(self->ownRecordTags_.begin(), self->ownRecordTags_.end(),
                                          stored->recordChangeTag()) != self->ownRecordTags_.end();
            }
            // A text this machine cannot take (larger than a note, not
            // UTF-8) is another machine's words all the same: kept as its
            // bytes, or not replaced.
            bool safe = true;
            const std::optional<QString> replaced =
                stored && !own ? self->recordText(*stored, file, &safe) : std::nullopt;
            std::optional<KeptNoteText> kept;
            if (replaced && *replaced != text) {
                const std::filesystem::path note(self->textFileURL().toLocalFile().toStdString());
                safe = keepReplacedRecordText(note, *replaced, self->keepingPlaces(note), &kept,
                                              self->keptListing());
            }
            if (!safe) {
                completion(std::nullopt,
                           Error{platform::cloudkit::ErrorCode::ServiceUnavailable,
                                 "Another computer's text in " + file.string() +
                                     " could not be kept beside the note, so it is not replaced"});
                return;
            }
            // Nothing to tell when a copy beside the note held this text
            // already: that copy was told when it was made.
            if (kept) {
                self->tellKept(*kept);
            }
            self->putRecord(store, std::move(record), text, std::move(completion));
        });
}

std::optional<Record> DataHelper::makeNoteRecord(const QString& text) {
    if (platform::createPrivateDirectory(environment_.uploadFolder)) {
        return std::nullopt;
    }
    const std::filesystem::path file =
        environment_.uploadFolder /
        QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
    if (!writeNewFile(file, text.toUtf8())) {
        return std::nullopt;
    }
    return noteRecordWithAsset(file);
}

std::optional<std::filesystem::path> DataHelper::linkForUpload(const std::filesystem::path& file) {
    if (platform::createPrivateDirectory(environment_.uploadFolder)) {
        return std::nullopt;
    }
    const std::filesystem::path link =
        environment_.uploadFolder /
        QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
    // The note's own file, not a symbolic link that stands for it.
    if (::linkat(AT_FDCWD, file.c_str(), AT_FDCWD, link.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        return std::nullopt;
    }
    return link;
}

Record DataHelper::noteRecordWithAsset(const std::filesystem::path& asset) {
    Record record(kRecordType, noteRecordID());
    record.setObject(kTextField, Asset(asset));
    // The save's counter goes past the record this machine knows even when
    // the stored one is gone or damaged, so that the others take it as newer.
    Record::Metadata basedOn;
    basedOn.changeCounter = lastKnownOrder();
    record.setMetadata(std::move(basedOn));
    return record;
}

void DataHelper::syncTick() {
    if (syncEnabled) {
        watchSyncFolder();
    }
    // A pull sends unsent changes first, so a failed upload is tried again here.
    if (readyToSync) {
        pullIfEnabled();
    } else {
        checkAccountStatus();
    }
}

void DataHelper::startSync() {
    checkAccountStatus([weak = weak()] {
        // The timer and the watch belong to the main queue, like the editor
        // that starts them.
        platform::Dispatch::main().async([weak] {
            const auto self = weak.lock();
            if (!self) {
                return;
            }
            self->syncEnabled = true;
            self->setSyncTimer(
                platform::Dispatch::scheduleTimer(platform::Dispatch::main(), kSyncInterval, true, [weak] {
                    if (const auto timed = weak.lock()) {
                        timed->syncTick();
                    }
                }));
            self->watchSyncFolder();
            self->pullIfEnabled();
        });
    });
}

void DataHelper::recordSyncOutcome(std::optional<std::string> failure) {
    {
        std::lock_guard lock(mutex_);
        if (syncFailure_ == failure) {
            return;
        }
        syncFailure_ = failure;
    }
    // Every tick tries again: said at each, the same reason would fill the
    // log; it is said when it changes, and the window shows it meanwhile.
    if (failure) {
        qCWarning(lcSync, "The note is not synced: %s", failure->c_str());
    }
    platform::Dispatch::main().async([weak = weak(), failure] {
        if (const auto self = weak.lock()) {
            if (const auto handler = self->didChangeSyncFailure()) {
                handler(failure);
            }
        }
    });
}

std::optional<std::string> DataHelper::syncFailure() const {
    std::lock_guard lock(mutex_);
    return syncFailure_;
}

void DataHelper::setDidChangeSyncFailure(SyncFailureHandler handler) {
    std::lock_guard lock(mutex_);
    didChangeSyncFailure_ = std::move(handler);
}

DataHelper::SyncFailureHandler DataHelper::didChangeSyncFailure() const {
    std::lock_guard lock(mutex_);
    return didChangeSyncFailure_;
}

void DataHelper::watchSyncFolder() {
    if (!environment_.observeSyncFolder) {
        return;
    }
    const Container store = container();
    std::lock_guard lock(mutex_);
    if (folderSubscription_ && folderSubscription_->isActive() &&
        folderSubscription_->folder() == store.folder()) {
        return;
    }
    // A change of the record file is this store's remote notification.
    // Only the note's record matters; other files in the folder are not ours.
    folderSubscription_ = store.observeRecordChanges(noteRecordID(), [weak = weak()] {
        if (const auto self = weak.lock()) {
            // The folder is not quiet: a record that reads damaged now is
            // read again later.
            self->damageSettled_ = false;
            self->pullIfEnabled();
        }
    });
}

void DataHelper::readDamagedRecordAgain() {
    // Each damaged read puts the reading off again, so that a record that
    // keeps being replaced is judged once it stays as it is.
    std::lock_guard lock(mutex_);
    if (damageSettle_) {
        damageSettle_->cancel();
    }
    damageSettle_ =
        platform::Dispatch::scheduleTimer(platform::Dispatch::main(), kDamageSettle, false, [weak = weak()] {
            if (const auto self = weak.lock()) {
                self->damageSettled_ = true;
                self->pullIfEnabled();
            }
        });
}

}  // namespace scrivloom
