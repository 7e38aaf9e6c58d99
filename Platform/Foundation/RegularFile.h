#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// Reading files that other programs, users or machines may have put in place
// (settings, sync records). Only a regular file of a sane size is read: a
// link to a device or an endless file would be read until memory runs out,
// and opening a named pipe would block the reader for ever.

// 256 MiB: far beyond any settings file, and the largest note (its record,
// in Base64, is larger: RecordFile.cpp).
inline constexpr std::uint64_t kLargestOutsideFile = 256ull * 1024 * 1024;

enum class FileReadFailure {
    None,
    // No such file (or a dangling link).
    Missing,
    // A folder, device, pipe or socket.
    NotRegular,
    // Larger than allowed, or still growing past it while read.
    TooLarge,
    // Open or read failed otherwise (permissions, I/O error).
    Unreadable,
};

struct FileContents {
    std::optional<std::string> bytes;
    FileReadFailure failure = FileReadFailure::None;
    // Why there are no bytes, one line naming the file ("" when there are).
    std::string reason;
};

// The whole file at `path` (links followed) when it is a regular file of at
// most `largest` bytes. Never blocks on a pipe or device.
FileContents readRegularFile(const std::filesystem::path& path, std::uint64_t largest = kLargestOutsideFile);

}  // namespace platform
