#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "Platform/CloudKit/CloudError.h"
#include "Platform/CloudKit/DamagedRecordKeeper.h"
#include "Platform/CloudKit/ModifyRecordsOperation.h"
#include "Platform/CloudKit/Record.h"
#include "Platform/CloudKit/RecordDates.h"

namespace platform::cloudkit {

class FolderRecordStore;

// The private records of one sync folder. Every request returns at once and
// calls its completion exactly once, later, on the store's queue
// (serviceQueue()), never on the caller's thread.
class Database {
public:
    using RecordCompletion = std::function<void(std::optional<Record> record, std::optional<Error> error)>;

    // Saves are dated by `clock`; a damaged record file goes to `keeper`
    // before a save replaces it (FolderRecordStore::save).
    Database(std::filesystem::path folder, std::filesystem::path assetFolder, WallClock clock = {},
             DamagedRecordKeeper keeper = {})
        : folder_(std::move(folder)),
          assetFolder_(std::move(assetFolder)),
          clock_(std::move(clock)),
          keeper_(std::move(keeper)) {}

    // The record, or an error: UnknownItem when there is none, NotAuthenticated
    // without a usable folder, CorruptRecord for a damaged record file. The
    // record's assets are private files that go with the last copy of it.
    void fetchRecord(const RecordID& recordID, RecordCompletion completion) const;
    // The record without its fields (FolderRecordStore::fetchMetadata): what
    // tells whether it changed, without copying its assets.
    void fetchRecordMetadata(const RecordID& recordID, RecordCompletion completion) const;

    // Saves `record` with SavePolicy::IfServerRecordUnchanged: a record that
    // exists and was changed since the caller's copy (or a new record whose
    // name is taken) answers ServerRecordChanged. Answers the saved record
    // with its new metadata (FolderRecordStore::save).
    void saveRecord(Record record, RecordCompletion completion) const;

    // Runs `operation` (see ModifyRecordsOperation).
    void add(std::shared_ptr<ModifyRecordsOperation> operation) const;

private:
    FolderRecordStore folderStore() const;

    std::filesystem::path folder_;
    std::filesystem::path assetFolder_;
    WallClock clock_;
    DamagedRecordKeeper keeper_;
};

}  // namespace platform::cloudkit
