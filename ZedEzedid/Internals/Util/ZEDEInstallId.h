#pragma once

#include <string>

namespace zedezedid {

// The installation's identifier: a UUID stored under "InstallId" in the
// client's settings, made and stored on first use (and when the stored value
// is not a UUID). Fixed for the rest of the process. Any thread.
class ZEDEInstallId {
public:
    // Upper-case UUID text.
    static std::string installId();
    // Forgets the value held for the process (a new launch in tests).
    static void reset();
};

}  // namespace zedezedid
