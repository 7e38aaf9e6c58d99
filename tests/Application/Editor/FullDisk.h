#pragma once

#include <filesystem>
#include <functional>

namespace editor_test {

// While one lives, every write of a file that `fills` picks fails as on a
// full disk: the write answers ENOSPC before any of its bytes reach the
// disk, and the file keeps what it held. The rest of the disk takes writes.
//
// It holds the process's one fault hook (Platform/Foundation/FaultPoints.h),
// so one lives at a time, and none beside a test's own hook. `fills` is
// asked on whichever thread writes, under a lock that the destructor also
// takes: once it returns, `fills` is never called again. Made and destroyed
// on one thread.
class FullDisk {
public:
    using Picks = std::function<bool(const std::filesystem::path& file)>;

    explicit FullDisk(Picks fills);
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;
};

}  // namespace editor_test
