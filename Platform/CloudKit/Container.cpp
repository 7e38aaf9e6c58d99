#include "Platform/CloudKit/Container.h"

#include "Platform/CloudKit/FolderRecordStore.h"
#include "Platform/CloudKit/FolderWatcher.h"
#include "Platform/CloudKit/RecordFile.h"
#include "Platform/CloudKit/ServiceQueue.h"
#include "Platform/Foundation/Paths.h"

namespace platform::cloudkit {

Container::Container(std::filesystem::path folder, std::filesystem::path assetFolder)
    : folder_(std::move(folder)), assetFolder_(std::move(assetFolder)) {
    if (assetFolder_.empty()) {
        assetFolder_ = std::filesystem::path(FileManager::cachesDirectory()) / "CloudAssets";
    }
}

void Container::accountStatus(std::function<void(AccountStatus, std::optional<Error>)> completion) const {
    serviceQueue().async(
        [store = FolderRecordStore(folder_, assetFolder_), completion = std::move(completion)] {
            completion(store.accountStatus(), std::nullopt);
        });
}

Database Container::privateCloudDatabase() const {
    return Database(folder_, assetFolder_);
}

std::unique_ptr<Container::Subscription> Container::observeRecordChanges(
    std::function<void()> onChange) const {
    if (folder_.empty()) {
        return nullptr;
    }
    auto watcher =
        FolderWatcher::start(folder_, [onChange = std::move(onChange)](const std::string& fileName) {
            if (isRecordFileName(fileName)) {
                serviceQueue().async(onChange);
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
