#include "Platform/Foundation/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {
namespace {

FileContents failed(FileReadFailure failure, const std::filesystem::path& path, const std::string& why) {
    return {std::nullopt, failure, "cannot read " + path.string() + ": " + why};
}

class OpenFile {
public:
    explicit OpenFile(int fd) : fd_(fd) {}
    ~OpenFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

FileContents readRegularFile(const std::filesystem::path& path, std::uint64_t largest) {
    // Non-blocking, so that a named pipe opens at once instead of waiting for
    // a writer; it is refused right after.
    const OpenFile file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0) {
        const int code = errno;
        // ENOTDIR: a folder on the way is a file, so this file does not exist either.
        const bool missing = code == ENOENT || code == ENOTDIR;
        return failed(missing ? FileReadFailure::Missing : FileReadFailure::Unreadable, path,
                      std::strerror(code));
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) {
        return failed(FileReadFailure::Unreadable, path, std::strerror(errno));
    }
    if (!S_ISREG(status.st_mode)) {
        return failed(FileReadFailure::NotRegular, path, "not a regular file");
    }
    const auto tooLarge = [&] {
        return failed(FileReadFailure::TooLarge, path, "larger than " + std::to_string(largest) + " bytes");
    };
    if (static_cast<std::uint64_t>(status.st_size) > largest) {
        return tooLarge();
    }
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(status.st_size));
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            return failed(FileReadFailure::Unreadable, path, std::strerror(errno));
        }
        if (count == 0) {
            break;
        }
        // The file may grow while it is read.
        if (bytes.size() + static_cast<std::size_t>(count) > largest) {
            return tooLarge();
        }
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
    return {std::move(bytes), FileReadFailure::None, {}};
}

}  // namespace platform
