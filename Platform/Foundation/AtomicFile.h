#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Writes all of `bytes` to the open file `fd`, through interrupted and short
// writes; false (errno set) when a write fails.
bool writeAll(int fd, std::string_view bytes);

// Writes a file's new contents to the open file it is given (with writeAll),
// for contents made a slice at a time rather than held whole; false (errno
// set) when a write failed.
using FileFiller = std::function<bool(int fd)>;

// Replaces `path` with `bytes` so that a reader sees either the old file or the
// whole new one, never a part: the bytes go to a temporary file in the same
// folder, are flushed to disk, get `permissions`, and the temporary file is
// renamed over `path`. Answers false, with the reason in `error` when given,
// and leaves `path` as it was when any step fails. A test can fail it, or take
// the disk as a crash would leave it, at its named points (FaultPoints.h).
bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         std::filesystem::perms permissions, std::string* error = nullptr);
// The same, with the contents that `fill` writes.
bool writeFileAtomically(const std::filesystem::path& path, const FileFiller& fill,
                         std::filesystem::perms permissions, std::string* error = nullptr);

// How a new file is named (writeNewFileAtomically, moveToNewName).
struct NewFileNaming {
    // The name to try after `taken` names were found taken (0, 1, …), each
    // in the folder where the file is written.
    std::function<std::filesystem::path(int taken)> name;
    // Told each name just before the file takes it, so that whoever must
    // know of the file learns of it before it may be found there (a crash
    // right after leaves the name known, the file either there or not).
    std::function<void(const std::filesystem::path&)> beforeNaming;
    // Told a name told to beforeNaming that the file did not get after all.
    std::function<void(const std::filesystem::path&)> notNamed;
};

// Makes a new file, never replacing one: writes the contents that `fill`
// writes as writeFileAtomically does, then gives it the first of the names
// `naming` gives that no file has, with a rename that fails rather than
// replace (a file made meanwhile by anyone else keeps its name). Answers
// the name, or nothing with the reason in `error` when given; then no file
// of this call is left.
std::optional<std::filesystem::path> writeNewFileAtomically(const NewFileNaming& naming,
                                                            const FileFiller& fill,
                                                            std::filesystem::perms permissions,
                                                            std::string* error = nullptr);

// Gives the file at `from` the first of the names `naming` gives that no
// file has, in the same way; answers it, or nothing with the reason in
// `error` when given (then the file stays where it was).
std::optional<std::filesystem::path> moveToNewName(const std::filesystem::path& from,
                                                   const NewFileNaming& naming, std::string* error = nullptr);

// Removes the temporary files that replacements of `path` left behind when
// their process was killed mid-write: nothing else ever removes them, and each
// can be as large as the file. Only regular files beside `path` that this user
// alone may read or write and whose name is exactly what writeFileAtomically
// gives its temporary file ("." + the file's name + "." + six letters or
// digits) go. Call it while no
// replacement of `path` is under way (at start); answers how many were removed.
std::size_t removeLeftoverTemporaries(const std::filesystem::path& path);

// Where a replacement of `path` lands, so that a symbolic link of the user's
// survives the rename: the end of the chain of links that `path` starts, in
// its folder with every link resolved (the temporary file goes there, on the
// target's own file system). The file there need not exist: a link to a
// missing file is written through, which makes it. `path` itself when it is
// no link. Nothing when the links lead to no place a file can be made: they
// run round in a loop (or on past 40 links), or the folder at their end is
// missing or cannot be reached (a share not mounted); `why`, when given, then
// gets the reason as a phrase that follows the path ("is a link to
// /mnt/share/notes.txt, whose folder is missing").
std::optional<std::filesystem::path> writeTarget(const std::filesystem::path& path,
                                                 std::string* why = nullptr);

// Replaces the file at `path` as writeFileAtomically does with `permissions`,
// except through a symbolic link: the file it points to (writeTarget) is
// replaced or made and, being the user's own file kept elsewhere, keeps its
// mode. A link that leads nowhere a file can be made stays as it is and the
// replacement fails ("<path> is a link to …"): written over, the link would
// be gone when its share comes back.
bool replaceFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                           std::filesystem::perms permissions, std::string* error = nullptr);
// The same, with the contents that `fill` writes.
bool replaceFileAtomically(const std::filesystem::path& path, const FileFiller& fill,
                           std::filesystem::perms permissions, std::string* error = nullptr);

}  // namespace platform
