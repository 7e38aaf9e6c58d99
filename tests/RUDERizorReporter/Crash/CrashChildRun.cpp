/*
 * Helpers for the crash tests: runCrashChild starts the crash child program with a mode and a
 * cache folder, collects its standard error and how it ended, and records where its report is
 * expected. symbolizeFrames turns report stack frames into function names by running addr2line
 * once per binary image, and buildIdOfFile reads a file's build ID through readelf. Both shell out
 * through runCommand, which returns whatever output was read.
 */
#include "tests/RUDERizorReporter/Crash/CrashChildRun.h"

#include <elf.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tests/support/ChildProcess.h"

namespace ruderizor::testing_support {
namespace {

// Returns the command's standard output, or an empty string if popen fails; the exit status is
// ignored.
std::string runCommand(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return output;
    }
    char buffer[4096];
    size_t got = 0;
    while ((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0) {
        output.append(buffer, got);
    }
    pclose(pipe);
    return output;
}

bool isPositionIndependent(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    Elf64_Ehdr header{};
    in.read(reinterpret_cast<char*>(&header), sizeof(header));
    // ET_DYN files are loaded at a chosen base, so their addresses must be made relative to it; a
    // header that cannot be read gives false.
    return in && header.e_type == ET_DYN;
}

}  // namespace

ChildRun runCrashChild(const std::string& mode, const std::vector<std::string>& arguments,
                       const std::filesystem::path& cache) {
    ChildRun run;
    // The report path is built from cache, the same folder handed to the child as XDG_CACHE_HOME
    // below.
    run.reportFolder = cache / "org.scrivloom.CrashReporter" / "org.scrivloom.Scrivloom";
    run.reportPath = run.reportFolder / "live_report.rzcrash";
    support::ProgramStart start;
    start.program = RUDERIZOR_CRASH_CHILD;
    start.arguments = {mode};
    start.arguments.insert(start.arguments.end(), arguments.begin(), arguments.end());
    start.environment = {{"XDG_CACHE_HOME", cache.string()}};
    start.standardError = support::Output::toChannel();
    start.coreFiles = false;
    support::ChildProcess child = support::startProgram(start);
    // Standard error is read to its end before waiting for the child.
    run.standardError = child.readToEnd();
    run.end = child.wait();
    return run;
}

std::vector<uint8_t> readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> symbolizeFrames(const RUDERizorReport& report,
                                         const std::vector<RUDERizorReportStackFrameInfo>& frames) {
    // One addr2line call per image, with every address that falls in it.
    std::map<std::string, std::vector<size_t>> byImage;
    std::map<size_t, uint64_t> offsets;
    for (size_t i = 0; i < frames.size(); ++i) {
        // Frames after the first hold return addresses, which point past the call; subtracting 1
        // keeps the address inside the calling line, while the first frame is the crashing
        // instruction itself.
        uint64_t pc = frames[i].instructionPointer - (i > 0 ? 1 : 0);
        const RUDERizorReportBinaryImageInfo* image = report.imageForAddress(pc);
        if (image == nullptr) {
            continue;
        }
        byImage[image->imageName].push_back(i);
        // Position-independent images are queried by offset from their base, others by absolute
        // address.
        offsets[i] = isPositionIndependent(image->imageName) ? pc - image->imageBaseAddress : pc;
    }
    std::vector<std::string> names(frames.size(), "??");
    for (const auto& [path, indices] : byImage) {
        // -i prints the inlined calls at an address before the function
        // that holds them; -a starts each address's group with the address.
        std::ostringstream command;
        command << "addr2line -a -i -f -e '" << path << "'";
        for (size_t index : indices) {
            command << " 0x" << std::hex << offsets[index];
        }
        std::istringstream lines(runCommand(command.str()));
        std::string line;
        size_t group = 0;
        bool started = false;
        bool locationNext = false;
        // Output per address is the address line, then a function line and a location line for
        // each inlined level; group counts address lines to map back into indices.
        while (std::getline(lines, line)) {
            if (locationNext) {
                locationNext = false;
            } else if (line.rfind("0x", 0) == 0) {
                // The first address line starts group 0; each later one advances to the next
                // index.
                group += started ? 1 : 0;
                started = true;
            } else {
                // The last function of a group is the one holding the others.
                if (group < indices.size()) {
                    names[indices[group]] = line;
                }
                locationNext = true;
            }
        }
    }
    return names;
}

std::optional<std::string> buildIdOfFile(const std::string& path) {
    std::string output = runCommand("readelf -n '" + path + "' 2>/dev/null");
    std::string marker = "Build ID: ";
    size_t at = output.find(marker);
    if (at == std::string::npos) {
        return std::nullopt;
    }
    size_t start = at + marker.size();
    // The ID runs up to the first non-hex character; if none follows, substr takes the rest of the
    // output.
    size_t end = output.find_first_not_of("0123456789abcdef", start);
    return output.substr(start, end - start);
}

}  // namespace ruderizor::testing_support
