#pragma once

#include <cstddef>
#include <filesystem>

namespace support {

// A memory file system of `bytes` mounted on an existing folder for the
// lifetime of the object, for tests of a full or read-only disk: the real
// kernel answers (ENOSPC, EROFS), which no permission bit can give a process
// that runs as root. Mounting needs the right to mount; without it mounted()
// is false and the test skips what needs it.
class SmallFilesystem {
public:
    SmallFilesystem(const std::filesystem::path& folder, std::size_t bytes);
    // Unmounts (lazily, so that a file still open cannot keep it).
    ~SmallFilesystem();
    SmallFilesystem(const SmallFilesystem&) = delete;
    SmallFilesystem& operator=(const SmallFilesystem&) = delete;

    bool mounted() const { return mounted_; }
    // Makes it read-only, or writable again; false when that failed.
    bool setReadOnly(bool readOnly);
    // Fills what room is left with the file `filler`; false when it could
    // not be made.
    bool fill(const std::filesystem::path& filler);

private:
    std::filesystem::path folder_;
    std::size_t bytes_;
    bool mounted_ = false;
};

}  // namespace support
