/*
 * Mounts a size-limited tmpfs over a folder in the constructor and detaches it in the destructor.
 * setReadOnly remounts that same mount, and fill writes into the folder until the kernel reports
 * it full. The destructor and setReadOnly act only when the first mount succeeded.
 */
#include "tests/support/SmallFilesystem.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace support {
namespace {

// 65536 bytes gives "size=65536,mode=0700", so only the owner can enter the mounted root.
std::string sizeOption(std::size_t bytes) {
    return "size=" + std::to_string(bytes) + ",mode=0700";
}

}  // namespace

SmallFilesystem::SmallFilesystem(const std::filesystem::path& folder, std::size_t bytes)
    : folder_(folder), bytes_(bytes) {
    mounted_ =
        ::mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, sizeOption(bytes_).c_str()) == 0;
}

SmallFilesystem::~SmallFilesystem() {
    if (mounted_) {
        ::umount2(folder_.c_str(), MNT_DETACH);
    }
}

bool SmallFilesystem::setReadOnly(bool readOnly) {
    // The remount repeats nosuid, nodev and the size option alongside the change, so they stay as
    // the first mount set them.
    const unsigned long flags = MS_REMOUNT | MS_NOSUID | MS_NODEV | (readOnly ? MS_RDONLY : 0);
    return mounted_ && ::mount("tmpfs", folder_.c_str(), "tmpfs", flags, sizeOption(bytes_).c_str()) == 0;
}

bool SmallFilesystem::fill(const std::filesystem::path& filler) {
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    const std::vector<char> block(4096, 'f');
    // Whole blocks, then single bytes, until the kernel says the disk is full.
    for (std::size_t size = block.size(); size > 0;) {
        if (::write(fd, block.data(), size) < 0) {
            if (errno != ENOSPC) {
                ::close(fd);
                return false;
            }
            // The first ENOSPC drops to one-byte writes to use the room a whole block no longer
            // fits. The next ENOSPC at one byte sets size to 0 and ends the loop.
            size = size == 1 ? 0 : 1;
        }
    }
    ::close(fd);
    return true;
}

}  // namespace support
