#pragma once

namespace zedezedid {

// The user's answer about sending the crash reports of earlier runs.
enum class ZEDEUserConfirmation : unsigned {
    // Delete the pending reports unsent.
    DontSend = 0,
    Send = 1,
    // Send them, and every later run's reports without asking.
    Always = 2,
};

}  // namespace zedezedid
