/*
 * Starts programs with fork and execve, so the child only runs system calls on what was made
 * before the fork. startProgram finds the path, builds argv and envp, and opens pipes and files at
 * high close-on-exec descriptors. It then forks, and becomeProgram moves those descriptors into 0
 * to 3 and calls execve. A second pipe either carries a StartFailure or closes silently at execve,
 * which tells the parent whether the start worked. ChildProcess then owns the pid and the
 * channel's read end, and wait() reaps the child once, continuing a traced child through its
 * stops, and keeps the result for later calls.
 */
#include "tests/support/ChildProcess.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

// Read by environmentFor to copy the parent's current variables into the child's.
extern char** environ;

namespace support {
namespace {

// Descriptors the parent makes for a child are moved at or above this, so
// that the child's moves into 0 to 3 never overwrite one it still needs.
constexpr int kFirstHighDescriptor = 10;

// What the child reports through its error pipe when a step before the
// program's start failed; nothing arrives when execve succeeded.
struct StartFailure {
    // Goes through the error pipe as raw bytes, which both sides read alike because the child is a
    // copy of the parent until execve.
    enum Step : int { Descriptors, Tracing, Limit, Exec } step;
    int error;
};

const char* nameOf(StartFailure::Step step) {
    switch (step) {
        case StartFailure::Descriptors:
            return "descriptors";
        case StartFailure::Tracing:
            return "tracing";
        case StartFailure::Limit:
            return "core file limit";
        case StartFailure::Exec:
            return "execve";
    }
    // Reached only for a step value that none of the cases matches.
    return "start";
}

// Moves `fd` to a descriptor at or above kFirstHighDescriptor, closed on
// exec; -1 (and `fd` closed) when that failed.
int high(int fd) {
    if (fd < 0) {
        return -1;
    }
    // F_DUPFD_CLOEXEC picks the lowest free descriptor at or above 10, so the original is closed
    // either way.
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, kFirstHighDescriptor);
    ::close(fd);
    return moved;
}

void closeAll(std::initializer_list<int> fds) {
    for (const int fd : fds) {
        // Negative values are skipped, so descriptors that were never made can be passed as -1.
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

// The program's path: as given when it holds a slash, else the first
// executable file of that name in PATH; nothing when there is none.
std::optional<std::string> located(const std::string& program) {
    if (program.find('/') != std::string::npos) {
        return program;
    }
    const char* path = std::getenv("PATH");
    // When PATH is unset, this list of folders is searched.
    std::string folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    // Using <= also visits a trailing empty element: for "/usr/bin:" (size 9) the first pass takes
    // "/usr/bin", and the second starts at 9 and takes ".".
    while (start <= folders.size()) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        // An empty element of PATH stands for the current folder.
        const std::string folder = end > start ? folders.substr(start, end - start) : ".";
        const std::string candidate = folder + "/" + program;
        struct stat info {};
        // Only an executable regular file counts, so a folder with the program's name is passed
        // over.
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        start = end + 1;
    }
    return std::nullopt;
}

std::vector<std::string> environmentFor(const ProgramStart& start) {
    std::vector<std::string> entries;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string text(*entry);
        const std::string name = text.substr(0, text.find('='));
        // Every inherited entry named in the map is dropped, whether the map sets it or removes
        // it. With {HOME: "/tmp", LANG: nothing}, both inherited entries go and only HOME=/tmp is
        // added.
        if (!start.environment.contains(name)) {
            entries.push_back(text);
        }
    }
    for (const auto& [name, value] : start.environment) {
        if (value) {
            entries.push_back(name + "=" + *value);
        }
    }
    return entries;
}

// The pointers point into `words`, which must outlive them unchanged. The final null ends the
// list, as execve needs.
std::vector<char*> pointersTo(std::vector<std::string>& words) {
    std::vector<char*> pointers;
    for (std::string& word : words) {
        pointers.push_back(word.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// The descriptor a child's stream is moved from: a file opened here, the
// channel's write end, or -1 for the parent's own.
int sourceFor(const Output& output, int channelWriter) {
    switch (output.to) {
        case Output::To::Parent:
            return -1;
        case Output::To::Channel:
            return channelWriter;
        case Output::To::File:
            // If open fails, high() turns the -1 into -1, which startProgram treats as not opened.
            return high(::open(output.file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    }
    return -1;
}

// Reports the failed step to the parent and ends the child.
[[noreturn]] void failStart(int failures, StartFailure::Step step) {
    // errno is taken first, so the report carries the error of the call that failed.
    const StartFailure failure{step, errno};
    [[maybe_unused]] const auto written = ::write(failures, &failure, sizeof failure);
    ::_exit(127);
}

// The child's side of the start: system calls only, on what the parent
// made, since any lock of the parent's other threads may be held here.
[[noreturn]] void becomeProgram(const char* path, char* const* argv, char* const* envp, int output,
                                int errors, int channel, int failures, bool traced, bool coreFiles) {
    const auto fail = [failures](StartFailure::Step step) { failStart(failures, step); };
    // Descriptors made by dup2 are not close-on-exec, so only 0 to 3 survive execve. A stream
    // whose source is -1 keeps the parent's.
    if ((output >= 0 && ::dup2(output, STDOUT_FILENO) < 0) ||
        (errors >= 0 && ::dup2(errors, STDERR_FILENO) < 0) || ::dup2(channel, kChannelDescriptor) < 0) {
        fail(StartFailure::Descriptors);
    }
    sigset_t none;
    // The child inherits the signal mask of the thread that forked, and the program would
    // otherwise start with those signals blocked.
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Once traced, the coming execve stops the child with SIGTRAP, which wait() lets pass.
    if (traced && ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
        fail(StartFailure::Tracing);
    }
    const rlimit noCore{0, 0};
    if (!coreFiles && ::setrlimit(RLIMIT_CORE, &noCore) != 0) {
        fail(StartFailure::Limit);
    }
    ::execve(path, argv, envp);
    // execve returns only on failure.
    failStart(failures, StartFailure::Exec);
}

}  // namespace

ChildEnd ChildEnd::fromWaitStatus(int status) {
    if (WIFSIGNALED(status)) {
        // Stopped statuses are handled in wait() first, so anything not signalled here is an exit.
        return {Way::Signalled, WTERMSIG(status), {}};
    }
    return {Way::Exited, WEXITSTATUS(status), {}};
}

ChildEnd ChildEnd::notStarted(std::string why) {
    return {Way::NotStarted, 0, std::move(why)};
}

std::string ChildEnd::describe() const {
    switch (way) {
        case Way::NotStarted:
            return "could not start: " + why;
        case Way::TracingRefused:
            return "could not be traced: " + why;
        case Way::Exited:
            return "exited with " + std::to_string(code);
        case Way::Signalled:
            return "ended by signal " + std::to_string(code);
    }
    return "?";
}

// end_ is set at once, so wait() answers immediately and the destructor sends no signal.
ChildProcess::ChildProcess(ChildEnd notStarted) : end_(std::move(notStarted)) {}

ChildProcess::ChildProcess(pid_t pid, int channel, bool traced)
    : pid_(pid), channel_(channel), traced_(traced) {}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      channel_(std::exchange(other.channel_, -1)),
      traced_(other.traced_),
      end_(std::move(other.end_)),
      held_(std::move(other.held_)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        // The old state moves into `ended`, whose destructor at the end of this block kills and
        // reaps a still running child and closes its channel.
        ChildProcess ended(std::move(*this));
        pid_ = std::exchange(other.pid_, -1);
        channel_ = std::exchange(other.channel_, -1);
        traced_ = other.traced_;
        end_ = std::move(other.end_);
        held_ = std::move(other.held_);
    }
    return *this;
}

ChildProcess::~ChildProcess() {
    // Only a started child not yet reaped is killed, and wait() then reaps it so that no zombie
    // remains.
    if (pid_ > 0 && !end_) {
        kill(SIGKILL);
        wait();
    }
    closeChannel();
}

void ChildProcess::closeChannel() {
    if (channel_ >= 0) {
        ::close(channel_);
        channel_ = -1;
    }
}

bool ChildProcess::read(void* bytes, std::size_t size) {
    auto* at = static_cast<char*>(bytes);
    while (size > 0) {
        // A closed channel reads as its end.
        const ssize_t got = channel_ >= 0 ? ::read(channel_, at, size) : 0;
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        at += got;
        // For a size of 8, a read of 5 leaves 3 bytes to wait for.
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

std::string ChildProcess::readToEnd() {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = channel_ >= 0 ? ::read(channel_, buffer, sizeof buffer) : 0;
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return text;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

void ChildProcess::kill(int signal) {
    // Once end_ is set the pid has been reaped and may belong to another process, so no signal is
    // sent.
    if (pid_ > 0 && !end_) {
        ::kill(pid_, signal);
    }
}

ChildEnd ChildProcess::wait() {
    while (!end_) {
        int status = 0;
        // Without WUNTRACED, waitpid reports stops only for a traced child.
        const pid_t waited = ::waitpid(pid_, &status, 0);
        if (waited < 0 && errno == EINTR) {
            continue;
        }
        // A failure such as ECHILD ends the loop, with the error text as the reason.
        if (waited != pid_) {
            end_ = ChildEnd::notStarted("waitpid: " + std::string(std::strerror(errno)));
        } else if (WIFSTOPPED(status)) {
            // The stop at exec is the tracer's own; every other signal goes on.
            const int signal = WSTOPSIG(status) == SIGTRAP ? 0 : WSTOPSIG(status);
            ::ptrace(PTRACE_CONT, pid_, nullptr, reinterpret_cast<void*>(static_cast<long>(signal)));
        } else {
            end_ = ChildEnd::fromWaitStatus(status);
        }
    }
    return *end_;
}

ChildProcess startProgram(const ProgramStart& start) {
    const std::optional<std::string> path = located(start.program);
    if (!path) {
        return ChildProcess(ChildEnd::notStarted(start.program + " is not in PATH"));
    }
    // argv[0] is the resolved path, not the name as given.
    std::vector<std::string> words = {*path};
    words.insert(words.end(), start.arguments.begin(), start.arguments.end());
    std::vector<std::string> environment = environmentFor(start);
    const std::vector<char*> argv = pointersTo(words);
    const std::vector<char*> envp = pointersTo(environment);

    int channel[2] = {-1, -1};
    int failures[2] = {-1, -1};
    // If the second pipe fails, the first one's two ends are closed.
    if (::pipe2(channel, O_CLOEXEC) != 0 || ::pipe2(failures, O_CLOEXEC) != 0) {
        closeAll({channel[0], channel[1]});
        return ChildProcess(ChildEnd::notStarted("pipe: " + std::string(std::strerror(errno))));
    }
    const int channelReader = high(channel[0]);
    const int channelWriter = high(channel[1]);
    const int failureReader = high(failures[0]);
    const int failureWriter = high(failures[1]);
    // Output and errors may both be channelWriter. Only File streams get a descriptor of their
    // own, which closeFiles closes.
    const int output = sourceFor(start.standardOutput, channelWriter);
    const int errors = sourceFor(start.standardError, channelWriter);
    const bool opened = channelReader >= 0 && channelWriter >= 0 && failureReader >= 0 &&
                        failureWriter >= 0 && (start.standardOutput.to != Output::To::File || output >= 0) &&
                        (start.standardError.to != Output::To::File || errors >= 0);
    const auto closeFiles = [&] {
        for (const auto& [stream, fd] :
             {std::pair{start.standardOutput, output}, {start.standardError, errors}}) {
            if (stream.to == Output::To::File && fd >= 0) {
                ::close(fd);
            }
        }
    };
    if (!opened) {
        const std::string why = "descriptors: " + std::string(std::strerror(errno));
        closeFiles();
        closeAll({channelReader, channelWriter, failureReader, failureWriter});
        return ChildProcess(ChildEnd::notStarted(why));
    }

    const pid_t pid = ::fork();
    if (pid == 0) {
        becomeProgram(path->c_str(), argv.data(), envp.data(), output, errors, channelWriter, failureWriter,
                      start.traced, start.coreFiles);
    }
    // errno is saved before the close calls below can overwrite it.
    const int forkError = errno;
    closeFiles();
    // The parent drops its write ends. Otherwise the failure read would never see end of file
    // after execve, and channel reads would never end.
    closeAll({channelWriter, failureWriter});
    if (pid < 0) {
        closeAll({channelReader, failureReader});
        return ChildProcess(ChildEnd::notStarted("fork: " + std::string(std::strerror(forkError))));
    }

    // End of file once execve closed the pipe; a report when a step failed.
    StartFailure failure{};
    ssize_t got = 0;
    do {
        // This blocks until the child reports a step, or until execve or its exit closes the pipe,
        // in which case got is 0.
        got = ::read(failureReader, &failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
    ::close(failureReader);
    ChildProcess child(pid, channelReader, start.traced);
    if (got == static_cast<ssize_t>(sizeof failure)) {
        // Reaps the child, which exited with 127.
        child.wait();
        const std::string why = std::string(nameOf(failure.step)) + ": " + std::strerror(failure.error);
        ChildEnd end = ChildEnd::notStarted(why);
        if (failure.step == StartFailure::Tracing) {
            // A refused trace gets a way of its own, which describe() words as "could not be
            // traced".
            end.way = ChildEnd::Way::TracingRefused;
        }
        return ChildProcess(std::move(end));
    }
    return child;
}

pid_t forkAlone() {
    int threads = 0;
    // Each entry but "." and ".." is one thread. If the folder cannot be opened the count stays 0,
    // and the call refuses too.
    if (DIR* tasks = ::opendir("/proc/self/task")) {
        while (const dirent* entry = ::readdir(tasks)) {
            threads += entry->d_name[0] != '.' ? 1 : 0;
        }
        ::closedir(tasks);
    }
    if (threads != 1) {
        errno = EBUSY;
        return -1;
    }
    return ::fork();
}

}  // namespace support
