#pragma once

namespace platform::cloudkit {

// Whether records can be kept, numbered as the platform numbers them.
enum class AccountStatus {
    CouldNotDetermine = 0,
    // The sync folder exists and is writable.
    Available = 1,
    // The sync folder exists but cannot be written.
    Restricted = 2,
    // No sync folder is set.
    NoAccount = 3,
    // The sync folder is set but missing (for instance a drive not mounted).
    TemporarilyUnavailable = 4,
};

}  // namespace platform::cloudkit
