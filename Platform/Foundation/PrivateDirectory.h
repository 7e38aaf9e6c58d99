#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// Makes sure `path` is a folder only its owner can enter: creates it and every
// missing folder above it with mode 0700. When `path` already existed, its
// group and other bits are cleared and its owner bits kept (0755 becomes 0700,
// 0555 becomes 0500); a folder that cannot be changed (a read-only file
// system) still counts as made. Folders above it that existed are left alone.
// Answers nothing on success, else the reason ("<folder>: <error text>").
std::optional<std::string> createPrivateDirectory(const std::filesystem::path& path);

}  // namespace platform
