#pragma once

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "ZedEzedid/Internals/Util/ZEDELogger.h"

namespace zedezedid::bench {

// Runs the program's benchmarks with data and settings folders of the run's
// own (XDG_DATA_HOME, XDG_CONFIG_HOME under /tmp), so the user's log store
// and settings are never touched, and the telemetry logger silenced.
inline int runBenchmarksInPrivateFolders(int argc, char** argv) {
    std::string folder = "/tmp/zedezedid-bench-XXXXXX";
    if (!::mkdtemp(folder.data())) {
        return 1;
    }
    ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    ZEDELogger::setLogHandler(nullptr);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(folder);
    return 0;
}

}  // namespace zedezedid::bench
