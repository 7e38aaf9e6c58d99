#include <fcntl.h>
#include <unistd.h>

#include <QUuid>
#include <cstdio>

#include "Application/Editor/DataHelper.h"
#include "Application/Editor/TextFile.h"
#include "Application/Editor/UnreadableNotes.h"
#include "Platform/Foundation/PrivateDirectory.h"
#include "Platform/Foundation/UserDefaults.h"

namespace scrivloom {

using platform::cloudkit::AccountStatus;
using platform::cloudkit::Asset;
using platform::cloudkit::Container;
using platform::cloudkit::Date;
using platform::cloudkit::Error;
using platform::cloudkit::ModifyRecordsOperation;
using platform::cloudkit::Record;
using platform::cloudkit::RecordID;

namespace {

constexpr const char* kRecordType = "ckTextContentsKey";
constexpr const char* kTextField = "ckTextContentsKey";
constexpr const char* kSyncFolderKey = "syncFolderPath";
constexpr const char* kUserSyncKey = "userSyncEnabled";
constexpr const char* kLastKnownDateKey = "lastKnownTextRecordDate";
constexpr double kSyncInterval = 30.0;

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
    return defaults().boolForKey(kUserSyncKey);
}

Container DataHelper::container() const {
    return Container(defaults().stringForKey(kSyncFolderKey).value_or(""), environment_.fetchedAssetFolder);
}

Date DataHelper::lastKnownTextRecordDate() const {
    const auto stored = defaults().objectForKey(kLastKnownDateKey);
    const auto* date = stored ? stored->get<platform::PlistDate>() : nullptr;
    return date ? *date : distantPast();
}

void DataHelper::storeLastKnownTextRecordDate(std::optional<Date> date) {
    defaults().setValue(platform::PlistValue(date.value_or(distantPast())), kLastKnownDateKey);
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
    auto record = makeNoteRecord(loadText());
    if (!record) {
        completion();
        return;
    }
    const std::filesystem::path asset = assetFileOf(*record);
    container().privateCloudDatabase().saveRecord(
        std::move(*record),
        [weak = weak(), completion, asset](std::optional<Record> saved, std::optional<Error> error) {
            removeAssetFile(asset);
            if (!saved) {
                std::printf("%s\n",
                            error ? error->localizedDescription.c_str() : "The note record was not saved");
                std::fflush(stdout);
                completion();
                return;
            }
            if (const auto self = weak.lock()) {
                self->storeLastKnownTextRecordDate(saved->modificationDate());
                self->readyToSync = true;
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
    pull([weak = weak()](std::optional<QString> text, std::optional<Record> record) {
        if (const auto self = weak.lock()) {
            self->handleFetchedRecord(std::move(text), std::move(record));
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
    store.accountStatus([store, completion](AccountStatus status, std::optional<Error>) {
        if (status != AccountStatus::Available) {
            completion(std::nullopt, std::nullopt);
            return;
        }
        store.privateCloudDatabase().fetchRecord(
            noteRecordID(), [completion](std::optional<Record> record, std::optional<Error>) {
                const std::filesystem::path asset = record ? assetFileOf(*record) : std::filesystem::path();
                if (asset.empty()) {
                    completion(std::nullopt, std::nullopt);
                    return;
                }
                TextFileRead read = readTextFile(asset);
                if (!read.text) {
                    completion(std::nullopt, std::nullopt);
                    return;
                }
                completion(std::move(read.text), std::move(record));
            });
    });
}

void DataHelper::handleFetchedRecord(std::optional<QString> text, std::optional<Record> record) {
    if (!text || !record || !record->modificationDate()) {
        return;
    }
    if (*record->modificationDate() <= lastKnownTextRecordDate()) {
        return;
    }
    storeLastKnownTextRecordDate(record->modificationDate());
    const std::filesystem::path file(textFileURL().toLocalFile().toStdString());
    if (keepUnreadableNote(file)) {
        writeTextFileAtomically(file, *text);
    }
    platform::Dispatch::main().async([weak = weak(), text = std::move(*text)] {
        if (const auto self = weak.lock()) {
            if (const auto handler = self->didFetchNewData()) {
                handler(text);
            }
        }
    });
}

void DataHelper::upload(const QString& text, std::function<void()> completion) {
    auto done = orNothing(std::move(completion));
    if (!userSyncEnabled()) {
        done();
        return;
    }
    if (!readyToSync) {
        checkAccountStatus();
        done();
        return;
    }
    const Container store = container();
    store.accountStatus([weak = weak(), store, text, done](AccountStatus status, std::optional<Error>) {
        const auto self = weak.lock();
        if (status != AccountStatus::Available || !self) {
            done();
            return;
        }
        auto record = self->makeNoteRecord(text);
        if (!record) {
            done();
            return;
        }
        const std::filesystem::path asset = assetFileOf(*record);
        auto operation = std::make_shared<ModifyRecordsOperation>(std::vector<Record>{std::move(*record)},
                                                                  std::vector<RecordID>{});
        operation->savePolicy = platform::cloudkit::SavePolicy::AllKeys;
        operation->modifyRecordsCompletionBlock = [weak, done, asset](const std::vector<Record>& saved,
                                                                      const std::vector<RecordID>&,
                                                                      const std::optional<Error>& error) {
            removeAssetFile(asset);
            if (!error && !saved.empty()) {
                if (const auto self = weak.lock()) {
                    self->storeLastKnownTextRecordDate(saved.front().modificationDate());
                }
            }
            done();
        };
        store.privateCloudDatabase().add(std::move(operation));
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
    Record record(kRecordType, noteRecordID());
    record.setObject(kTextField, Asset(file));
    return record;
}

void DataHelper::syncTick() {
    if (syncEnabled) {
        watchSyncFolder();
    }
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
    folderSubscription_ = store.observeRecordChanges([weak = weak()] {
        if (const auto self = weak.lock()) {
            self->pullIfEnabled();
        }
    });
}

}  // namespace scrivloom
