// The program's own throw function. Linked into the executable and exported
// from it, it takes the place of the C++ runtime's for the program's throws
// and for those of the shared libraries it loads, records the throwing stack
// for the uncaught-exception report, and hands the throw on to the runtime.

#include <dlfcn.h>
#include <execinfo.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <typeinfo>

#include "ZedEzedidCrashes/Internals/ZEDECrashesUncaughtCXXExceptionHandlerManager.h"

namespace {

using ThrowFunction = void (*)(void*, std::type_info*, void (*)(void*));

struct ThrowTargets {
    ThrowFunction next;
    // The object runtime's exception class table, where one is loaded; its
    // throws are reported by that runtime and are not recorded here.
    const void* objectRuntimeTable;
};

const ThrowTargets& throwTargets() {
    static const ThrowTargets targets{reinterpret_cast<ThrowFunction>(dlsym(RTLD_NEXT, "__cxa_throw")),
                                      dlsym(RTLD_DEFAULT, "objc_ehtype_vtable")};
    return targets;
}

bool isObjectRuntimeThrow(const std::type_info* type, const void* table) {
    if (type == nullptr || table == nullptr) {
        return false;
    }
    uintptr_t vtable = 0;
    std::memcpy(&vtable, type, sizeof vtable);
    return vtable == reinterpret_cast<uintptr_t>(table) + 2 * sizeof(void*);
}

}  // namespace

extern "C" [[noreturn]] void __cxa_throw(void* thrownObject, std::type_info* type,
                                         void (*destructor)(void*)) {
    const ThrowTargets& targets = throwTargets();
    if (!isObjectRuntimeThrow(type, targets.objectRuntimeTable)) {
        using zedezedid::ZEDECrashesUncaughtCXXExceptionHandlerManager;
        if (zedezedid::ZEDECXXThrowRecord* record =
                ZEDECrashesUncaughtCXXExceptionHandlerManager::throwRecordForRecording()) {
            record->thrownObject = thrownObject;
            void* frames[zedezedid::ZEDECXXThrowRecord::kMaxFrames];
            // Taken here so that the first entry is this function's own frame.
            const int count = backtrace(frames, zedezedid::ZEDECXXThrowRecord::kMaxFrames);
            for (int index = 0; index < count; ++index) {
                record->frames[index] = reinterpret_cast<uintptr_t>(frames[index]);
            }
            record->frameCount = count;
        }
    }
    if (targets.next == nullptr) {
        std::abort();
    }
    targets.next(thrownObject, type, destructor);
    __builtin_unreachable();
}
