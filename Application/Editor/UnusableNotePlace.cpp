#include "Application/Editor/UnusableNotePlace.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Platform/Foundation/AtomicFile.h"

namespace scrivloom {
namespace {

// Why no file can be made at `path`, which stat() could not reach for
// `code`: a part of the path above it is a regular file, its folder is
// missing, or the system's own reason.
std::string whyUnreachable(const std::filesystem::path& path, int code) {
    for (std::filesystem::path above = path.parent_path(); !above.empty() && above != above.parent_path();
         above = above.parent_path()) {
        struct stat info {};
        if (::stat(above.c_str(), &info) != 0) {
            continue;
        }
        if (!S_ISDIR(info.st_mode)) {
            return "is under " + above.string() + ", which is a file, not a folder";
        }
        break;
    }
    if (code == ENOENT) {
        return "is in " + path.parent_path().string() + ", a folder that is missing";
    }
    return "cannot be reached (" + std::string(std::strerror(code)) + ")";
}

std::optional<std::string> whyNotAFile(mode_t mode) {
    if (S_ISREG(mode)) {
        return std::nullopt;
    }
    if (S_ISDIR(mode)) {
        return "is a folder, not a file";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "is a device, not a file";
    }
    if (S_ISFIFO(mode)) {
        return "is a pipe, not a file";
    }
    return "is not a regular file";
}

}  // namespace

std::optional<UnusableNotePlace> unusableNotePlace(const std::filesystem::path& file) {
    const auto unopened = [&file](std::string why) {
        return std::optional(UnusableNotePlace{file, std::move(why), true});
    };
    std::string why;
    const std::optional<std::filesystem::path> target = platform::writeTarget(file, &why);
    if (!target) {
        return unopened(why);
    }
    struct stat info {};
    if (::stat(target->c_str(), &info) == 0) {
        if (auto notAFile = whyNotAFile(info.st_mode)) {
            return unopened(std::move(*notAFile));
        }
    } else if (const int code = errno; code != ENOENT || ::access(target->parent_path().c_str(), F_OK) != 0) {
        return unopened(whyUnreachable(*target, code));
    }
    // A save writes a new file beside the note and renames it over the note,
    // so it is the folder that must take writes, not the file.
    const std::filesystem::path folder = target->parent_path();
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        const int code = errno;
        return UnusableNotePlace{
            file,
            "is in " + folder.string() + ", a folder that cannot be written (" + std::strerror(code) + ")",
            false};
    }
    return std::nullopt;
}

}  // namespace scrivloom
