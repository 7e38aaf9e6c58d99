#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// Replaces `path` with `bytes` so that a reader sees either the old file or the
// whole new one, never a part: the bytes go to a temporary file in the same
// folder, are flushed to disk, get `permissions`, and the temporary file is
// renamed over `path`. Answers false, with the reason in `error` when given,
// and leaves `path` as it was when any step fails.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         std::filesystem::perms permissions, std::string* error = nullptr);

// Where a replacement of `path` lands: the file a symbolic link points to, so
// that the user's link survives the rename; `path` itself otherwise.
std::filesystem::path writeTarget(const std::filesystem::path& path);

// Replaces the file at `path` as writeFileAtomically does with `permissions`,
// except through a symbolic link: the file it points to (writeTarget) is
// replaced and, being the user's own file kept elsewhere, keeps its mode.
bool replaceFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                           std::filesystem::perms permissions, std::string* error = nullptr);

}  // namespace platform
