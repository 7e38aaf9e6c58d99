#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

#include "Platform/Foundation/PropertyList.h"

namespace platform::cloudkit {

// The private copy of a fetched asset's bytes, written a slice at a time as
// its record is read, so that an asset of any size is never held whole. The
// copy goes to a new file (0600) in the asset folder (made 0700 when
// missing), or, when that cannot take it (a full cache, a file in the cache
// folder's place), to a folder of this process's own under the system's
// temporary folder, with what it held so far: a fetch that fails for want of
// a cache would cut the machine off from every edit made elsewhere, and its
// own uploads would then go over them. The file is removed with this object
// unless it was kept. Used on one thread at a time.
class AssetCopy final : public PropertyList::DataReceivers::Value {
public:
    // `firstError`, when given, gets the errno of the first failure of this
    // copy unless it holds one already; it outlives the copy's writing.
    explicit AssetCopy(std::filesystem::path folder, int* firstError = nullptr);
    ~AssetCopy() override;
    AssetCopy(const AssetCopy&) = delete;
    AssetCopy& operator=(const AssetCopy&) = delete;

    // Appends `bytes` to the copy; false (error() set) when neither folder
    // takes them.
    bool take(std::span<const std::uint8_t> bytes) override;

    // The finished copy, which from now on belongs to the caller; nothing
    // (error() set) when it could not be written.
    std::optional<std::filesystem::path> keep();

    // The errno of the first failure (of the asset folder's when the spare
    // folder failed too), or 0.
    int error() const { return error_; }
    const std::filesystem::path& folder() const { return folder_; }

private:
    bool create(const std::filesystem::path& folder);
    bool moveToSpareFolder();
    bool fail();

    std::filesystem::path folder_;
    std::filesystem::path path_;
    int fd_ = -1;
    // The bytes taken so far.
    std::uint64_t size_ = 0;
    int* firstError_;
    bool spare_ = false;
    bool kept_ = false;
    int error_ = 0;
};

}  // namespace platform::cloudkit
