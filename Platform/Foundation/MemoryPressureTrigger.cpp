#include "Platform/Foundation/MemoryPressureTrigger.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace platform {
namespace {

// "some": at least one task stalled; 150 ms of stall in a 2 s window.
constexpr char kTriggerLine[] = "some 150000 2000000";

class PressureStallTrigger final : public MemoryPressureTrigger {
public:
    explicit PressureStallTrigger(int fd) : fd_(fd) {}
    ~PressureStallTrigger() override { ::close(fd_); }

    int descriptor() const override { return fd_; }
    // The file always polls readable and writable; only a priority event
    // means the threshold was crossed.
    short readyEvents() const override { return POLLPRI; }

private:
    int fd_;
};

bool isPressureFileSystem(int fd) {
    struct statfs fileSystem {};
    if (::fstatfs(fd, &fileSystem) != 0) {
        return false;
    }
    return fileSystem.f_type == PROC_SUPER_MAGIC || fileSystem.f_type == CGROUP2_SUPER_MAGIC;
}

}  // namespace

std::unique_ptr<MemoryPressureTrigger> armMemoryPressureStallTrigger(const std::vector<std::string>& files,
                                                                     std::string* reason) {
    std::string reasons;
    const auto note = [&reasons](const std::string& file, const std::string& why) {
        reasons += (reasons.empty() ? "" : "; ") + file + ": " + why;
    };
    for (const std::string& file : files) {
        const int fd = ::open(file.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            note(file, std::strerror(errno));
            continue;
        }
        if (!isPressureFileSystem(fd)) {
            ::close(fd);
            note(file, "not a pressure-stall file");
            continue;
        }
        if (::write(fd, kTriggerLine, sizeof kTriggerLine) < 0) {
            note(file, std::strerror(errno));
            ::close(fd);
            continue;
        }
        return std::make_unique<PressureStallTrigger>(fd);
    }
    if (reason != nullptr) {
        *reason = files.empty() ? "no pressure-stall file" : reasons;
    }
    return nullptr;
}

std::vector<std::string> memoryPressureFiles(const std::string& cgroupListPath,
                                             const std::string& cgroupRoot) {
    std::vector<std::string> files{"/proc/pressure/memory"};
    std::ifstream list(cgroupListPath);
    std::string line;
    while (std::getline(list, line)) {
        // The unified hierarchy's line is "0::/path".
        if (line.rfind("0::/", 0) == 0) {
            std::string path = line.substr(3);
            if (path.back() != '/') {
                path += '/';
            }
            files.push_back(cgroupRoot + path + "memory.pressure");
            break;
        }
    }
    return files;
}

}  // namespace platform
