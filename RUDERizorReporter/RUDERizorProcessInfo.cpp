/*
 * Builds RUDERizorProcessInfo from text files under /proc: the process's stat line gives its name,
 * parent and start ticks, its status file gives the tracer, and /proc/stat gives the boot time.
 * Each source must be readable and parse, otherwise no object is made.
 */
#include "RUDERizorReporter/RUDERizorProcessInfo.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

#include "RUDERizorReporter/AsyncString.h"

namespace ruderizor {
namespace {

std::optional<std::string> readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

// The boot time in seconds since 1970 ("btime" of /proc/stat).
std::optional<long long> bootTime() {
    std::ifstream in("/proc/stat");
    std::string line;
    while (std::getline(in, line)) {
        // rfind from position 0 only matches at the start of the line, so this is a prefix test;
        // "btime 100" yields 100.
        if (line.rfind("btime ", 0) == 0) {
            return std::stoll(line.substr(6));
        }
    }
    return std::nullopt;
}

std::optional<pid_t> tracerOf(const std::string& status) {
    std::istringstream in(status);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("TracerPid:", 0) == 0) {
            // A line such as "TracerPid:\t0" works because stol skips the leading whitespace; 0
            // means no tracer is attached.
            return static_cast<pid_t>(std::stol(line.substr(10)));
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<RUDERizorProcessInfo> RUDERizorProcessInfo::currentProcessInfo() {
    return initWithProcessID(getpid());
}

std::optional<RUDERizorProcessInfo> RUDERizorProcessInfo::initWithProcessID(pid_t processID) {
    std::string folder = "/proc/" + std::to_string(processID);
    std::optional<std::string> stat = readWholeFile(folder + "/stat");
    std::optional<std::string> status = readWholeFile(folder + "/status");
    std::optional<long long> boot = bootTime();
    if (!stat || !status || !boot) {
        return std::nullopt;
    }
    // "pid (comm) state ppid …": the name may itself hold spaces and
    // parentheses, so it ends at the last ")".
    size_t open = stat->find('(');
    size_t close = stat->rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) {
        return std::nullopt;
    }
    // Parsing restarts after the last ")", so spaces in the name cannot shift the numbered fields.
    std::istringstream fields(stat->substr(close + 1));
    std::string field;
    // Fields after the name, numbered from 3 (state) as in proc(5).
    long long parent = 0;
    unsigned long long startTicks = 0;
    // If the line has fewer than 22 fields, the extraction fails, `fields` is left in a failed
    // state and the check below rejects the process.
    for (int number = 3; number <= 22 && fields >> field; ++number) {
        if (number == 4) {
            parent = std::stoll(field);
        } else if (number == 22) {
            startTicks = std::stoull(field);
        }
    }
    std::optional<pid_t> tracer = tracerOf(*status);
    long ticksPerSecond = sysconf(_SC_CLK_TCK);
    if (!fields || !tracer || ticksPerSecond <= 0) {
        return std::nullopt;
    }

    RUDERizorProcessInfo info;
    info.processID_ = processID;
    std::string name = stat->substr(open + 1, close - open - 1);
    // The kernel cuts the name by bytes, so only the prefix that ruderizor_async_utf8_valid_length
    // accepts is kept.
    size_t valid =
        ruderizor_async_utf8_valid_length(reinterpret_cast<const unsigned char*>(name.data()), name.size());
    if (valid > 0) {
        info.processName_ = name.substr(0, valid);
    }
    info.parentProcessID_ = static_cast<pid_t>(parent);
    // Example: boot 1000, startTicks 250 and 100 ticks per second give tv_sec 1002 and tv_usec 50
    // * 1000000 / 100 = 500000.
    info.startTime_.tv_sec = static_cast<time_t>(*boot + static_cast<long long>(startTicks / ticksPerSecond));
    info.startTime_.tv_usec =
        static_cast<suseconds_t>((startTicks % ticksPerSecond) * 1000000 / ticksPerSecond);
    info.traced_ = *tracer != 0;
    return info;
}

}  // namespace ruderizor
