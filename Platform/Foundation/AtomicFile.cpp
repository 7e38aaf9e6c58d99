#include "Platform/Foundation/AtomicFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <vector>

#include "Platform/Foundation/FaultPoints.h"

namespace platform {
namespace {

bool fail(std::string* error, const std::string& what, int code) {
    if (error != nullptr) {
        *error = what + ": " + std::strerror(code);
    }
    return false;
}

// Makes the rename itself survive a crash; a failure here changes nothing for
// readers, so it is not reported.
void syncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// As many links as the system itself follows before it calls them a loop
// (ELOOP).
constexpr int kMostLinks = 40;

// The six characters mkostemp puts in place of "XXXXXX".
constexpr std::size_t kUniqueLength = 6;

std::string temporaryPrefix(const std::filesystem::path& path) {
    return "." + path.filename().string() + ".";
}

bool isUniqueSuffix(std::string_view suffix) {
    return suffix.size() == kUniqueLength && std::all_of(suffix.begin(), suffix.end(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c));
           });
}

}  // namespace

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         std::filesystem::perms permissions, std::string* error) {
    return writeFileAtomically(
        path, [bytes](int fd) { return writeAll(fd, bytes); }, permissions, error);
}

namespace {

// A file written in full under a temporary name beside where it goes; the
// temporary file goes with this object unless it was given its name.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::filesystem::path& path)
        : folder_(path.has_parent_path() ? path.parent_path() : ".") {
        const std::string pattern =
            (folder_ / (temporaryPrefix(path) + std::string(kUniqueLength, 'X'))).string();
        name_.assign(pattern.begin(), pattern.end());
        name_.push_back('\0');
        fd_ = ::mkostemp(name_.data(), O_CLOEXEC);
        made_ = fd_ >= 0;
        createError_ = errno;
    }
    ~TemporaryFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        if (made_ && !named_) {
            ::unlink(name_.data());
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Writes, flushes and closes the file that goes to `path`; false with
    // the reason in `error`.
    bool write(const std::filesystem::path& path, const FileFiller& fill, std::filesystem::perms permissions,
               std::string* error) {
        if (!made_) {
            return fail(error, "cannot create a temporary file in " + folder_.string(), createError_);
        }
        const std::string name(name_.data());
        if (const int injected = faults::at(faults::Point::Write, path)) {
            return fail(error, "cannot write " + name, injected);
        }
        if (!fill(fd_)) {
            return fail(error, "cannot write " + name, errno);
        }
        if (::fsync(fd_) != 0) {
            return fail(error, "cannot flush " + name, errno);
        }
        if (::fchmod(fd_, static_cast<mode_t>(permissions)) != 0) {
            return fail(error, "cannot set the permissions of " + name, errno);
        }
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) {
            return fail(error, "cannot close " + name, errno);
        }
        return true;
    }
    const char* path() const { return name_.data(); }
    const std::filesystem::path& folder() const { return folder_; }
    void named() { named_ = true; }

private:
    std::filesystem::path folder_;
    std::vector<char> name_;
    int fd_ = -1;
    bool made_ = false;
    int createError_ = 0;
    bool named_ = false;
};

// Renames `from` to `to` unless a file has that name: 0, or the errno
// (EEXIST when the name is taken). Where the file system has no such
// rename, a hard link takes the name as surely, and the old name goes.
int renameWithoutReplacing(const char* from, const char* to) {
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
        return errno;
    }
    if (::link(from, to) != 0) {
        return errno;
    }
    ::unlink(from);
    return 0;
}

// As many names as a new file is offered before the folder counts as full
// of them.
constexpr int kMostNames = 1000;

// Gives `from` the first free name of `naming`; the name, or nothing with
// the reason in `error`.
std::optional<std::filesystem::path> takeNewName(const char* from, const NewFileNaming& naming,
                                                 std::string* error) {
    for (int taken = 0; taken < kMostNames; ++taken) {
        const std::filesystem::path name = naming.name(taken);
        if (naming.beforeNaming) {
            naming.beforeNaming(name);
        }
        int code = faults::at(faults::Point::Rename, name);
        if (code == 0) {
            code = renameWithoutReplacing(from, name.c_str());
        }
        if (code == 0) {
            syncFolder(name.has_parent_path() ? name.parent_path() : ".");
            faults::at(faults::Point::Renamed, name);
            return name;
        }
        if (naming.notNamed) {
            naming.notNamed(name);
        }
        if (code != EEXIST) {
            fail(error, "cannot name " + name.string(), code);
            return std::nullopt;
        }
    }
    fail(error, "cannot name " + naming.name(0).string() + " or any name after it", EEXIST);
    return std::nullopt;
}

}  // namespace

bool writeFileAtomically(const std::filesystem::path& path, const FileFiller& fill,
                         std::filesystem::perms permissions, std::string* error) {
    TemporaryFile temporary(path);
    if (!temporary.write(path, fill, permissions, error)) {
        return false;
    }
    if (const int injected = faults::at(faults::Point::Rename, path)) {
        return fail(error, "cannot replace " + path.string(), injected);
    }
    if (::rename(temporary.path(), path.c_str()) != 0) {
        return fail(error, "cannot replace " + path.string(), errno);
    }
    temporary.named();
    syncFolder(temporary.folder());
    faults::at(faults::Point::Renamed, path);
    return true;
}

std::optional<std::filesystem::path> writeNewFileAtomically(const NewFileNaming& naming,
                                                            const FileFiller& fill,
                                                            std::filesystem::perms permissions,
                                                            std::string* error) {
    TemporaryFile temporary(naming.name(0));
    if (!temporary.write(naming.name(0), fill, permissions, error)) {
        return std::nullopt;
    }
    std::optional<std::filesystem::path> name = takeNewName(temporary.path(), naming, error);
    if (name) {
        temporary.named();
    }
    return name;
}

std::optional<std::filesystem::path> moveToNewName(const std::filesystem::path& from,
                                                   const NewFileNaming& naming, std::string* error) {
    return takeNewName(from.c_str(), naming, error);
}

std::size_t removeLeftoverTemporaries(const std::filesystem::path& path) {
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    const std::string prefix = temporaryPrefix(path);
    std::size_t removed = 0;
    std::error_code status;
    for (std::filesystem::directory_iterator it(folder, status), end; !status && it != end;
         it.increment(status)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(prefix) || !isUniqueSuffix(std::string_view(name).substr(prefix.size()))) {
            continue;
        }
        // Not followed through a link, and only this user's private files:
        // a temporary file is made readable by its owner alone, while a file
        // of the user's own that happens to have such a name seldom is.
        struct stat info {};
        if (::lstat(it->path().c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::getuid() ||
            (info.st_mode & 077) != 0) {
            continue;
        }
        if (::unlink(it->path().c_str()) == 0) {
            ++removed;
        }
    }
    return removed;
}

std::optional<std::filesystem::path> writeTarget(const std::filesystem::path& path, std::string* why) {
    const auto refuse = [why](std::string reason) -> std::optional<std::filesystem::path> {
        if (why != nullptr) {
            *why = std::move(reason);
        }
        return std::nullopt;
    };
    std::filesystem::path end = path;
    for (int links = 0;; ++links) {
        struct stat info {};
        if (::lstat(end.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            break;
        }
        if (links == kMostLinks) {
            return refuse("is a link that leads round in a loop of links");
        }
        std::error_code status;
        const std::filesystem::path next = std::filesystem::read_symlink(end, status);
        if (status) {
            return refuse("is a link that cannot be read (" + status.message() + ")");
        }
        end = next.is_absolute() ? next : end.parent_path() / next;
    }
    if (end == path) {
        return path;
    }
    const std::string name = end.filename().string();
    if (name.empty() || name == "." || name == "..") {
        return refuse("is a link to a folder, not to a file");
    }
    // The folder is resolved as a whole: a link to a missing file is written
    // through only where the file can be made.
    const std::filesystem::path folder = end.has_parent_path() ? end.parent_path() : ".";
    std::error_code status;
    const std::filesystem::path resolved = std::filesystem::canonical(folder, status);
    if (status == std::errc::no_such_file_or_directory) {
        return refuse("is a link to " + end.string() + ", whose folder is missing");
    }
    if (status == std::errc::too_many_symbolic_link_levels) {
        return refuse("is a link to " + end.string() + ", whose folder leads round in a loop of links");
    }
    if (status || !std::filesystem::is_directory(resolved, status)) {
        return refuse("is a link to " + end.string() + ", whose folder cannot be reached (" +
                      (status ? status.message() : std::string("it is no folder")) + ")");
    }
    return resolved / name;
}

bool replaceFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                           std::filesystem::perms permissions, std::string* error) {
    return replaceFileAtomically(
        path, [bytes](int fd) { return writeAll(fd, bytes); }, permissions, error);
}

bool replaceFileAtomically(const std::filesystem::path& path, const FileFiller& fill,
                           std::filesystem::perms permissions, std::string* error) {
    std::string why;
    const std::optional<std::filesystem::path> target = writeTarget(path, &why);
    if (!target) {
        if (error != nullptr) {
            *error = path.string() + " " + why;
        }
        return false;
    }
    struct stat existing {};
    const bool keepMode =
        *target != path && ::stat(target->c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
    return writeFileAtomically(
        *target, fill, keepMode ? static_cast<std::filesystem::perms>(existing.st_mode & 07777) : permissions,
        error);
}

}  // namespace platform
