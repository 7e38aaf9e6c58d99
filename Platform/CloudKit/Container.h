#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/CloudKit/AccountStatus.h"
#include "Platform/CloudKit/CloudError.h"
#include "Platform/CloudKit/DamagedRecordKeeper.h"
#include "Platform/CloudKit/Database.h"
#include "Platform/CloudKit/RecordDates.h"

namespace platform::cloudkit {

// The records of the user: kept as files in a sync folder the user chose, one
// that a file-sync tool keeps in step between machines. A container is a cheap
// value; two containers of one folder see the same records.
class Container {
public:
    // Records live in `folder`; an empty path means the user set none (no
    // account). Assets of fetched records are copied into `assetFolder`, by
    // default "CloudAssets" in the application's cache folder. Saves are
    // dated by `clock`, by default the system's. A record file that does not
    // read as a record goes to `keeper` before a save replaces it
    // (FolderRecordStore::save).
    explicit Container(std::filesystem::path folder, std::filesystem::path assetFolder = {},
                       WallClock clock = {}, DamagedRecordKeeper keeper = {});

    // Calls `completion` once, on the store's queue, with the folder's status.
    // The error is always empty: a folder that cannot be used is a status.
    void accountStatus(std::function<void(AccountStatus, std::optional<Error>)> completion) const;

    Database privateCloudDatabase() const;

    // Calls `onChange` on the store's queue whenever a record file in the folder
    // is replaced, created or removed, by this process, another one, or a sync
    // tool — the store's remote notifications. Watching lasts as long as the
    // token is kept. Nothing when the folder cannot be watched (no account, a
    // missing folder).
    class Subscription;
    std::unique_ptr<Subscription> observeRecordChanges(std::function<void()> onChange) const;
    // The same for the file of the record `recordID` alone (and for changes
    // the watch may have missed); changes that come while a call waits on the
    // queue are covered by that one call. Nothing for a name no record file
    // can have.
    std::unique_ptr<Subscription> observeRecordChanges(const RecordID& recordID,
                                                       std::function<void()> onChange) const;

    const std::filesystem::path& folder() const { return folder_; }

private:
    // `onlyFile`: the one file name to react to; nothing: every record file.
    std::unique_ptr<Subscription> observe(std::optional<std::string> onlyFile,
                                          std::function<void()> onChange) const;

    std::filesystem::path folder_;
    std::filesystem::path assetFolder_;
    WallClock clock_;
    DamagedRecordKeeper keeper_;
};

class FolderWatcher;

// A watch of a container's folder; see Container::observeRecordChanges.
class Container::Subscription {
public:
    explicit Subscription(std::unique_ptr<FolderWatcher> watcher);
    ~Subscription();
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;

    const std::filesystem::path& folder() const;
    // False once the folder itself was removed or moved away.
    bool isActive() const;

private:
    std::unique_ptr<FolderWatcher> watcher_;
};

}  // namespace platform::cloudkit
