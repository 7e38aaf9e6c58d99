#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "Platform/CloudKit/CloudError.h"
#include "Platform/CloudKit/Record.h"
#include "Platform/CloudKit/SavePolicy.h"

namespace platform::cloudkit {

// Saves some records and deletes others in one request, handed to
// Database::add. The records are handled in order; the completion block gets
// the records that were saved (with their new metadata), the IDs that were
// deleted, and the error of the first one that failed (the others are still
// tried).
class ModifyRecordsOperation {
public:
    using Completion =
        std::function<void(const std::vector<Record>& savedRecords,
                           const std::vector<RecordID>& deletedRecordIDs, const std::optional<Error>& error)>;

    ModifyRecordsOperation(std::vector<Record> recordsToSave, std::vector<RecordID> recordIDsToDelete)
        : recordsToSave(std::move(recordsToSave)), recordIDsToDelete(std::move(recordIDsToDelete)) {}

    std::vector<Record> recordsToSave;
    std::vector<RecordID> recordIDsToDelete;
    SavePolicy savePolicy = SavePolicy::IfServerRecordUnchanged;
    // Runs once, on the store's queue.
    Completion modifyRecordsCompletionBlock;
};

}  // namespace platform::cloudkit
