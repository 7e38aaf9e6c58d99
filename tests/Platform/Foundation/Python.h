#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Platform/Foundation/Process.h"

namespace support {

// Python's plistlib is an independent reader and writer of property lists:
// what it accepts and produces is what other programs accept and produce.
constexpr const char* kPython = "/usr/bin/python3";

inline bool pythonAvailable() {
    return std::filesystem::exists(kPython);
}

// Runs `script` with `arguments` (sys.argv[1:]) and answers its standard
// output; the run fails the test unless the script exits with 0.
inline std::string runPython(const std::string& script, const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {"-c", script};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const auto result = platform::runProcess(kPython, argv, "");
    EXPECT_TRUE(result.has_value());
    EXPECT_EQ(result ? result->status : -1, 0) << script;
    return result ? result->output : std::string();
}

}  // namespace support
