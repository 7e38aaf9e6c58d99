#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Ends a run from any thread (see ProcessOptions). Once cancelled, it stays so.
class ProcessCancellation {
public:
    ProcessCancellation();
    ~ProcessCancellation();
    ProcessCancellation(const ProcessCancellation&) = delete;
    ProcessCancellation& operator=(const ProcessCancellation&) = delete;

    void cancel();
    bool isCancelled() const { return cancelled_.load(); }
    // Becomes readable once cancelled, so that a waiting run wakes at once.
    int descriptor() const { return fd_; }

private:
    int fd_;
    std::atomic<bool> cancelled_{false};
};

// The most standard output a run keeps unless told otherwise.
inline constexpr std::size_t kLargestProcessOutput = 256 * 1024 * 1024;
// The most standard error a run keeps when it captures it.
inline constexpr std::size_t kLargestProcessErrors = 64 * 1024;

struct ProcessOptions {
    // The longest the run may take; nothing: no limit.
    std::optional<std::chrono::milliseconds> timeout;
    // The timeout grows by this much for every megabyte written to the
    // program or read from it, so that a run that moves much data has room
    // for it on a busy machine while one that moves none has none more.
    std::chrono::milliseconds timeoutPerMegabyte{0};
    // Ends the run when cancelled.
    std::shared_ptr<ProcessCancellation> cancellation;
    // More standard output than this ends the run.
    std::size_t outputLimit = kLargestProcessOutput;
    // Collects the program's standard error into ProcessResult::errors
    // instead of leaving it the caller's.
    bool captureErrors = false;
    // Standard error beyond this many bytes is read and dropped; it never
    // ends the run.
    std::size_t errorLimit = kLargestProcessErrors;
};

// How a run ended: by itself, or ended by the runner (the child and its whole
// process group are sent TERM, then KILL half a second later).
enum class ProcessEnd { Exited, TimedOut, Cancelled, OutputTooLarge };

// What a program left behind when it ended.
struct ProcessResult {
    // Everything the program wrote to its standard output, byte for byte;
    // empty when the run did not end by itself.
    std::string output;
    // With captureErrors: the start of what the program wrote to its standard
    // error (at most errorLimit bytes), also when the run was ended.
    std::string errors;
    // The exit code when the program exited, or the number of the signal that
    // ended it.
    int status = 0;
    // True when a signal ended the program (`status` is then its number).
    bool signalled = false;
    // The most memory the program itself held at any one time, in bytes: its
    // peak resident size as the kernel counted it up to its end (and that of
    // any process it started and waited for); 0 when the kernel did not say.
    std::uint64_t peakMemory = 0;
    ProcessEnd end = ProcessEnd::Exited;
};

// Runs the program at `path` (used as given, never looked up in PATH) with
// `arguments` as its argument vector after the program name; no shell is
// involved. `input` is written to the program's standard input, followed by end
// of file, while its standard output is read, so neither side can stall on a
// full pipe however large the input or the output is. The environment and the
// working directory are the caller's; so is the standard error, unless the
// options capture it. A program that
// stops reading early (or never reads) is a normal end: the rest of the input
// is dropped and SIGPIPE never reaches the caller. Blocks the calling thread
// until the program has ended and been reaped; several calls may run at the
// same time on different threads.
//
// The child leads a process group of its own. It is reaped as soon as it ends;
// its output is then read until end of file, but no longer than 200 ms more,
// since something it started in the background may keep the pipe open for
// ever. A run that exceeds `options.timeout`, is cancelled, or writes more
// than `options.outputLimit` bytes is ended with its whole group and reports
// how it ended instead of its output.
//
// Nothing when the program could not be started (missing, not executable, or
// no descriptors or processes left).
std::optional<ProcessResult> runProcess(const std::string& path, const std::vector<std::string>& arguments,
                                        std::string_view input, const ProcessOptions& options = {});

}  // namespace platform
