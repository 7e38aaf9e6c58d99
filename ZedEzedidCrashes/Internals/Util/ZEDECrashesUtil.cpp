#include "ZedEzedidCrashes/Internals/Util/ZEDECrashesUtil.h"

#include <mutex>

#include "ZedEzedid/Internals/Util/ZEDEUtility.h"

namespace zedezedid {
namespace {

// A folder and whether this process already made it; the lock makes the
// first creation happen once when several threads ask at the same time.
struct Folder {
    explicit Folder(const char* folderName) : name(folderName) {}
    const char* name;
    std::mutex mutex;
    bool created = false;
};

Folder& crashes() {
    static Folder folder("crashes");
    return folder;
}

Folder& logBuffer() {
    static Folder folder("crasheslogbuffer");
    return folder;
}

Folder& wrapperExceptions() {
    static Folder folder("crasheswrapperexceptions");
    return folder;
}

std::string createdOnce(Folder& folder) {
    std::lock_guard lock(folder.mutex);
    if (!folder.created) {
        ZEDEUtility::createDirectoryForPathComponent(folder.name);
        folder.created = true;
    }
    return folder.name;
}

}  // namespace

std::string ZEDECrashesUtil::crashesDir() {
    return createdOnce(crashes());
}

std::string ZEDECrashesUtil::logBufferDir() {
    return createdOnce(logBuffer());
}

std::string ZEDECrashesUtil::wrapperExceptionsDir() {
    return createdOnce(wrapperExceptions());
}

void ZEDECrashesUtil::resetDirectory() {
    for (Folder* folder : {&crashes(), &logBuffer(), &wrapperExceptions()}) {
        std::lock_guard lock(folder->mutex);
        folder->created = false;
    }
}

}  // namespace zedezedid
