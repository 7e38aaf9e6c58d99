#include "Platform/CloudKit/AssetCopy.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/PrivateDirectory.h"

namespace platform::cloudkit {
namespace {

// A folder of this process's own under the system's temporary folder, made
// on first use (mkdtemp: private, and no other user can have put it there);
// empty when none can be made.
const std::filesystem::path& spareAssetFolder() {
    static const std::filesystem::path folder = [] {
        std::error_code error;
        std::string pattern =
            (std::filesystem::temp_directory_path(error) / "scrivloom-assets-XXXXXX").string();
        return error || ::mkdtemp(pattern.data()) == nullptr ? std::filesystem::path()
                                                             : std::filesystem::path(pattern);
    }();
    return folder;
}

std::string_view asText(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

AssetCopy::AssetCopy(std::filesystem::path folder, int* firstError)
    : folder_(std::move(folder)), firstError_(firstError) {
    if (!create(folder_)) {
        const int cacheError = errno;
        spare_ = true;
        const std::filesystem::path& spare = spareAssetFolder();
        if (spare.empty() || !create(spare)) {
            errno = cacheError;
            fail();
        }
    }
}

AssetCopy::~AssetCopy() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    if (!kept_ && !path_.empty()) {
        ::unlink(path_.c_str());
    }
}

bool AssetCopy::create(const std::filesystem::path& folder) {
    if (createPrivateDirectory(folder)) {
        return false;
    }
    std::string pattern = (folder / "asset-XXXXXX").string();
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) {
        return false;
    }
    path_ = pattern;
    return true;
}

bool AssetCopy::fail() {
    if (error_ == 0) {
        error_ = errno;
        if (firstError_ != nullptr && *firstError_ == 0) {
            *firstError_ = error_;
        }
    }
    return false;
}

bool AssetCopy::take(std::span<const std::uint8_t> bytes) {
    if (fd_ < 0 || error_ != 0) {
        return false;
    }
    if (writeAll(fd_, asText(bytes)) || (moveToSpareFolder() && writeAll(fd_, asText(bytes)))) {
        size_ += bytes.size();
        return true;
    }
    return fail();
}

// The asset folder cannot take more (a full disk): what the copy holds so
// far goes to a new file in the spare folder, which takes the rest.
bool AssetCopy::moveToSpareFolder() {
    if (spare_) {
        return false;
    }
    const int cacheError = errno;
    spare_ = true;
    const int oldFd = fd_;
    const std::filesystem::path oldPath = path_;
    fd_ = -1;
    path_.clear();
    const std::filesystem::path& spare = spareAssetFolder();
    bool moved = !spare.empty() && create(spare) && ::lseek(oldFd, 0, SEEK_SET) == 0;
    // Only what was taken whole: a failed write may have left part of its
    // slice behind, which comes again.
    char buffer[64 * 1024];
    for (std::uint64_t left = size_; moved && left > 0;) {
        const ssize_t count = ::read(oldFd, buffer, std::min<std::uint64_t>(sizeof buffer, left));
        if (count < 0 && errno == EINTR) {
            continue;
        }
        moved = count > 0 && writeAll(fd_, std::string_view(buffer, static_cast<std::size_t>(count)));
        left -= moved ? static_cast<std::uint64_t>(count) : 0;
    }
    ::close(oldFd);
    ::unlink(oldPath.c_str());
    if (!moved) {
        errno = cacheError;
    }
    return moved;
}

std::optional<std::filesystem::path> AssetCopy::keep() {
    if (fd_ < 0 || error_ != 0) {
        return std::nullopt;
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        fail();
        return std::nullopt;
    }
    kept_ = true;
    return path_;
}

}  // namespace platform::cloudkit
