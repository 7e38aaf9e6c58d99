/*
 * Each request makes a FolderRecordStore from the database's folder, asset folder, clock and
 * keeper. It then queues a lambda on serviceQueue() that holds that store by value, runs the
 * store's synchronous call there and hands the resulting record and error to the completion.
 * Because the lambda holds its own store, the Database may be destroyed before the request runs.
 */
#include "Platform/CloudKit/Database.h"

#include "Platform/CloudKit/FolderRecordStore.h"
#include "Platform/CloudKit/ServiceQueue.h"

namespace platform::cloudkit {

// A fresh store per request, built from copies of the four members, so a queued request keeps the
// settings the database had when it was made.
FolderRecordStore Database::folderStore() const {
    return FolderRecordStore(folder_, assetFolder_, clock_, keeper_);
}

void Database::fetchRecord(const RecordID& recordID, RecordCompletion completion) const {
    serviceQueue().async([store = folderStore(), recordID, completion = std::move(completion)] {
        RecordResult result = store.fetch(recordID);
        completion(std::move(result.record), std::move(result.error));
    });
}

void Database::fetchRecordMetadata(const RecordID& recordID, RecordCompletion completion) const {
    serviceQueue().async([store = folderStore(), recordID, completion = std::move(completion)] {
        RecordResult result = store.fetchMetadata(recordID);
        completion(std::move(result.record), std::move(result.error));
    });
}

void Database::saveRecord(Record record, RecordCompletion completion) const {
    serviceQueue().async(
        [store = folderStore(), record = std::move(record), completion = std::move(completion)] {
            RecordResult result = store.save(record, SavePolicy::IfServerRecordUnchanged);
            completion(std::move(result.record), std::move(result.error));
        });
}

// The shared_ptr keeps the operation alive until the queued lambda has run. Saves all run before
// deletes, each in list order.
void Database::add(std::shared_ptr<ModifyRecordsOperation> operation) const {
    serviceQueue().async([store = folderStore(), operation = std::move(operation)] {
        std::vector<Record> saved;
        std::vector<RecordID> deleted;
        std::optional<Error> firstError;
        for (const Record& record : operation->recordsToSave) {
            RecordResult result = store.save(record, operation->savePolicy);
            // A result with a record counts as saved, and its error is not looked at.
            if (result.record) {
                saved.push_back(std::move(*result.record));
            } else if (!firstError) {
                // Only the first failure is kept, but later records are still tried. For example,
                // if save A fails, save B succeeds and delete C fails, the completion gets saved
                // [B], deleted [] and A's error.
                firstError = std::move(result.error);
            }
        }
        for (const RecordID& recordID : operation->recordIDsToDelete) {
            if (auto error = store.remove(recordID)) {
                if (!firstError) {
                    firstError = std::move(error);
                }
            } else {
                deleted.push_back(recordID);
            }
        }
        // With no completion block set, the work is still done and its outcome is dropped.
        if (operation->modifyRecordsCompletionBlock) {
            operation->modifyRecordsCompletionBlock(saved, deleted, firstError);
        }
    });
}

}  // namespace platform::cloudkit
