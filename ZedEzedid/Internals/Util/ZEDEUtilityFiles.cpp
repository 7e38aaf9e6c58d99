/*
 * Manages one private folder under the application support directory: it creates files and
 * subdirectories there with owner-only access, reads and lists them, and deletes them. The folder
 * is created on first use and cached. Operations that change or read content take one recursive
 * lock. The lock is recursive because createFileAtPathComponent holds it while calling
 * createDirectoryAtURL, which takes it again. Failures are logged and reported as nullopt or
 * false.
 */
#include <fstream>
#include <mutex>
#include <system_error>

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/PrivateDirectory.h"
#include "ZedEzedid/Internals/Util/ZEDELogger.h"
#include "ZedEzedid/Internals/Util/ZEDEUtility.h"

namespace zedezedid {
namespace {

constexpr const char kFolderName[] = "org.scrivloom.ZedEzedid";
// Owner read and write only.
constexpr auto kFileMode = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;

// The file operations' one lock, taken by every operation that changes or
// reads the folder's content.
std::recursive_mutex& filesLock() {
    // Never destroyed, so file operations still work during process exit.
    static auto* lock = new std::recursive_mutex;
    return *lock;
}

bool writeFile(const std::filesystem::path& path, const Data& data, bool atomically) {
    const std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
    if (atomically) {
        return platform::writeFileAtomically(path, bytes, kFileMode);
    }
    {
        // The inner scope closes the stream before permissions are set. trunc replaces any
        // existing content.
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        if (!file || !file.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !file.flush()) {
            return false;
        }
    }
    std::error_code error;
    // If setting permissions fails, the result is false even though the bytes were written.
    std::filesystem::permissions(path, kFileMode, error);
    return !error;
}

}  // namespace

std::filesystem::path ZEDEUtility::zedEzedidDirectoryURL() {
    // Initialised once, thread-safely. If creating the folder fails, the path is still cached and
    // creation is never retried here.
    static const std::filesystem::path folder = [] {
        std::filesystem::path path =
            std::filesystem::path(platform::FileManager::applicationSupportDirectory()) / kFolderName;
        createDirectoryAtURL(path);
        return path;
    }();
    return folder;
}

std::optional<std::filesystem::path> ZEDEUtility::fullURLForPathComponent(
    const std::optional<std::string>& component) {
    if (!component) {
        return std::nullopt;
    }
    // As with std::filesystem's operator/, an absolute component replaces the folder path.
    return zedEzedidDirectoryURL() / *component;
}

bool ZEDEUtility::fileExistsForPathComponent(const std::string& component) {
    std::error_code error;
    // An error while checking counts as absent.
    return std::filesystem::exists(zedEzedidDirectoryURL() / component, error);
}

std::optional<std::filesystem::path> ZEDEUtility::createFileAtPathComponent(
    const std::optional<std::string>& component, const std::optional<Data>& data, bool atomically,
    bool forceOverwrite) {
    if (!component) {
        return std::nullopt;
    }
    std::lock_guard lock(filesLock());
    const auto path = zedEzedidDirectoryURL() / *component;
    // Without forceOverwrite, an existing file is left untouched and its path is still returned.
    // Missing data writes an empty file.
    if (forceOverwrite || !fileExistsForPathComponent(*component)) {
        // Creates the parent directories so that nested components such as "a/b" can be written.
        createDirectoryAtURL(path.parent_path());
        if (!writeFile(path, data.value_or(Data()), atomically)) {
            ZEDELogError(kZEDELogTag,
                         [&path] { return "Couldn't create new file at path " + path.string(); });
            return std::nullopt;
        }
    }
    return path;
}

std::optional<std::filesystem::path> ZEDEUtility::createDirectoryForPathComponent(
    const std::optional<std::string>& component) {
    if (!component) {
        return std::nullopt;
    }
    std::lock_guard lock(filesLock());
    const auto path = zedEzedidDirectoryURL() / *component;
    // createDirectoryAtURL has already logged the failure.
    if (!createDirectoryAtURL(path)) {
        return std::nullopt;
    }
    return path;
}

std::optional<Data> ZEDEUtility::loadDataForPathComponent(const std::string& component) {
    std::lock_guard lock(filesLock());
    std::ifstream file(zedEzedidDirectoryURL() / component, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    // Reads the whole file into memory.
    return Data(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::optional<std::vector<std::filesystem::path>> ZEDEUtility::contentsOfDirectory(
    const std::string& component) {
    // An empty component would name the folder itself, so it is refused.
    if (component.empty()) {
        ZEDELogDebug(kZEDELogTag,
                     [] { return std::string("Couldn't get files in the directory \"\": no path given"); });
        return std::nullopt;
    }
    std::lock_guard lock(filesLock());
    const auto folder = zedEzedidDirectoryURL() / component;
    std::error_code error;
    std::vector<std::filesystem::path> items;
    // Uses the error-code overloads, so a failure mid-listing stops the loop and discards the
    // partial list.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        items.push_back(it->path());
    }
    if (error) {
        ZEDELogDebug(kZEDELogTag, [&] {
            return "Couldn't get files in the directory \"" + folder.string() + "\": " + error.message();
        });
        return std::nullopt;
    }
    return items;
}

bool ZEDEUtility::deleteItemForPathComponent(const std::string& component) {
    return deleteFileAtURL(zedEzedidDirectoryURL() / component);
}

bool ZEDEUtility::deleteFileAtURL(const std::optional<std::filesystem::path>& path) {
    if (!path) {
        return false;
    }
    std::lock_guard lock(filesLock());
    std::error_code error;
    // remove_all returns 0 for a missing path, which is reported as false with "no such item".
    const bool removed = std::filesystem::remove_all(*path, error) > 0 && !error;
    if (!removed) {
        ZEDELogDebug(kZEDELogTag, [&] {
            return "Couldn't remove item at " + path->string() + ": " +
                   (error ? error.message() : "no such item");
        });
    }
    return removed;
}

bool ZEDEUtility::createDirectoryAtURL(const std::optional<std::filesystem::path>& path) {
    if (!path) {
        return false;
    }
    std::lock_guard lock(filesLock());
    // A non-empty result is the failure message.
    if (const auto failure = platform::createPrivateDirectory(*path)) {
        ZEDELogError(kZEDELogTag,
                     [&] { return "Couldn't create directory at " + path->string() + ": " + *failure; });
        return false;
    }
    // The result of disabling backup is ignored.
    disableBackupForDirectoryURL(*path);
    return true;
}

bool ZEDEUtility::disableBackupForDirectoryURL(const std::filesystem::path&) {
    // Does nothing and always answers true.
    return true;
}

}  // namespace zedezedid
