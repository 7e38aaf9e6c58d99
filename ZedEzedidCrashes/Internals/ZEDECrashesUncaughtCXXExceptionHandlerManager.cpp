#include "ZedEzedidCrashes/Internals/ZEDECrashesUncaughtCXXExceptionHandlerManager.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <string>
#include <typeinfo>
#include <vector>

namespace zedezedid {
namespace {

class SpinLock {
public:
    void lock() {
        while (flag_.test_and_set(std::memory_order_acquire)) {
        }
    }
    void unlock() { flag_.clear(std::memory_order_release); }

private:
    std::atomic_flag flag_ = ATOMIC_FLAG_INIT;
};

struct ManagerState {
    SpinLock lock;
    std::vector<ZEDECXXExceptionHandler> handlers;
    std::atomic<bool> installed{false};
    std::terminate_handler previous = nullptr;
};

// Never destroyed: the terminate handler may run while static objects are
// being torn down at exit.
ManagerState& state() {
    static ManagerState* const instance = new ManagerState;
    return *instance;
}

pthread_key_t throwRecordKey;
std::once_flag throwRecordKeyOnce;

void makeThrowRecordKey() {
    std::call_once(throwRecordKeyOnce, [] {
        pthread_key_create(&throwRecordKey, &std::free);
        // The first backtrace loads the unwinder and allocates; do that now
        // rather than at the first throw or inside the terminate handler.
        void* frame = nullptr;
        backtrace(&frame, 1);
    });
}

// The object a copy of the current exception refers to. The C++ runtime's
// exception pointer is exactly the address of the thrown object, the value
// its throw function received.
const void* thrownObjectOf(const std::exception_ptr& exception) {
    static_assert(sizeof(std::exception_ptr) == sizeof(void*));
    const void* object = nullptr;
    std::memcpy(&object, &exception, sizeof object);
    return object;
}

// This thread's record when it describes `exception`: it holds that object.
// A rethrown older exception never passed through the throw function, and
// the record then holds a later throw, whose stack would mislead.
const ZEDECXXThrowRecord* recordOf(const std::exception_ptr& exception) {
    const auto* record = static_cast<const ZEDECXXThrowRecord*>(pthread_getspecific(throwRecordKey));
    if (record != nullptr && record->frameCount > 0 && record->thrownObject == thrownObjectOf(exception)) {
        return record;
    }
    return nullptr;
}

// The description of the exception, for the kinds whose text is known.
const char* messageOf(const std::exception_ptr& exception) {
    try {
        std::rethrow_exception(exception);
    } catch (const std::exception& error) {
        return error.what();
    } catch (const std::exception* error) {
        return error ? error->what() : nullptr;
    } catch (const std::string& text) {
        return text.c_str();
    } catch (const std::string* text) {
        return text ? text->c_str() : nullptr;
    } catch (const char* text) {
        return text;
    } catch (...) {
        return nullptr;
    }
}

[[noreturn]] void endWith(std::terminate_handler previous) {
    if (previous != nullptr) {
        previous();
    }
    std::abort();
}

void terminateHandler() {
    // Owned here because the process ends while the handlers read them.
    static std::exception_ptr current;
    static uintptr_t freshFrames[ZEDECXXThrowRecord::kMaxFrames];
    static ZEDECXXExceptionInfo info;

    current = std::current_exception();
    ManagerState& manager = state();
    manager.lock.lock();
    const std::terminate_handler previous = manager.previous;
    if (!current) {
        manager.lock.unlock();
        endWith(previous);
    }
    info.exceptionObject = &current;
    const std::type_info* type = abi::__cxa_current_exception_type();
    info.typeName = type != nullptr ? type->name() : nullptr;

    if (const ZEDECXXThrowRecord* record = recordOf(current)) {
        info.frames = record->frames + 1;
        info.frameCount = static_cast<uint32_t>(record->frameCount - 1);
    } else {
        void* frames[ZEDECXXThrowRecord::kMaxFrames] = {};
        const int count = backtrace(frames, ZEDECXXThrowRecord::kMaxFrames);
        for (int index = 0; index < count; ++index) {
            freshFrames[index] = reinterpret_cast<uintptr_t>(frames[index]);
        }
        info.frames = freshFrames + 1;
        info.frameCount = count > 0 ? static_cast<uint32_t>(count - 1) : 0;
    }
    info.message = messageOf(current);

    for (ZEDECXXExceptionHandler handler : manager.handlers) {
        handler(&info);
    }
    manager.lock.unlock();
    endWith(previous);
}

}  // namespace

void ZEDECrashesUncaughtCXXExceptionHandlerManager::addCXXExceptionHandler(ZEDECXXExceptionHandler handler) {
    makeThrowRecordKey();
    ManagerState& manager = state();
    std::lock_guard guard(manager.lock);
    if (!manager.installed.load(std::memory_order_relaxed)) {
        manager.previous = std::set_terminate(&terminateHandler);
        manager.installed.store(true, std::memory_order_relaxed);
    }
    manager.handlers.push_back(handler);
}

void ZEDECrashesUncaughtCXXExceptionHandlerManager::removeCXXExceptionHandler(
    ZEDECXXExceptionHandler handler) {
    ManagerState& manager = state();
    std::lock_guard guard(manager.lock);
    const auto found = std::find(manager.handlers.begin(), manager.handlers.end(), handler);
    if (found != manager.handlers.end()) {
        manager.handlers.erase(found);
    }
    if (!manager.installed.load(std::memory_order_relaxed) || !manager.handlers.empty()) {
        return;
    }
    const std::terminate_handler replaced = std::set_terminate(manager.previous);
    if (replaced == &terminateHandler) {
        manager.installed.store(false, std::memory_order_relaxed);
        manager.previous = nullptr;
    } else {
        std::set_terminate(replaced);
    }
}

std::size_t ZEDECrashesUncaughtCXXExceptionHandlerManager::countCXXExceptionHandler() {
    ManagerState& manager = state();
    std::lock_guard guard(manager.lock);
    return manager.handlers.size();
}

std::vector<uint64_t> ZEDECrashesUncaughtCXXExceptionHandlerManager::throwStackOf(
    const std::exception_ptr& exception) {
    if (!exception || !state().installed.load(std::memory_order_relaxed)) {
        return {};
    }
    const ZEDECXXThrowRecord* record = recordOf(exception);
    if (record == nullptr) {
        return {};
    }
    return std::vector<uint64_t>(record->frames + 1, record->frames + record->frameCount);
}

ZEDECXXThrowRecord* ZEDECrashesUncaughtCXXExceptionHandlerManager::throwRecordForRecording() {
    if (!state().installed.load(std::memory_order_relaxed)) {
        return nullptr;
    }
    auto* record = static_cast<ZEDECXXThrowRecord*>(pthread_getspecific(throwRecordKey));
    if (record == nullptr) {
        record = static_cast<ZEDECXXThrowRecord*>(std::calloc(1, sizeof(ZEDECXXThrowRecord)));
        if (record == nullptr || pthread_setspecific(throwRecordKey, record) != 0) {
            std::free(record);
            return nullptr;
        }
    }
    return record;
}

}  // namespace zedezedid
