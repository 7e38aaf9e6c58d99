#pragma once

#include <filesystem>
#include <optional>

#include "Platform/CloudKit/AccountStatus.h"
#include "Platform/CloudKit/DamagedRecordKeeper.h"
#include "Platform/CloudKit/RecordDates.h"
#include "Platform/CloudKit/RecordFile.h"
#include "Platform/CloudKit/SavePolicy.h"

namespace platform::cloudkit {

// The records of one sync folder, read and written synchronously. The
// asynchronous Database runs these on the store's queue; one process makes
// its changes one at a time, and every change is one atomic rename, so other
// processes and sync tools see whole records only.
class FolderRecordStore {
public:
    // Records live in `folder` (empty: no account). Assets of fetched records
    // are copied into `assetFolder`. Saves are dated by `clock`. A stored
    // record file that does not read as a record goes to `keeper` before a
    // save replaces it.
    FolderRecordStore(std::filesystem::path folder, std::filesystem::path assetFolder, WallClock clock = {},
                      DamagedRecordKeeper keeper = {});

    // Available when the folder exists and the process may create files in it.
    AccountStatus accountStatus() const;

    RecordResult fetch(const RecordID& recordID) const;
    // The record without its fields: its type and metadata, read without
    // copying any asset. The same errors as fetch().
    RecordResult fetchMetadata(const RecordID& recordID) const;

    // Stores `record` under `policy`. The stored record gets a new change tag,
    // a change counter later than that of the record it replaces and of
    // `record` (the copy the caller based it on; see RecordOrder.h), and a
    // modification date of the current second, always later than the date of
    // the record it replaces and than any date this process gave that record
    // before, so that every save is also seen as newer by older readers, who
    // compare dates. A stored file that does not read as a record is replaced
    // like a missing one once the keeper has kept it; when it could not,
    // the save fails (ServiceUnavailable) and the file stays. A stored file
    // that cannot be read for the moment (readRecordFile's ServiceUnavailable)
    // is not replaced: the save fails with that reason. Answers the
    // saved record: the caller's fields (a ChangedKeys save: merged with the
    // stored ones) with the new metadata.
    RecordResult save(const Record& record, SavePolicy policy) const;

    // Removes the record; a record that does not exist is no error.
    std::optional<Error> remove(const RecordID& recordID) const;

    const std::filesystem::path& folder() const { return folder_; }

private:
    std::optional<Error> unavailable() const;
    std::optional<std::filesystem::path> fileOf(const RecordID& recordID, Error& failure) const;

    std::filesystem::path folder_;
    std::filesystem::path assetFolder_;
    WallClock clock_;
    DamagedRecordKeeper keeper_;
};

}  // namespace platform::cloudkit
