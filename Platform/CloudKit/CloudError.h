#pragma once

#include <string>

namespace platform::cloudkit {

// Why a request to the record store failed.
enum class ErrorCode {
    // No sync folder is set, or it is missing or not writable.
    NotAuthenticated,
    // No record with that name exists.
    UnknownItem,
    // The stored record changed since the caller's copy was fetched (or the
    // caller's new record would replace an existing one).
    ServerRecordChanged,
    // A field names an asset file that cannot be read.
    AssetFileNotFound,
    // A record name that cannot name a file of its own.
    InvalidArguments,
    // The stored record file is not a record.
    CorruptRecord,
    // Reading or writing the sync folder failed.
    ServiceUnavailable,
};

struct Error {
    ErrorCode code;
    // One line for people: what failed and why.
    std::string localizedDescription;
};

}  // namespace platform::cloudkit
