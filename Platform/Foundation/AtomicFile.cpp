#include "Platform/Foundation/AtomicFile.h"

#include <fcntl.h>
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

bool writeFileAtomically(const std::filesystem::path& path, const FileFiller& fill,
                         std::filesystem::perms permissions, std::string* error) {
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    const std::string pattern = (folder / (temporaryPrefix(path) + std::string(kUniqueLength, 'X'))).string();
    std::vector<char> temporary(pattern.begin(), pattern.end());
    temporary.push_back('\0');
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        return fail(error, "cannot create a temporary file in " + folder.string(), errno);
    }
    const auto abandon = [&](const std::string& what) {
        const int code = errno;
        ::close(fd);
        ::unlink(temporary.data());
        return fail(error, what, code);
    };
    if (const int injected = faults::at(faults::Point::Write, path)) {
        errno = injected;
        return abandon("cannot write " + std::string(temporary.data()));
    }
    if (!fill(fd)) {
        return abandon("cannot write " + std::string(temporary.data()));
    }
    if (::fsync(fd) != 0) {
        return abandon("cannot flush " + std::string(temporary.data()));
    }
    if (::fchmod(fd, static_cast<mode_t>(permissions)) != 0) {
        return abandon("cannot set the permissions of " + std::string(temporary.data()));
    }
    if (::close(fd) != 0) {
        const int code = errno;
        ::unlink(temporary.data());
        return fail(error, "cannot close " + std::string(temporary.data()), code);
    }
    if (const int injected = faults::at(faults::Point::Rename, path)) {
        ::unlink(temporary.data());
        return fail(error, "cannot replace " + path.string(), injected);
    }
    if (::rename(temporary.data(), path.c_str()) != 0) {
        const int code = errno;
        ::unlink(temporary.data());
        return fail(error, "cannot replace " + path.string(), code);
    }
    syncFolder(folder);
    faults::at(faults::Point::Renamed, path);
    return true;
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
