#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "Platform/Foundation/Process.h"
#include "tests/support/TempDir.h"

namespace {

using platform::runProcess;

std::string randomBytes(std::size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string bytes(size, '\0');
    for (auto& c : bytes) {
        c = static_cast<char>(byte(generator));
    }
    return bytes;
}

// The value of one "Sig…:" line of /proc/<pid>/status as the program itself reports it.
unsigned long long signalMaskOf(const std::string& statusText, const std::string& field) {
    std::istringstream lines(statusText);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind(field + ":", 0) == 0) {
            return std::stoull(line.substr(field.size() + 1), nullptr, 16);
        }
    }
    ADD_FAILURE() << "no " << field << " line in: " << statusText;
    return ~0ULL;
}

constexpr unsigned long long kSigpipeBit = 1ULL << (SIGPIPE - 1);

TEST(Process, OneMebibyteThroughCatComesBackByteIdentical) {
    const std::string input = randomBytes(1 << 20, 7);
    const auto result = runProcess("/bin/cat", {}, input);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->status, 0);
    EXPECT_TRUE(result->output == input) << "got " << result->output.size() << " bytes";
}

TEST(Process, OutputFarLargerThanAPipeWhileInputIsStillBeingWritten) {
    // The child writes eight times what it reads before it reads on: a runner
    // that wrote all input before reading any output would stall here.
    const std::string input(4 << 20, 'x');
    const auto result =
        runProcess("/usr/bin/perl", {"-e", "while (read(STDIN, $b, 65536)) { print $b x 8 }"}, input);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->status, 0);
    EXPECT_EQ(result->output.size(), input.size() * 8);
}

TEST(Process, EmptyInputGivesImmediateEndOfFile) {
    const auto result = runProcess("/usr/bin/wc", {"-c"}, "");
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->status, 0);
    EXPECT_EQ(result->output, "0\n");
}

TEST(Process, ChildThatReadsNothingAndExitsIsANormalEnd) {
    const std::string input(8 << 20, 'y');
    const auto result = runProcess("/bin/true", {}, input);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->status, 0);
    EXPECT_EQ(result->output, "");

    // Nothing of the broken pipe is left on this thread: no pending SIGPIPE
    // and the signal mask as it was.
    sigset_t pending;
    sigemptyset(&pending);
    ASSERT_EQ(sigpending(&pending), 0);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
    sigset_t mask;
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, nullptr, &mask), 0);
    EXPECT_EQ(sigismember(&mask, SIGPIPE), 0);
}

TEST(Process, ChildThatStopsReadingHalfwayKeepsItsOutput) {
    const auto result = runProcess("/usr/bin/head", {"-c", "5"}, std::string(4 << 20, 'z'));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->status, 0);
    EXPECT_EQ(result->output, "zzzzz");
}

TEST(Process, ProgramsThatCannotBeStartedGiveNothing) {
    support::TempDir folder;
    const auto notExecutable = folder / "plain.txt";
    support::writeFile(notExecutable, "#!/bin/sh\necho hi\n");
    for (const std::string& path : {std::string("/bin/does-not-exist"), notExecutable.string(),
                                    folder.path().string(), std::string("")}) {
        EXPECT_FALSE(runProcess(path, {}, "input").has_value()) << path;
    }
}

TEST(Process, ExitStatusAndSignalArePassedOn) {
    const auto failed = runProcess("/bin/sh", {"-c", "printf out; exit 3"}, "");
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(failed->status, 3);
    EXPECT_EQ(failed->output, "out");

    EXPECT_FALSE(failed->signalled);

    const auto killed = runProcess("/bin/sh", {"-c", "kill -TERM $$"}, "");
    ASSERT_TRUE(killed.has_value());
    EXPECT_EQ(killed->status, SIGTERM);
    EXPECT_TRUE(killed->signalled);

    // An exit code that reads like a signal's number is still an exit.
    const auto exited = runProcess("/bin/sh", {"-c", "exit 15"}, "");
    ASSERT_TRUE(exited.has_value());
    EXPECT_EQ(exited->status, 15);
    EXPECT_FALSE(exited->signalled);
}

// Each run tells the peak memory of its own program, not the largest of
// every program the caller ran before.
TEST(Process, EachRunTellsItsOwnProgramsPeakMemory) {
    constexpr std::uint64_t kHeld = 64ULL << 20;
    const auto large = runProcess("/usr/bin/perl", {"-e", "my $held = 'x' x (64 << 20); exit 0"}, "");
    ASSERT_TRUE(large.has_value());
    EXPECT_GE(large->peakMemory, kHeld);
    const auto small = runProcess("/bin/true", {}, "");
    ASSERT_TRUE(small.has_value());
    EXPECT_GT(small->peakMemory, 0u);
    EXPECT_LT(small->peakMemory, kHeld / 4);
}

TEST(Process, ArgumentsReachTheProgramUntouched) {
    const auto result =
        runProcess("/usr/bin/printf", {"[%s]", "'A-Za-z'", "two words", "\"q\"", "$HOME", ""}, "");
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->output, "['A-Za-z'][two words][\"q\"][$HOME][]");
}

TEST(Process, NoArgumentsMeansOnlyTheProgramName) {
    const auto result = runProcess("/bin/echo", {}, "");
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->output, "\n");
}

TEST(Process, ChildStartsWithDefaultSignalsAndNoneBlocked) {
    // Even when the calling thread ignores and blocks SIGPIPE, the child gets
    // the ordinary start a program expects.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction previous {};
    ASSERT_EQ(sigaction(SIGPIPE, &ignore, &previous), 0);
    sigset_t block;
    sigemptyset(&block);
    sigaddset(&block, SIGPIPE);
    sigset_t previousMask;
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &block, &previousMask), 0);

    const auto result = runProcess("/bin/cat", {"/proc/self/status"}, "");

    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    sigaction(SIGPIPE, &previous, nullptr);

    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(signalMaskOf(result->output, "SigIgn") & kSigpipeBit, 0u);
    EXPECT_EQ(signalMaskOf(result->output, "SigBlk"), 0u);
}

TEST(Process, ChildInheritsOnlyTheStandardDescriptors) {
    support::TempDir folder;
    const auto marker = folder / "inherited-marker";
    support::writeFile(marker, "");
    const int leaky = ::open(marker.c_str(), O_RDONLY);  // deliberately not close-on-exec
    ASSERT_GE(leaky, 0);

    const auto result = runProcess("/bin/ls", {"-l", "/proc/self/fd/"}, "");
    ::close(leaky);

    ASSERT_TRUE(result.has_value());
    EXPECT_THAT(result->output, ::testing::Not(::testing::HasSubstr("inherited-marker")));
    // Standard input and output are the two pipes of this run.
    EXPECT_THAT(result->output, ::testing::HasSubstr("0 -> pipe:"));
    EXPECT_THAT(result->output, ::testing::HasSubstr("1 -> pipe:"));
}

TEST(Process, ChildSharesTheCallersEnvironmentFolderAndStandardError) {
    support::TempDir folder;
    const auto errors = folder / "errors.txt";
    const auto previousFolder = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    ASSERT_EQ(::setenv("SCRIVLOOM_PROCESS_PROBE", "probe value", 1), 0);
    // Our own standard error goes to a file for the run, so what the child
    // writes there can be read back.
    std::fflush(stderr);
    const int savedError = ::dup(STDERR_FILENO);
    const int errorFile = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(savedError, 0);
    ASSERT_GE(errorFile, 0);
    ::dup2(errorFile, STDERR_FILENO);

    const auto result = runProcess(
        "/bin/sh",
        {"-c", "printf '%s|%s' \"$SCRIVLOOM_PROCESS_PROBE\" \"$(pwd -P)\"; printf 'to stderr' >&2"}, "");

    ::dup2(savedError, STDERR_FILENO);
    ::close(savedError);
    ::close(errorFile);
    ::unsetenv("SCRIVLOOM_PROCESS_PROBE");
    std::filesystem::current_path(previousFolder);

    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->output, "probe value|" + std::filesystem::canonical(folder.path()).string());
    EXPECT_EQ(support::readFile(errors), "to stderr");
}

// Captured, standard error comes back apart from the output; past its cap it
// is read and dropped, so a chatty program neither stalls nor is ended.
TEST(Process, CapturedStandardErrorComesBackApartWithinItsCap) {
    platform::ProcessOptions options;
    options.captureErrors = true;
    options.errorLimit = 10;
    const auto result = runProcess(
        "/usr/bin/perl", {"-e", "print STDERR 'e' x (4 << 20); print 'out'; print STDERR 'late'; exit 4"}, "",
        options);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->end, platform::ProcessEnd::Exited);
    EXPECT_EQ(result->output, "out");
    EXPECT_EQ(result->errors, std::string(10, 'e'));
    EXPECT_EQ(result->status, 4);

    options.errorLimit = platform::kLargestProcessErrors;
    // Long enough for a shell started on a busy machine to have written.
    options.timeout = std::chrono::seconds(2);
    const auto ended =
        runProcess("/bin/sh", {"-c", "echo 'why it stalled' >&2; exec sleep 1000"}, "", options);
    ASSERT_TRUE(ended.has_value());
    EXPECT_EQ(ended->end, platform::ProcessEnd::TimedOut);
    EXPECT_EQ(ended->errors, "why it stalled\n");
}

TEST(Process, ConcurrentRunsDoNotHoldEachOthersPipes) {
    constexpr int kRuns = 8;
    std::vector<std::string> inputs;
    for (int i = 0; i < kRuns; ++i) {
        inputs.push_back(randomBytes(512 * 1024, static_cast<unsigned>(i)));
    }
    std::vector<std::optional<platform::ProcessResult>> results(kRuns);
    std::vector<std::thread> threads;
    for (int i = 0; i < kRuns; ++i) {
        threads.emplace_back([&, i] { results[i] = runProcess("/bin/cat", {}, inputs[i]); });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (int i = 0; i < kRuns; ++i) {
        ASSERT_TRUE(results[i].has_value()) << i;
        EXPECT_TRUE(results[i]->output == inputs[i]) << i;
    }
}

// A run that would never end, or never stop growing, is ended by its limits,
// long before the sleep it started would have ended.
TEST(Process, RunsThatWouldNeverEndAreEndedByTheirLimits) {
    using namespace std::chrono_literals;
    using platform::ProcessEnd;
    struct Case {
        const char* label;
        std::vector<std::string> arguments;
        platform::ProcessOptions options;
        ProcessEnd end;
    };
    platform::ProcessOptions shortDeadline;
    shortDeadline.timeout = 200ms;
    platform::ProcessOptions smallOutput;
    smallOutput.outputLimit = 1024 * 1024;
    const Case cases[] = {
        {"sleeps", {"-c", "exec sleep 1000"}, shortDeadline, ProcessEnd::TimedOut},
        {"ignores TERM", {"-c", "trap '' TERM; sleep 1000 & wait"}, shortDeadline, ProcessEnd::TimedOut},
        {"floods its output", {"-c", "exec yes"}, smallOutput, ProcessEnd::OutputTooLarge},
    };
    for (const Case& c : cases) {
        const auto started = std::chrono::steady_clock::now();
        const auto result = runProcess("/bin/bash", c.arguments, "", c.options);
        const auto took = std::chrono::steady_clock::now() - started;
        ASSERT_TRUE(result) << c.label;
        EXPECT_EQ(result->end, c.end) << c.label;
        EXPECT_EQ(result->output, "") << c.label;
        EXPECT_LT(took, 10s) << c.label;
    }
}

// A run that moves much data has room for it beyond its timeout: a program
// that reads its input slowly, a megabyte at a time, runs past the timeout
// as long as the data moves, and one that moves none is held to it.
TEST(Process, TheTimeoutGrowsWithTheDataThatMoves) {
    using namespace std::chrono_literals;
    const std::string input(8 << 20, 'x');
    // Reads a megabyte, then rests a quarter of a second: two seconds in all.
    const std::vector<std::string> slowReader = {
        "-e", "while (read(STDIN, my $b, 1 << 20)) { select(undef, undef, undef, 0.25) } print 'read'"};
    platform::ProcessOptions held;
    held.timeout = 1s;
    platform::ProcessOptions allowed = held;
    allowed.timeoutPerMegabyte = 10s;
    const auto heldRun = runProcess("/usr/bin/perl", slowReader, input, held);
    ASSERT_TRUE(heldRun);
    EXPECT_EQ(heldRun->end, platform::ProcessEnd::TimedOut);
    const auto allowedRun = runProcess("/usr/bin/perl", slowReader, input, allowed);
    ASSERT_TRUE(allowedRun);
    EXPECT_EQ(allowedRun->end, platform::ProcessEnd::Exited);
    EXPECT_EQ(allowedRun->output, "read");
    // Nothing moves: the timeout holds, however large the allowance.
    const auto stillRun = runProcess("/bin/sleep", {"1000"}, "", allowed);
    ASSERT_TRUE(stillRun);
    EXPECT_EQ(stillRun->end, platform::ProcessEnd::TimedOut);
}

TEST(Process, ABackgroundJobThatKeepsTheOutputOpenDoesNotHoldTheRun) {
    // The job keeps the output pipe open after the shell has ended; it tells
    // its number so that the test can end it.
    const auto started = std::chrono::steady_clock::now();
    const auto result = runProcess("/bin/bash", {"-c", "sleep 1000 2>/dev/null & echo $!"}, "");
    ASSERT_TRUE(result);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_EQ(result->end, platform::ProcessEnd::Exited);
    EXPECT_EQ(result->status, 0);
    ASSERT_THAT(result->output, ::testing::MatchesRegex("[0-9]+\n"));
    ::kill(std::stoi(result->output), SIGKILL);
}

TEST(Process, ACancellationFromAnotherThreadEndsTheRunAtOnce) {
    platform::ProcessOptions options;
    options.cancellation = std::make_shared<platform::ProcessCancellation>();
    std::thread canceller([cancellation = options.cancellation] { cancellation->cancel(); });
    const auto result = runProcess("/bin/sleep", {"1000"}, "", options);
    canceller.join();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->end, platform::ProcessEnd::Cancelled);
    EXPECT_EQ(result->status, SIGTERM);
}

TEST(Process, EndingARunEndsWhatTheChildStartedToo) {
    const support::TempDir dir;
    const auto pidFile = dir / "background.pid";
    // The run is cancelled once the shell has told the number of its
    // background job, however long starting them took.
    platform::ProcessOptions options;
    options.cancellation = std::make_shared<platform::ProcessCancellation>();
    std::thread canceller([&pidFile, cancellation = options.cancellation] {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < giveUp && !support::readFile(pidFile).ends_with('\n')) {
            std::this_thread::yield();
        }
        cancellation->cancel();
    });
    const auto result = runProcess("/bin/bash",
                                   {"-c", "sleep 1000 & echo $! > " + pidFile.string() + ".new; mv " +
                                              pidFile.string() + ".new " + pidFile.string() + "; wait"},
                                   "", options);
    canceller.join();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->end, platform::ProcessEnd::Cancelled);
    const pid_t background = std::stoi(support::readFile(pidFile));
    // Gone, or a zombie waiting for whoever adopted it: in no case still
    // sleeping. The signal is sent before the run ends, but a loaded machine
    // may take a moment to schedule the job that must act on it.
    const auto state = [background] {
        std::ifstream stat("/proc/" + std::to_string(background) + "/stat");
        std::string line;
        return std::getline(stat, line) ? line.substr(line.rfind(')') + 2, 1) : std::string("gone");
    };
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (state() != "gone" && state() != "Z" && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(state() == "gone" || state() == "Z") << state();
}

}  // namespace
