#include "Platform/Foundation/UserDefaults.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/PlistConversions.h"
#include "Platform/Foundation/PlistScalarText.h"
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
    static StandardInstance instance;
    return instance;
}

// The moment in compact ISO 8601 form ("20261212T175000Z"): sorts by time and
// has no characters that file names or shells treat specially.
std::string utcStamp() {
    std::string stamp = PlistScalarText::formatDate(std::chrono::system_clock::now());
    std::erase_if(stamp, [](char c) { return c == '-' || c == ':'; });
    return stamp;
}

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

void UserDefaults::resetStandard() {
    StandardInstance& instance = standardInstance();
    std::lock_guard lock(instance.mutex);
    if (instance.current) {
        instance.retired.push_back(std::move(instance.current));
    }
}

UserDefaults::UserDefaults(std::filesystem::path file) : file_(std::move(file)) {
    load();
}

void UserDefaults::load() {
    std::error_code error;
    const auto status = std::filesystem::symlink_status(file_, error);
    if (status.type() == std::filesystem::file_type::not_found) {
        return;  // first start
    }
    std::string reason;
    const auto value = PropertyList::readFile(file_, &reason);
    if (value && value->is<PlistDict>()) {
        persistent_ = *value->get<PlistDict>();
        return;
    }
    setAside(value ? "the top level is not a dictionary" : reason);
}

// Keeps the unreadable bytes for whoever wants to look at them or repair them,
// and frees the name for a fresh file.
void UserDefaults::setAside(const std::string& reason) {
    const std::string base = file_.string() + ".damaged-" + utcStamp();
    std::filesystem::path aside = base;
    std::error_code ignored;
    for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(aside, ignored)); ++n) {
        aside = base + "-" + std::to_string(n);
    }
    if (std::rename(file_.c_str(), aside.c_str()) == 0) {
        std::fprintf(stderr,
                     "Settings file %s is damaged (%s); moved it to %s and started with default settings.\n",
                     file_.c_str(), reason.c_str(), aside.c_str());
    } else {
        const int code = errno;
        writesBlocked_ = true;
        std::fprintf(
            stderr,
            "Settings file %s is damaged (%s) and could not be moved aside (%s); using default settings "
            "and leaving the file untouched.\n",
            file_.c_str(), reason.c_str(), std::strerror(code));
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

void UserDefaults::update(const std::string& key, const std::function<PlistValue()>& makeValue) {
    PlistDict snapshot;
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
            snapshot = persistent_;
            generation = ++generation_;
        }
    }
    if (generation != 0) {
        persist(snapshot, generation);
    }
    notify(key);
}

void UserDefaults::persist(const PlistDict& snapshot, std::uint64_t generation) {
    std::lock_guard lock(writeMutex_);
    if (writesBlocked_ || generation <= writtenGeneration_) {
        return;
    }
    std::string error;
    bool written = false;
    if (const auto folderFailure = createPrivateDirectory(file_.parent_path())) {
        error = *folderFailure;
    } else {
        written = PropertyList::writeFileAtomically(file_, PlistValue(snapshot), kFilePermissions, &error);
    }
    if (written) {
        writtenGeneration_ = generation;
        writeFailureReported_ = false;
    } else if (!writeFailureReported_) {
        // Once per run of failures: settings change often and one line says it all.
        writeFailureReported_ = true;
        std::fprintf(stderr, "Could not save settings to %s: %s\n", file_.c_str(), error.c_str());
    }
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
