#include "tests/Application/Editor/FullDisk.h"

#include <cerrno>
#include <mutex>
#include <utility>

#include "Platform/Foundation/FaultPoints.h"

namespace editor_test {
namespace {

namespace fs = std::filesystem;

// The hook is a plain function: what it asks lives here, guarded against a
// write still in the hook on another thread while the disk is made whole.
struct Filling {
    std::mutex mutex;
    FullDisk::Picks fills;
};

Filling& filling() {
    static Filling state;
    return state;
}

int failIfPicked(platform::faults::Point point, const fs::path& file) {
    if (point != platform::faults::Point::Write) {
        return 0;
    }
    Filling& state = filling();
    const std::lock_guard lock(state.mutex);
    return state.fills && state.fills(file) ? ENOSPC : 0;
}

}  // namespace

FullDisk::FullDisk(Picks fills) {
    {
        const std::lock_guard lock(filling().mutex);
        filling().fills = std::move(fills);
    }
    platform::faults::setHook(failIfPicked);
}

FullDisk::~FullDisk() {
    platform::faults::setHook(nullptr);
    const std::lock_guard lock(filling().mutex);
    filling().fills = nullptr;
}

}  // namespace editor_test
