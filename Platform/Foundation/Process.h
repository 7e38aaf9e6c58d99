#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// What a program left behind when it ended.
struct ProcessResult {
    // Everything the program wrote to its standard output, byte for byte.
    std::string output;
    // The exit code when the program exited, or the number of the signal that
    // ended it.
    int status = 0;
};

// Runs the program at `path` (used as given, never looked up in PATH) with
// `arguments` as its argument vector after the program name; no shell is
// involved. `input` is written to the program's standard input, followed by end
// of file, while its standard output is read, so neither side can stall on a
// full pipe however large the input or the output is. The environment, the
// working directory and the standard error are the caller's. A program that
// stops reading early (or never reads) is a normal end: the rest of the input
// is dropped and SIGPIPE never reaches the caller. Blocks the calling thread
// until the program has ended and been reaped; several calls may run at the
// same time on different threads.
//
// Nothing when the program could not be started (missing, not executable, or
// no descriptors or processes left).
std::optional<ProcessResult> runProcess(const std::string& path, const std::vector<std::string>& arguments,
                                        std::string_view input);

}  // namespace platform
