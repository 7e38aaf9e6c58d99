#include "Platform/Foundation/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {
namespace {

// What a failed open says of the file. Only what stands at the path decides
// NotRegular; every other failure is the system's answer of the moment (no
// descriptor free, no permission, no memory, an I/O error) and says nothing
// of what the file holds.
FileReadFailure openFailure(int code) {
    switch (code) {
        // ENOTDIR: a folder on the way is a file, so this file does not exist either.
        case ENOENT:
        case ENOTDIR:
            return FileReadFailure::Missing;
        // A loop of links, a socket, a device with no driver behind it.
        case ELOOP:
        case ENXIO:
        case ENODEV:
            return FileReadFailure::NotRegular;
        default:
            return FileReadFailure::Unreadable;
    }
}

}  // namespace

RegularFileReader::RegularFileReader(const std::filesystem::path& path, std::uint64_t largest, FinalLink link)
    : path_(path), largest_(largest) {
    // Non-blocking, so that a named pipe opens at once instead of waiting for
    // a writer; it is refused right after. A link that is not to be followed
    // is refused by the open itself, so that none can be put in the file's
    // place between a look at it and the open.
    const int noFollow = link == FinalLink::Refuse ? O_NOFOLLOW : 0;
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | noFollow);
    if (fd_ < 0) {
        const int code = errno;
        struct stat standing {};
        if (code == ELOOP && noFollow != 0 && ::lstat(path.c_str(), &standing) == 0 &&
            S_ISLNK(standing.st_mode)) {
            fail(FileReadFailure::NotRegular, "a symbolic link, which is not followed");
        } else {
            fail(openFailure(code), std::strerror(code));
        }
        return;
    }
    struct stat status {};
    if (::fstat(fd_, &status) != 0) {
        fail(FileReadFailure::Unreadable, std::strerror(errno));
    } else if (!S_ISREG(status.st_mode)) {
        fail(FileReadFailure::NotRegular, "not a regular file");
    } else if (static_cast<std::uint64_t>(status.st_size) > largest) {
        fail(FileReadFailure::TooLarge, "larger than " + std::to_string(largest) + " bytes");
    } else {
        size_ = static_cast<std::uint64_t>(status.st_size);
    }
}

RegularFileReader::~RegularFileReader() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool RegularFileReader::fail(FileReadFailure failure, const std::string& why) {
    failure_ = failure;
    cause_ = why;
    reason_ = "cannot read " + path_.string() + ": " + why;
    return false;
}

std::optional<std::size_t> RegularFileReader::read(std::span<char> buffer) {
    while (failure_ == FileReadFailure::None) {
        const ssize_t count = ::read(fd_, buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            fail(FileReadFailure::Unreadable, std::strerror(errno));
            break;
        }
        // The file may grow while it is read.
        read_ += static_cast<std::uint64_t>(count);
        if (read_ > largest_) {
            fail(FileReadFailure::TooLarge, "larger than " + std::to_string(largest_) + " bytes");
            break;
        }
        return static_cast<std::size_t>(count);
    }
    return std::nullopt;
}

FileContents readRegularFile(const std::filesystem::path& path, std::uint64_t largest, FinalLink link) {
    RegularFileReader file(path, largest, link);
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(file.size()));
    char buffer[64 * 1024];
    for (;;) {
        const auto count = file.read(buffer);
        if (!count) {
            return {std::nullopt, file.failure(), file.reason(), file.cause()};
        }
        if (*count == 0) {
            break;
        }
        bytes.append(buffer, *count);
    }
    return {std::move(bytes), FileReadFailure::None, {}};
}

}  // namespace platform
