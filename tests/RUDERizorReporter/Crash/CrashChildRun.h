#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "RUDERizorReporter/RUDERizorReport.h"
#include "tests/support/ChildProcess.h"

namespace ruderizor::testing_support {

// One run of the crash child with its own cache folder.
struct ChildRun {
    support::ChildEnd end;
    std::string standardError;
    std::filesystem::path reportFolder;
    std::filesystem::path reportPath;
};

// Runs the crash child in `mode` (plus `arguments`) with XDG_CACHE_HOME set
// to `cache`, no core files, and waits for it to end.
ChildRun runCrashChild(const std::string& mode, const std::vector<std::string>& arguments,
                       const std::filesystem::path& cache);

std::vector<uint8_t> readBytes(const std::filesystem::path& path);

// Names the frames of a report with addr2line, from each frame's image file
// and its offset in the image. Caller frames are looked up at their return
// address - 1, which lies inside the call. "??" for code without line tables.
std::vector<std::string> symbolizeFrames(const RUDERizorReport& report,
                                         const std::vector<RUDERizorReportStackFrameInfo>& frames);

// The GNU build-id of an ELF file as readelf prints it (lowercase hex).
std::optional<std::string> buildIdOfFile(const std::string& path);

}  // namespace ruderizor::testing_support
