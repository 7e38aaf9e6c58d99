#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// Makes sure `path` is a folder only its owner can enter: creates it and every
// missing folder above it with mode 0700, and sets 0700 on `path` itself even
// when it already existed (folders above it that existed are left alone).
// Answers nothing on success, else the reason ("<folder>: <error text>").
std::optional<std::string> createPrivateDirectory(const std::filesystem::path& path);

}  // namespace platform
