/*
 * Reaches records kept as files in a sync folder. accountStatus checks the folder on the service
 * queue, and privateCloudDatabase hands a Database the same folders, clock and damaged-record
 * keeper. observeRecordChanges watches the folder with a FolderWatcher and posts the caller's
 * callback to the service queue for matching file events. A Subscription owns its watcher. Null
 * comes back when there is no folder, the record name maps to no file, or the watcher cannot
 * start.
 */
#include "Platform/CloudKit/Container.h"

#include <atomic>

#include "Platform/CloudKit/FolderRecordStore.h"
#include "Platform/CloudKit/FolderWatcher.h"
#include "Platform/CloudKit/RecordFile.h"
#include "Platform/CloudKit/ServiceQueue.h"
#include "Platform/Foundation/Paths.h"

namespace platform::cloudkit {

Container::Container(std::filesystem::path folder, std::filesystem::path assetFolder, WallClock clock,
                     DamagedRecordKeeper keeper)
    : folder_(std::move(folder)),
      assetFolder_(std::move(assetFolder)),
      clock_(std::move(clock)),
      keeper_(std::move(keeper)) {
    // An empty asset folder falls back to CloudAssets under the caches directory.
    if (assetFolder_.empty()) {
        assetFolder_ = std::filesystem::path(FileManager::cachesDirectory()) / "CloudAssets";
    }
}

void Container::accountStatus(std::function<void(AccountStatus, std::optional<Error>)> completion) const {
    // The store is built here and moved into the task. The folder is examined on the service
    // queue, and the answer always comes with no error.
    serviceQueue().async(
        [store = FolderRecordStore(folder_, assetFolder_), completion = std::move(completion)] {
            completion(store.accountStatus(), std::nullopt);
        });
}

Database Container::privateCloudDatabase() const {
    return Database(folder_, assetFolder_, clock_, keeper_);
}

std::unique_ptr<Container::Subscription> Container::observeRecordChanges(
    std::function<void()> onChange) const {
    return observe(std::nullopt, std::move(onChange));
}

std::unique_ptr<Container::Subscription> Container::observeRecordChanges(
    const RecordID& recordID, std::function<void()> onChange) const {
    const auto fileName = recordFileName(recordID.recordName);
    // A record name with no file name of its own yields no subscription.
    if (!fileName) {
        return nullptr;
    }
    return observe(*fileName, std::move(onChange));
}

std::unique_ptr<Container::Subscription> Container::observe(std::optional<std::string> onlyFile,
                                                            std::function<void()> onChange) const {
    if (folder_.empty()) {
        return nullptr;
    }
    // For one record, a burst of changes calls onChange once: while a call
    // waits on the queue, later changes are covered by it.
    auto pending = std::make_shared<std::atomic<bool>>(false);
    auto notify = [pending, coalesce = onlyFile.has_value(), onChange = std::move(onChange)] {
        // Whole-folder observers get one call per matching event, with no coalescing.
        if (!coalesce) {
            serviceQueue().async(onChange);
        } else if (!pending->exchange(true)) {
            serviceQueue().async([pending, onChange] {
                pending->store(false);
                onChange();
            });
        }
    };
    auto watcher = FolderWatcher::start(
        folder_, [onlyFile = std::move(onlyFile), notify = std::move(notify)](const std::string& fileName) {
            // An empty name: events were lost, so any file may have changed.
            const bool matches =
                fileName.empty() || (onlyFile ? fileName == *onlyFile : isRecordFileName(fileName));
            // Without a single file to match, only record file names pass. An empty name passes
            // for both kinds of observer.
            if (matches) {
                notify();
            }
        });
    if (!watcher) {
        return nullptr;
    }
    return std::make_unique<Subscription>(std::move(watcher));
}

Container::Subscription::Subscription(std::unique_ptr<FolderWatcher> watcher)
    : watcher_(std::move(watcher)) {}

Container::Subscription::~Subscription() = default;

const std::filesystem::path& Container::Subscription::folder() const {
    return watcher_->folder();
}

bool Container::Subscription::isActive() const {
    return watcher_->isWatching();
}

}  // namespace platform::cloudkit
