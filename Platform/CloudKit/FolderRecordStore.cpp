#include "Platform/CloudKit/FolderRecordStore.h"

#include <unistd.h>

#include <array>
#include <map>
#include <mutex>
#include <random>
#include <system_error>

#include "Platform/CloudKit/RecordOrder.h"

namespace platform::cloudkit {
namespace {

// A writer is never this slow; a temporary file this old belongs to a writer
// that was killed between writing and renaming.
constexpr std::chrono::seconds kAbandonedAfter{10 * 60};

std::string newChangeTag() {
    static constexpr std::array<char, 16> kDigits = {'0', '1', '2', '3', '4', '5', '6', '7',
                                                     '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
    thread_local std::mt19937_64 generator{std::random_device{}()};
    std::uint64_t bits = generator();
    std::string tag(16, '0');
    for (char& digit : tag) {
        digit = kDigits[bits & 0xF];
        bits >>= 4;
    }
    return tag;
}

// The modification date of a save: the current second, but later than the
// record it replaces and than any date this process gave the same record file
// before, even when that record has since been damaged or removed by someone
// else. Rapid saves push dates past the clock; remembering them keeps a later
// save from looking older to a machine that already saw them.
// A replaced record dated more than a day ahead is damaged (RecordDates.h):
// the save is dated by the clock instead.
Date nextModificationDate(const std::filesystem::path& file, const std::optional<Date>& replaced, Date now) {
    static std::mutex mutex;
    static std::map<std::filesystem::path, Date> issued;
    Date date = std::chrono::floor<std::chrono::seconds>(now);
    std::lock_guard lock(mutex);
    auto [last, fresh] = issued.try_emplace(file, date);
    for (const std::optional<Date>& earlier :
         {replaced, fresh ? std::nullopt : std::optional<Date>(last->second)}) {
        if (earlier && date <= *earlier && !isDamagedDate(*earlier, now)) {
            date = oneSecondLater(*earlier);
        }
    }
    last->second = date;
    return date;
}

}  // namespace

FolderRecordStore::FolderRecordStore(std::filesystem::path folder, std::filesystem::path assetFolder,
                                     WallClock clock, DamagedRecordKeeper keeper)
    : folder_(std::move(folder)),
      assetFolder_(std::move(assetFolder)),
      clock_(std::move(clock)),
      keeper_(std::move(keeper)) {}

AccountStatus FolderRecordStore::accountStatus() const {
    if (folder_.empty()) {
        return AccountStatus::NoAccount;
    }
    std::error_code status;
    if (!std::filesystem::is_directory(folder_, status)) {
        return AccountStatus::TemporarilyUnavailable;
    }
    if (::access(folder_.c_str(), W_OK | X_OK) != 0) {
        return AccountStatus::Restricted;
    }
    return AccountStatus::Available;
}

std::optional<Error> FolderRecordStore::unavailable() const {
    switch (accountStatus()) {
        case AccountStatus::Available:
            return std::nullopt;
        case AccountStatus::NoAccount:
            return Error{ErrorCode::NotAuthenticated, "No sync folder is set"};
        case AccountStatus::Restricted:
            return Error{ErrorCode::NotAuthenticated,
                         "The sync folder " + folder_.string() + " is not writable"};
        case AccountStatus::TemporarilyUnavailable:
        case AccountStatus::CouldNotDetermine:
            break;
    }
    return Error{ErrorCode::NotAuthenticated, "The sync folder " + folder_.string() + " does not exist"};
}

std::optional<std::filesystem::path> FolderRecordStore::fileOf(const RecordID& recordID,
                                                               Error& failure) const {
    if (auto missing = unavailable()) {
        failure = std::move(*missing);
        return std::nullopt;
    }
    const auto name = recordFileName(recordID.recordName);
    if (!name) {
        failure = {ErrorCode::InvalidArguments,
                   "The record name \"" + recordID.recordName + "\" is not allowed"};
        return std::nullopt;
    }
    return folder_ / *name;
}

RecordResult FolderRecordStore::fetch(const RecordID& recordID) const {
    Error failure{ErrorCode::ServiceUnavailable, {}};
    const auto file = fileOf(recordID, failure);
    if (!file) {
        return {std::nullopt, std::move(failure)};
    }
    return readRecordFile(*file, assetFolder_);
}

RecordResult FolderRecordStore::fetchMetadata(const RecordID& recordID) const {
    Error failure{ErrorCode::ServiceUnavailable, {}};
    const auto file = fileOf(recordID, failure);
    if (!file) {
        return {std::nullopt, std::move(failure)};
    }
    return readRecordMetadata(*file);
}

RecordResult FolderRecordStore::save(const Record& record, SavePolicy policy) const {
    Error failure{ErrorCode::ServiceUnavailable, {}};
    const auto file = fileOf(record.recordID(), failure);
    if (!file) {
        return {std::nullopt, std::move(failure)};
    }
    removeAbandonedTemporaryFiles(*file, kAbandonedAfter);

    // A damaged stored record is replaced like a missing one, once the
    // keeper has its bytes: nothing here can tell what it held. One that
    // could not be read for the moment is not replaced at all: it may hold
    // another machine's newest text, which the next try reads.
    RecordResult stored =
        policy == SavePolicy::ChangedKeys ? readRecordFile(*file, assetFolder_) : readRecordMetadata(*file);
    if (stored.error && stored.error->code == ErrorCode::CorruptRecord && keeper_ &&
        !keeper_(*file, *stored.error)) {
        return {std::nullopt,
                Error{ErrorCode::ServiceUnavailable, "The damaged record file " + file->string() +
                                                         " could not be kept aside, so it is not replaced"}};
    }
    if (stored.error && stored.error->code != ErrorCode::CorruptRecord &&
        stored.error->code != ErrorCode::UnknownItem) {
        return {std::nullopt, std::move(stored.error)};
    }
    const Record* existing = stored.record ? &*stored.record : nullptr;
    if (policy == SavePolicy::IfServerRecordUnchanged && existing != nullptr &&
        existing->recordChangeTag() != record.recordChangeTag()) {
        return {std::nullopt,
                Error{ErrorCode::ServerRecordChanged, "The record \"" + record.recordID().recordName +
                                                          "\" was changed since this copy of it was made"}};
    }

    Record saved = record;
    if (policy == SavePolicy::ChangedKeys && existing != nullptr) {
        for (const auto& [name, value] : existing->fields()) {
            if (saved.objectForKey(name) == nullptr) {
                saved.setObject(name, value);
            }
        }
    }
    const Date now = nowBy(clock_);
    Record::Metadata metadata;
    metadata.modificationDate =
        nextModificationDate(*file, existing != nullptr ? existing->modificationDate() : std::nullopt, now);
    metadata.creationDate = existing != nullptr && existing->creationDate() ? existing->creationDate()
                                                                            : metadata.modificationDate;
    metadata.recordChangeTag = newChangeTag();
    metadata.changeCounter = nextChangeCounter(
        existing != nullptr ? std::optional(existing->metadata()) : std::nullopt, record.metadata(), now);
    saved.setMetadata(std::move(metadata));

    if (auto writeFailure = writeRecordFile(*file, saved)) {
        return {std::nullopt, std::move(writeFailure)};
    }
    return {std::move(saved), std::nullopt};
}

std::optional<Error> FolderRecordStore::remove(const RecordID& recordID) const {
    Error failure{ErrorCode::ServiceUnavailable, {}};
    const auto file = fileOf(recordID, failure);
    if (!file) {
        return failure;
    }
    std::error_code status;
    std::filesystem::remove(*file, status);
    if (status) {
        return Error{ErrorCode::ServiceUnavailable,
                     "Cannot remove " + file->string() + ": " + status.message()};
    }
    return std::nullopt;
}

}  // namespace platform::cloudkit
