#pragma once

#include <string>

namespace zedezedid {

// The crash service's three folders inside the client's folder. Each
// accessor answers the folder's path component (relative to the client's
// folder) and creates the folder (0700) on its first call in the process;
// later calls do not touch the file system, so a folder deleted later stays
// deleted until the next launch or resetDirectory(). A folder that cannot be
// created is logged and its name answered all the same.
class ZEDECrashesUtil {
public:
    // "crashes": reports taken over from the crash reporter, waiting to be sent.
    static std::string crashesDir();
    // "crasheslogbuffer": the crash-time log buffer files.
    static std::string logBufferDir();
    // "crasheswrapperexceptions": saved wrapper exceptions.
    static std::string wrapperExceptionsDir();
    // The next call of each accessor creates its folder again.
    static void resetDirectory();
};

}  // namespace zedezedid
