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

// True when createPrivateDirectory made `folder` in this process: it was
// missing when the process first asked for it. A folder that the program
// makes afresh at its start tells nothing of what the person did with the one
// that was there before (renamed it away, or a share not mounted yet). Safe
// to call from any thread.
bool madeByThisProcess(const std::filesystem::path& folder);

}  // namespace platform
