#pragma once

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>

#include "ZedEzedid/Internals/Util/ZEDELogger.h"

namespace zedezedid::bench {

// Runs the registered benchmarks with the telemetry logger silenced and a data
// folder of the run's own (XDG_DATA_HOME), so the user's log store is never
// touched; the folder is removed afterwards.
inline int runInOwnDataFolder(int argc, char** argv) {
    char folder[] = "/tmp/zedezedid-bench-XXXXXX";
    if (!::mkdtemp(folder)) {
        return 1;
    }
    ::setenv("XDG_DATA_HOME", folder, 1);
    ZEDELogger::setLogHandler(nullptr);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(folder);
    return 0;
}

}  // namespace zedezedid::bench
