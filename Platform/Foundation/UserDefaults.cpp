#include "Platform/Foundation/UserDefaults.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/PlistConversions.h"
#include "Platform/Foundation/PrivateDirectory.h"

namespace platform {
namespace {

constexpr auto kFilePermissions = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;

struct StandardInstance {
    std::mutex mutex;
    std::unique_ptr<UserDefaults> current;
    // Instances replaced by resetStandard stay alive: code that kept the
    // reference from standard() must not be left with a dangling one.
    std::vector<std::unique_ptr<UserDefaults>> retired;
};

StandardInstance& standardInstance() {
    // Never taken apart: threads still running while the program exits may
    // read or set values. What waits to be saved is saved at exit instead.
    static StandardInstance* const instance = [] {
        auto* made = new StandardInstance;
        std::atexit([] { UserDefaults::flushStandard(); });
        return made;
    }();
    return *instance;
}

// Puts `changes` over `values`: a "nothing" value removes its key.
void applyChanges(PlistDict& values, const PlistDict& changes) {
    for (const auto& [key, value] : changes) {
        if (value.isNothing()) {
            values.erase(key);
        } else {
            values.insert_or_assign(key, value);
        }
    }
}

// An exclusive lock on a folder, held while it lives, between the processes
// that write settings in it. A folder rather than the file is locked: every
// write replaces the file. Without a lock (the folder cannot be opened) the
// write goes on as it would have without one.
class FolderLock {
public:
    explicit FolderLock(const std::filesystem::path& folder)
        : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        while (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~FolderLock() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_;
};

}  // namespace

struct UserDefaults::Observer {
    std::string key;
    std::function<void()> callback;
};

UserDefaults& UserDefaults::standard() {
    StandardInstance& instance = standardInstance();
    std::lock_guard lock(instance.mutex);
    if (!instance.current) {
        instance.current = std::make_unique<UserDefaults>(
            std::filesystem::path(FileManager::configDirectory()) / "Defaults.plist");
    }
    return *instance.current;
}

void UserDefaults::flushStandard() {
    StandardInstance& instance = standardInstance();
    std::lock_guard lock(instance.mutex);
    if (instance.current) {
        instance.current->flush();
    }
}

void UserDefaults::resetStandard() {
    StandardInstance& instance = standardInstance();
    std::lock_guard lock(instance.mutex);
    if (instance.current) {
        // What a normal end of the process would have saved is saved before
        // the next instance reads the file.
        instance.current->flush();
        instance.retired.push_back(std::move(instance.current));
    }
}

UserDefaults::UserDefaults(std::filesystem::path file) : file_(std::move(file)) {
    load();
}

UserDefaults::~UserDefaults() {
    // The saving thread saves what it was handed before it ends.
    {
        std::lock_guard lock(laterMutex_);
        laterClosing_ = true;
    }
    laterChanged_.notify_all();
    if (laterSaver_.joinable()) {
        laterSaver_.join();
    }
}

void UserDefaults::load() {
    SettingsFileRead read = readSettingsFile(file_);
    switch (read.outcome) {
        case SettingsFileRead::Outcome::Read:
            persistent_ = std::move(*read.values);
            break;
        case SettingsFileRead::Outcome::Missing:
            break;
        case SettingsFileRead::Outcome::Unusable: {
            SettingsFileNotice met = setAside(std::move(read.why));
            met.atStart = true;
            keep(std::move(met));
            break;
        }
        case SettingsFileRead::Outcome::Unreadable:
            // The first write that fails the same way is part of this run.
            failing_ = Failing::Unreadable;
            std::fprintf(stderr,
                         "Settings file %s could not be read (%s); leaving it as it is, starting with the "
                         "default settings and saving none over it until it can be read.\n",
                         file_.c_str(), read.why.c_str());
            keep({.kind = SettingsFileNotice::Kind::Unreadable,
                  .file = file_,
                  .why = std::move(read.why),
                  .atStart = true});
            break;
    }
}

SettingsFileNotice UserDefaults::setAside(std::string why) {
    SettingsFileNotice met = setSettingsFileAside(file_, std::move(why));
    if (met.keptIn.empty()) {
        writesBlocked_ = true;
    }
    return met;
}

void UserDefaults::keep(SettingsFileNotice notice) {
    std::lock_guard lock(noticeMutex_);
    untold_.push_back(std::move(notice));
}

void UserDefaults::setNoticeHandler(NoticeHandler handler) {
    {
        std::lock_guard lock(noticeMutex_);
        noticeHandler_ = std::move(handler);
    }
    tellNotices();
}

void UserDefaults::tellNotices() {
    NoticeHandler handler;
    std::vector<SettingsFileNotice> untold;
    {
        std::lock_guard lock(noticeMutex_);
        if (!noticeHandler_) {
            return;
        }
        handler = noticeHandler_;
        untold.swap(untold_);
    }
    for (const SettingsFileNotice& notice : untold) {
        handler(notice);
    }
}

void UserDefaults::registerDefaults(const PlistDict& defaults) {
    std::lock_guard lock(mutex_);
    for (const auto& [key, value] : defaults) {
        if (!value.isNothing()) {
            registered_.insert_or_assign(key, value);
        }
    }
}

std::optional<PlistValue> UserDefaults::objectForKey(const std::string& key) const {
    std::lock_guard lock(mutex_);
    if (const auto found = persistent_.find(key); found != persistent_.end()) {
        return found->second;
    }
    if (const auto found = registered_.find(key); found != registered_.end()) {
        return found->second;
    }
    return std::nullopt;
}

std::int64_t UserDefaults::integerForKey(const std::string& key) const {
    const auto value = objectForKey(key);
    return value ? PlistConversions::integerValue(*value) : 0;
}

double UserDefaults::doubleForKey(const std::string& key) const {
    const auto value = objectForKey(key);
    return value ? PlistConversions::doubleValue(*value) : 0.0;
}

bool UserDefaults::boolForKey(const std::string& key) const {
    const auto value = objectForKey(key);
    return value && PlistConversions::boolValue(*value);
}

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const {
    const auto value = objectForKey(key);
    return value ? PlistConversions::stringValue(*value) : std::nullopt;
}

PlistDict UserDefaults::dictionaryRepresentation() const {
    std::lock_guard lock(mutex_);
    PlistDict all = registered_;
    for (const auto& [key, value] : persistent_) {
        all.insert_or_assign(key, value);
    }
    return all;
}

void UserDefaults::setValue(const PlistValue& value, const std::string& key) {
    update(key, [&] { return value; });
}

void UserDefaults::setValueSavingLater(const PlistValue& value, const std::string& key) {
    update(
        key, [&] { return value; }, true);
}

void UserDefaults::flush() {
    std::unique_lock lock(laterMutex_);
    laterChanged_.wait(lock, [&] { return laterDone_ >= laterWanted_; });
}

void UserDefaults::persistLater(std::uint64_t generation) {
    {
        std::lock_guard lock(laterMutex_);
        laterWanted_ = std::max(laterWanted_, generation);
        if (!laterSaver_.joinable()) {
            laterSaver_ = std::thread([this] { saveLaterUntilClosed(); });
        }
    }
    laterChanged_.notify_all();
}

void UserDefaults::saveLaterUntilClosed() {
    std::unique_lock lock(laterMutex_);
    for (;;) {
        laterChanged_.wait(lock, [&] { return laterClosing_ || laterDone_ < laterWanted_; });
        if (laterDone_ >= laterWanted_) {
            return;  // closing, with nothing left to save
        }
        const std::uint64_t wanted = laterWanted_;
        lock.unlock();
        // The newest generation handed over includes every earlier change.
        persist(wanted);
        lock.lock();
        laterDone_ = wanted;
        laterChanged_.notify_all();
    }
}

void UserDefaults::removeObject(const std::string& key) {
    update(key, [] { return PlistValue(); });
}

std::int64_t UserDefaults::incrementInteger(const std::string& key, std::int64_t amount) {
    std::int64_t result = 0;
    update(key, [&] {
        result = PlistConversions::saturatingAdd(integerForKey(key), amount);
        return PlistValue(result);
    });
    return result;
}

void UserDefaults::update(const std::string& key, const std::function<PlistValue()>& makeValue, bool later) {
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        const PlistValue value = makeValue();
        const auto found = persistent_.find(key);
        bool changed = false;
        if (value.isNothing()) {
            changed = found != persistent_.end();
            if (changed) {
                persistent_.erase(found);
            }
        } else if (found == persistent_.end() || !(found->second == value)) {
            persistent_.insert_or_assign(key, value);
            changed = true;
        }
        if (changed) {
            unwritten_.insert_or_assign(key, value);
            generation = ++generation_;
        }
    }
    if (generation != 0) {
        if (later) {
            persistLater(generation);
        } else {
            persist(generation);
        }
    }
    notify(key);
}

void UserDefaults::persist(std::uint64_t generation) {
    {
        std::lock_guard lock(writeMutex_);
        write(generation);
    }
    // Told outside the write's lock: the handler may read or change settings.
    tellNotices();
}

void UserDefaults::write(std::uint64_t generation) {
    if (writesBlocked_ || generation <= writtenGeneration_) {
        return;
    }
    PlistDict changes;
    PlistDict ours;
    std::uint64_t upTo = 0;
    {
        std::lock_guard state(mutex_);
        changes = unwritten_;
        ours = persistent_;
        upTo = generation_;
    }
    WriteAttempt attempt;
    if (const auto folderFailure = createPrivateDirectory(writeTarget(file_).value_or(file_).parent_path())) {
        attempt.error = *folderFailure;
    } else {
        attempt = writeMerged(changes, std::move(ours));
    }
    if (attempt.setAside) {
        // Said once the write is over, so that the person hears whether the
        // settings really are in its place now.
        attempt.setAside->replaced = attempt.written.has_value();
        if (!attempt.written) {
            attempt.setAside->replaceFailure = attempt.error;
        }
        keep(*attempt.setAside);
    }
    if (!attempt.written) {
        reportFailure(attempt);
        return;
    }
    writtenGeneration_ = upTo;
    failing_ = Failing::None;
    std::lock_guard state(mutex_);
    // What another process wrote shows here too, except where this process
    // changed a key again meanwhile.
    std::erase_if(unwritten_, [&](const auto& entry) {
        const auto found = changes.find(entry.first);
        return found != changes.end() && found->second == entry.second;
    });
    persistent_ = std::move(*attempt.written);
    applyChanges(persistent_, unwritten_);
}

void UserDefaults::reportFailure(const WriteAttempt& attempt) {
    if (failing_ == attempt.failure) {
        // Settings change often, and the first failure of the run said it all.
        return;
    }
    failing_ = attempt.failure;
    std::fprintf(stderr, "Could not save settings to %s: %s\n", file_.c_str(), attempt.error.c_str());
    if (attempt.setAside) {
        return;
    }
    if (attempt.failure == Failing::Unreadable) {
        keep({.kind = SettingsFileNotice::Kind::Unreadable, .file = file_, .why = attempt.error});
    } else if (attempt.failure == Failing::TooLarge) {
        keep({.kind = SettingsFileNotice::Kind::TooLargeToWrite, .file = file_, .why = attempt.error});
    }
}

UserDefaults::WriteAttempt UserDefaults::writeMerged(const PlistDict& changes, PlistDict ours) {
    // Another instance (the application and a command-line run) may write the
    // same file: under the lock, its latest settings are read again and only
    // this process's changes are put over them.
    const FolderLock lock(writeTarget(file_).value_or(file_).parent_path());
    WriteAttempt attempt;
    PlistDict merged = std::move(ours);
    SettingsFileRead read = readSettingsFile(file_);
    switch (read.outcome) {
        case SettingsFileRead::Outcome::Read:
            merged = std::move(*read.values);
            break;
        case SettingsFileRead::Outcome::Missing:
            break;
        case SettingsFileRead::Outcome::Unusable:
            // Another program or a restore put it there since: it goes aside
            // as it would at the next start, rather than under this
            // process's settings.
            attempt.setAside = setAside(std::move(read.why));
            if (writesBlocked_) {
                attempt.error = "what is in its place cannot be read as settings, nor moved aside";
                return attempt;
            }
            break;
        case SettingsFileRead::Outcome::Unreadable:
            // It may hold the person's settings, which a write would replace
            // unread: the changes wait for a write that can read them first.
            attempt.failure = Failing::Unreadable;
            attempt.error = std::move(read.why);
            return attempt;
    }
    applyChanges(merged, changes);
    const std::string bytes = PropertyList::toXml(PlistValue(merged));
    // A file the next start would set aside is not written: the one there
    // keeps the settings the start can read.
    if (bytes.size() > kLargestSettingsFile) {
        attempt.failure = Failing::TooLarge;
        attempt.error =
            "the settings would be larger than " + std::to_string(kLargestSettingsFile) + " bytes";
        return attempt;
    }
    if (replaceFileAtomically(file_, bytes, kFilePermissions, &attempt.error)) {
        attempt.written = std::move(merged);
    }
    return attempt;
}

void UserDefaults::notify(const std::string& key) {
    std::vector<std::weak_ptr<Observer>> matching;
    {
        std::lock_guard lock(mutex_);
        std::erase_if(observers_, [](const auto& observer) { return observer.expired(); });
        for (const auto& observer : observers_) {
            if (const auto live = observer.lock(); live && live->key == key) {
                matching.push_back(observer);
            }
        }
    }
    // Locked again one by one, so an observer whose token an earlier callback
    // dropped is not called any more.
    for (const auto& observer : matching) {
        if (const auto live = observer.lock()) {
            live->callback();
        }
    }
}

UserDefaults::ObservationToken UserDefaults::observe(const std::string& key, std::function<void()> callback) {
    auto observer = std::make_shared<Observer>(Observer{key, std::move(callback)});
    std::lock_guard lock(mutex_);
    observers_.push_back(observer);
    return observer;
}

}  // namespace platform
