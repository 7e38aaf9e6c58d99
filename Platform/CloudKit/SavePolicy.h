#pragma once

namespace platform::cloudkit {

// What a save does when the record already exists.
enum class SavePolicy {
    // Refuse (ServerRecordChanged) unless the caller's record carries the
    // stored record's change tag.
    IfServerRecordUnchanged = 0,
    // Keep the stored fields and overwrite those the caller's record holds.
    ChangedKeys = 1,
    // Replace the stored record with the caller's, without any check.
    AllKeys = 2,
};

}  // namespace platform::cloudkit
