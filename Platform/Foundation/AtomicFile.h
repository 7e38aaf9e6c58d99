#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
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
// and leaves `path` as it was when any step fails.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         std::filesystem::perms permissions, std::string* error = nullptr);
// The same, with the contents that `fill` writes.
bool writeFileAtomically(const std::filesystem::path& path, const FileFiller& fill,
                         std::filesystem::perms permissions, std::string* error = nullptr);

// Removes the temporary files that replacements of `path` left behind when
// their process was killed mid-write: nothing else ever removes them, and each
// can be as large as the file. Only regular files beside `path` that this user
// alone may read or write and whose name is exactly what writeFileAtomically
// gives its temporary file ("." + the file's name + "." + six letters or
// digits) go. Call it while no
// replacement of `path` is under way (at start); answers how many were removed.
std::size_t removeLeftoverTemporaries(const std::filesystem::path& path);

// Where a replacement of `path` lands: the file a symbolic link points to, so
// that the user's link survives the rename; `path` itself otherwise.
std::filesystem::path writeTarget(const std::filesystem::path& path);

// Replaces the file at `path` as writeFileAtomically does with `permissions`,
// except through a symbolic link: the file it points to (writeTarget) is
// replaced and, being the user's own file kept elsewhere, keeps its mode.
bool replaceFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                           std::filesystem::perms permissions, std::string* error = nullptr);
// The same, with the contents that `fill` writes.
bool replaceFileAtomically(const std::filesystem::path& path, const FileFiller& fill,
                           std::filesystem::perms permissions, std::string* error = nullptr);

}  // namespace platform
