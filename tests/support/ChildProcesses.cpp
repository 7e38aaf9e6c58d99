#include "tests/support/ChildProcesses.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace support {

namespace {

using Clock = std::chrono::steady_clock;

// How often /proc is looked at again.
constexpr std::chrono::milliseconds kLookAgain{20};

// The fields of /proc/<pid>/stat a test asks about.
struct ProcessState {
    pid_t parent = 0;
    // 'R' running, 'S' sleeping, 'Z' ended and not yet reaped ...
    char state = '?';
    std::chrono::milliseconds worked{0};
};

std::optional<ProcessState> processState(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) {
        return std::nullopt;
    }
    // The program's name, in parentheses, may hold anything; the fields
    // after it are numbers and the state.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) {
        return std::nullopt;
    }
    std::istringstream fields(line.substr(close + 1));
    ProcessState state;
    fields >> state.state >> state.parent;
    // Fields 5 to 13, then the processor time taken in user and kernel mode.
    std::string skipped;
    for (int field = 5; field < 14; ++field) {
        fields >> skipped;
    }
    long long user = 0;
    long long kernel = 0;
    fields >> user >> kernel;
    if (!fields) {
        return std::nullopt;
    }
    state.worked = std::chrono::milliseconds((user + kernel) * 1000 / ::sysconf(_SC_CLK_TCK));
    return state;
}

std::string programOf(const std::filesystem::path& process) {
    std::ifstream command(process / "cmdline");
    std::string program;
    std::getline(command, program, '\0');
    return program;
}

}  // namespace

std::optional<pid_t> runningChild(pid_t parent, std::string_view program, std::chrono::milliseconds worked,
                                  std::chrono::milliseconds patience) {
    const std::string ending = "/" + std::string(program);
    const auto giveUp = Clock::now() + patience;
    do {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) {
                continue;
            }
            const pid_t pid = pid_t(std::stol(name));
            const auto state = processState(pid);
            if (state && state->parent == parent && state->state != 'Z' && state->worked >= worked &&
                programOf(entry.path()).ends_with(ending)) {
                return pid;
            }
        }
        std::this_thread::sleep_for(kLookAgain);
    } while (Clock::now() < giveUp);
    return std::nullopt;
}

bool endsWithin(pid_t pid, std::chrono::milliseconds patience) {
    const auto giveUp = Clock::now() + patience;
    for (;;) {
        const auto state = processState(pid);
        if (!state || state->state == 'Z') {
            return true;
        }
        if (Clock::now() >= giveUp) {
            return false;
        }
        std::this_thread::sleep_for(kLookAgain);
    }
}

}  // namespace support
