/*
 * Finds and arms the kernel's memory pressure-stall trigger. memoryPressureFiles lists the
 * candidate files, and armMemoryPressureStallTrigger opens each one in turn, checks its file
 * system and writes the trigger line. The first file that accepts the line is wrapped in a
 * StallGrowthTrigger. On each acknowledge, that wrapper re-reads the file's "some" total through
 * someStallTotal and lets an event count only when the total grew by the threshold.
 */
#include "Platform/Foundation/MemoryPressureTrigger.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <utility>

#include "Platform/Foundation/RegularFile.h"

namespace platform {
namespace {

// "some": at least one task stalled; 150 ms of stall in a 2 s window.
constexpr std::chrono::microseconds kStall{150000};
// With kStall this gives the trigger line "some 150000 2000000", both values in microseconds.
constexpr std::chrono::microseconds kWindow{2000000};

// A pressure-stall file holds two short lines.
constexpr std::uint64_t kLargestStallFile = 4096;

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
    // A failed fstatfs counts as not a pressure file.
    return fileSystem.f_type == PROC_SUPER_MAGIC || fileSystem.f_type == CGROUP2_SUPER_MAGIC;
}

std::optional<std::uint64_t> readSomeStallTotal(const std::string& file) {
    const FileContents contents = readRegularFile(file, kLargestStallFile);
    return contents.bytes ? someStallTotal(*contents.bytes) : std::nullopt;
}

class StallGrowthTrigger final : public MemoryPressureTrigger {
public:
    StallGrowthTrigger(std::unique_ptr<MemoryPressureTrigger> trigger, std::string stallFile,
                       std::chrono::microseconds threshold)
        : trigger_(std::move(trigger)),
          stallFile_(std::move(stallFile)),
          threshold_(static_cast<std::uint64_t>(threshold.count())),
          total_(readSomeStallTotal(stallFile_)) {}

    int descriptor() const override { return trigger_->descriptor(); }
    short readyEvents() const override { return trigger_->readyEvents(); }

    bool acknowledge() override {
        const std::optional<std::uint64_t> total = readSomeStallTotal(stallFile_);
        // Unless this reading and the previous one both succeeded there is
        // nothing to measure, and the event counts.
        bool stalled = true;
        if (total) {
            // Example with a threshold of 150000: a previous total of 1000000 and a new one of
            // 1200000 grew by 200000, so the event counts; a new total of 1100000 grew by only
            // 100000 and is dropped; a total below the previous one is dropped too. A failed read
            // keeps the older baseline.
            stalled = !total_ || (*total >= *total_ && *total - *total_ >= threshold_);
            total_ = total;
        }
        // The inner trigger is acknowledged first, whatever `stalled` says, so its readiness is
        // always cleared.
        return trigger_->acknowledge() && stalled;
    }

private:
    std::unique_ptr<MemoryPressureTrigger> trigger_;
    std::string stallFile_;
    std::uint64_t threshold_;
    // The last total read, in microseconds.
    std::optional<std::uint64_t> total_;
};

}  // namespace

std::optional<std::uint64_t> someStallTotal(std::string_view text) {
    constexpr std::string_view kSome = "some ";
    constexpr std::string_view kTotal = " total=";
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // A last line without a newline is still read; the loop then ends with the text empty.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (!line.starts_with(kSome)) {
            continue;
        }
        const std::size_t at = line.find(kTotal);
        // Only the first "some " line is examined; if it lacks " total=", the answer is nothing
        // and later lines are not tried.
        if (at == std::string_view::npos) {
            return std::nullopt;
        }
        const std::string_view digits = line.substr(at + kTotal.size());
        std::uint64_t total = 0;
        const auto [stop, error] = std::from_chars(digits.data(), digits.data() + digits.size(), total);
        // The rest of the line must be digits only: "total=12345" gives 12345, while "total=12x"
        // or a trailing space gives nothing.
        if (error != std::errc{} || stop != digits.data() + digits.size()) {
            return std::nullopt;
        }
        return total;
    }
    return std::nullopt;
}

std::unique_ptr<MemoryPressureTrigger> requireStallGrowth(std::unique_ptr<MemoryPressureTrigger> trigger,
                                                          std::string stallFile,
                                                          std::chrono::microseconds threshold) {
    return std::make_unique<StallGrowthTrigger>(std::move(trigger), std::move(stallFile), threshold);
}

std::unique_ptr<MemoryPressureTrigger> armMemoryPressureStallTrigger(const std::vector<std::string>& files,
                                                                     std::string* reason) {
    // The kernel overwrites the last byte written with its terminator, so the
    // NUL goes along.
    const std::string triggerLine =
        "some " + std::to_string(kStall.count()) + " " + std::to_string(kWindow.count());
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
        // A failed write means the kernel refused the trigger; the reason is noted and the next
        // file is tried.
        if (::write(fd, triggerLine.c_str(), triggerLine.size() + 1) < 0) {
            note(file, std::strerror(errno));
            ::close(fd);
            continue;
        }
        // The descriptor passes to PressureStallTrigger, and the file just armed also supplies the
        // totals that confirm its events, with kStall as the threshold.
        return requireStallGrowth(std::make_unique<PressureStallTrigger>(fd), file, kStall);
    }
    // Reasons are joined per file, as "f1: <error>; f2: not a pressure-stall file"; an empty list
    // gets its own reason.
    if (reason != nullptr) {
        *reason = files.empty() ? "no pressure-stall file" : reasons;
    }
    return nullptr;
}

std::vector<std::string> memoryPressureFiles(const std::string& cgroupListPath,
                                             const std::string& cgroupRoot) {
    // The system-wide file always comes first, so it is tried before the cgroup one.
    std::vector<std::string> files{"/proc/pressure/memory"};
    std::ifstream list(cgroupListPath);
    std::string line;
    // An unreadable list leaves only the system-wide file; only the first unified line is used.
    while (std::getline(list, line)) {
        // The unified hierarchy's line is "0::/path".
        if (line.rfind("0::/", 0) == 0) {
            // The leading slash is kept: with the default root, "0::/user.slice" gives
            // "/sys/fs/cgroup/user.slice/memory.pressure" and "0::/" gives
            // "/sys/fs/cgroup/memory.pressure".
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
