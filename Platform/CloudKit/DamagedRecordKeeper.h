#pragma once

#include <filesystem>
#include <functional>

#include "Platform/CloudKit/CloudError.h"

namespace platform::cloudkit {

// What a store does with a record file that does not read as a record before
// a save replaces it. Another machine or a sync tool wrote it, and what it
// held is known to no one else: the keeper keeps the bytes of `file` where
// the person can find them (`damage` says why it is no record, as a fetch
// would answer it: CorruptRecord) and answers whether they are kept, or need
// no keeping; false stops the save. Called on the store's queue while the
// file is still in place; empty: such a file is replaced like a missing one.
using DamagedRecordKeeper = std::function<bool(const std::filesystem::path& file, const Error& damage)>;

}  // namespace platform::cloudkit
