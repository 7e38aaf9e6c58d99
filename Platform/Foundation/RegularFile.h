#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace platform {

// Reading files that other programs, users or machines may have put in place
// (settings, sync records). Only a regular file of a sane size is read: a
// link to a device or an endless file would be read until memory runs out,
// and opening a named pipe would block the reader for ever.

// 256 MiB: the largest note (its record, in Base64, is larger:
// RecordFile.cpp); settings have a smaller limit of their own
// (kLargestSettingsFile).
inline constexpr std::uint64_t kLargestOutsideFile = 256ull * 1024 * 1024;

enum class FileReadFailure {
    None,
    // No such file (or a dangling link).
    Missing,
    // A folder, device, pipe, socket, a loop of links, or a link that is
    // not followed (FinalLink::Refuse).
    NotRegular,
    // Larger than allowed, or still growing past it while read.
    TooLarge,
    // Open or read failed for a reason of the system that says nothing of
    // the file (no descriptor free, permissions, no memory, an I/O error):
    // it may read another time.
    Unreadable,
};

// Whether a symbolic link at the path itself is followed. Files that other
// machines put in place (sync records) are read only as they stand: a link
// there, carried over by a sync tool, could lead to any file of this one.
// The folders on the way to the path are followed either way.
enum class FinalLink {
    Follow,
    // The link is refused as NotRegular, whatever it leads to, and nothing
    // is read through it.
    Refuse,
};

struct FileContents {
    std::optional<std::string> bytes;
    FileReadFailure failure = FileReadFailure::None;
    // Why there are no bytes, one line naming the file ("" when there are).
    std::string reason;
    // The same without the file's name ("Too many open files"), for a line
    // that names the file already.
    std::string cause{};
};

// The file at `path` (a link at `path` itself followed unless `link` says
// otherwise) read a slice at a time, for a file that is never held whole;
// the same checks and reasons as readRegularFile.
// Not thread-safe; owns its descriptor.
class RegularFileReader {
public:
    RegularFileReader(const std::filesystem::path& path, std::uint64_t largest = kLargestOutsideFile,
                      FinalLink link = FinalLink::Follow);
    ~RegularFileReader();
    RegularFileReader(const RegularFileReader&) = delete;
    RegularFileReader& operator=(const RegularFileReader&) = delete;

    // Why the file cannot be read (None while it can), and the reason, with
    // the file's name and without (FileContents).
    FileReadFailure failure() const { return failure_; }
    const std::string& reason() const { return reason_; }
    const std::string& cause() const { return cause_; }
    // The size the file had when it was opened (0 when it cannot be read).
    std::uint64_t size() const { return size_; }

    // Reads the next bytes into `buffer`: how many (0 at the end), or
    // nothing once the file cannot be read or grew past the largest size.
    std::optional<std::size_t> read(std::span<char> buffer);

private:
    bool fail(FileReadFailure failure, const std::string& why);

    std::filesystem::path path_;
    std::uint64_t largest_;
    std::uint64_t size_ = 0;
    std::uint64_t read_ = 0;
    int fd_ = -1;
    FileReadFailure failure_ = FileReadFailure::None;
    std::string reason_;
    std::string cause_;
};

// The whole file at `path` (a link at `path` itself followed unless `link`
// says otherwise) when it is a regular file of at most `largest` bytes.
// Never blocks on a pipe or device.
FileContents readRegularFile(const std::filesystem::path& path, std::uint64_t largest = kLargestOutsideFile,
                             FinalLink link = FinalLink::Follow);

}  // namespace platform
