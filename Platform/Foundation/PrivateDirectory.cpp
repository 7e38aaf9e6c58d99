#include "Platform/Foundation/PrivateDirectory.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>

namespace platform {
namespace {

constexpr mode_t kPrivate = 0700;

std::string reason(const std::filesystem::path& folder, int code) {
    return folder.string() + ": " + std::strerror(code);
}

// `folder` spelt one way, whatever separators it was written with.
std::filesystem::path spelling(const std::filesystem::path& folder) {
    std::filesystem::path normal = folder.lexically_normal();
    return normal.has_filename() ? normal : normal.parent_path();
}

// The folders made in this process. Never destroyed: a save on another thread
// may still make a folder while the process exits.
struct MadeFolders {
    std::mutex mutex;
    std::set<std::filesystem::path> folders;
};

MadeFolders& madeFolders() {
    static auto* const made = new MadeFolders;
    return *made;
}

void rememberMade(const std::filesystem::path& folder) {
    MadeFolders& made = madeFolders();
    std::lock_guard lock(made.mutex);
    made.folders.insert(spelling(folder));
}

}  // namespace

std::optional<std::string> createPrivateDirectory(const std::filesystem::path& path) {
    const std::filesystem::path target = path.lexically_normal();
    if (target.empty()) {
        return reason(target, ENOENT);
    }
    std::filesystem::path partial;
    mode_t existingMode = 0;
    for (const auto& component : target) {
        partial /= component;
        if (component.empty() || partial == partial.root_path()) {
            continue;
        }
        existingMode = 0;
        if (::mkdir(partial.c_str(), kPrivate) == 0) {
            rememberMade(partial);
            // The umask may have taken bits away; the owner needs all three.
            if (::chmod(partial.c_str(), kPrivate) != 0) {
                return reason(partial, errno);
            }
            continue;
        }
        const int code = errno;
        struct stat info {};
        if (code != EEXIST) {
            return reason(partial, code);
        }
        if (::stat(partial.c_str(), &info) != 0) {
            return reason(partial, errno);
        }
        if (!S_ISDIR(info.st_mode)) {
            return reason(partial, ENOTDIR);
        }
        existingMode = info.st_mode;
    }
    // A folder that was there already is the user's to shape: only what
    // others may do is taken away. It stays usable however that ends (a
    // read-only file system refuses the change), so that is no failure.
    if ((existingMode & 077) != 0) {
        ::chmod(target.c_str(), existingMode & 0700);
    }
    return std::nullopt;
}

bool madeByThisProcess(const std::filesystem::path& folder) {
    MadeFolders& made = madeFolders();
    std::lock_guard lock(made.mutex);
    return made.folders.contains(spelling(folder));
}

}  // namespace platform
