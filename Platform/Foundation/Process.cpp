#include "Platform/Foundation/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <utility>

#include "Platform/Foundation/SigpipeGuard.h"

extern char** environ;

namespace platform {

namespace {

constexpr std::size_t kChunk = 256 * 1024;
// Larger pipes mean fewer trips between us and the child for large texts.
constexpr int kPipeCapacity = 1024 * 1024;

// One owned descriptor, closed when it goes out of scope or is reset.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { reset(); }

    int get() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }
    void reset() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }

private:
    int fd_ = -1;
};

// Both ends are close-on-exec, so a program that another thread starts at the
// same moment never inherits them (an inherited write end would keep our child
// from ever seeing end of file). They are also kept above the three standard
// descriptors, so wiring them to 0 and 1 in the child can never clobber one
// another even when the application runs with a standard descriptor closed.
bool makePipe(Descriptor& readEnd, Descriptor& writeEnd) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return false;
    }
    Descriptor ends[2] = {Descriptor(fds[0]), Descriptor(fds[1])};
    for (auto& end : ends) {
        if (end.get() <= STDERR_FILENO) {
            const int moved = ::fcntl(end.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
            if (moved < 0) {
                return false;
            }
            end = Descriptor(moved);
        }
    }
    // A smaller pipe (the system's limit may be lower) only costs speed.
    ::fcntl(ends[1].get(), F_SETPIPE_SZ, kPipeCapacity);
    readEnd = std::move(ends[0]);
    writeEnd = std::move(ends[1]);
    return true;
}

bool makeNonBlocking(const Descriptor& descriptor) {
    const int flags = ::fcntl(descriptor.get(), F_GETFL);
    return flags >= 0 && ::fcntl(descriptor.get(), F_SETFL, flags | O_NONBLOCK) == 0;
}

class SpawnSetup {
public:
    // `childErrors` may be closed: the child then shares our standard error.
    SpawnSetup(const Descriptor& childInput, const Descriptor& childOutput, const Descriptor& childErrors) {
        ::posix_spawn_file_actions_init(&actions_);
        ::posix_spawnattr_init(&attributes_);
        ok_ = ::posix_spawn_file_actions_adddup2(&actions_, childInput.get(), STDIN_FILENO) == 0 &&
              ::posix_spawn_file_actions_adddup2(&actions_, childOutput.get(), STDOUT_FILENO) == 0 &&
              (!childErrors.isOpen() ||
               ::posix_spawn_file_actions_adddup2(&actions_, childErrors.get(), STDERR_FILENO) == 0) &&
              // Whatever else the application holds open stays out of the child.
              ::posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1) == 0;
        // The child starts like any program would: nothing blocked (the worker
        // thread may block signals) and SIGPIPE at its default, since ignored
        // signals would otherwise stay ignored across exec.
        sigset_t none;
        sigemptyset(&none);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        // The child leads a process group of its own, so that ending a run
        // ends whatever the child started too.
        ok_ = ok_ && ::posix_spawnattr_setsigmask(&attributes_, &none) == 0 &&
              ::posix_spawnattr_setsigdefault(&attributes_, &defaults) == 0 &&
              ::posix_spawnattr_setpgroup(&attributes_, 0) == 0 &&
              ::posix_spawnattr_setflags(
                  &attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP) == 0;
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
    ~SpawnSetup() {
        ::posix_spawnattr_destroy(&attributes_);
        ::posix_spawn_file_actions_destroy(&actions_);
    }

    bool ok() const { return ok_; }
    const posix_spawn_file_actions_t* actions() const { return &actions_; }
    const posix_spawnattr_t* attributes() const { return &attributes_; }

private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
    bool ok_ = false;
};

// What reading does with more than its limit.
enum class Overflow {
    // Stops once more than the limit is held (the run is then ended).
    Stop,
    // Keeps the limit and reads and drops the rest.
    Drop,
};

// Reads what is available now into `output` (see Overflow for what lies
// beyond `limit`); closes the descriptor at end of file or on an error other
// than "try again".
void drain(Descriptor& descriptor, std::string& output, std::size_t limit, Overflow overflow) {
    char dropped[16 * 1024];
    for (;;) {
        if (overflow == Overflow::Stop && output.size() > limit) {
            return;
        }
        ssize_t count = 0;
        if (overflow == Overflow::Stop || output.size() < limit) {
            const std::size_t used = output.size();
            output.resize(used + kChunk);
            count = ::read(descriptor.get(), output.data() + used, kChunk);
            output.resize(used + (count > 0 ? static_cast<std::size_t>(count) : 0));
            if (overflow == Overflow::Drop && output.size() > limit) {
                output.resize(limit);
            }
        } else {
            count = ::read(descriptor.get(), dropped, sizeof dropped);
        }
        if (count > 0) {
            continue;
        }
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count == 0 || errno != EAGAIN) {
            descriptor.reset();
        }
        return;
    }
}

// Writes what the pipe takes now; closes the descriptor once everything is
// written, or when the child no longer reads.
void feed(Descriptor& descriptor, std::string_view input, std::size_t& written) {
    while (written < input.size()) {
        const ssize_t count = ::write(descriptor.get(), input.data() + written, input.size() - written);
        if (count > 0) {
            written += static_cast<std::size_t>(count);
            continue;
        }
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0 && errno == EAGAIN) {
            return;
        }
        break;
    }
    descriptor.reset();
}

// The child, which leads a process group of its own, and its reaping.
class Child {
public:
    explicit Child(pid_t pid) : pid_(pid) {}

    // How the child ended, once reaped.
    void describeEnd(ProcessResult& result) const {
        result.status = status_;
        result.signalled = signalled_;
        result.peakMemory = peakMemory_;
    }

    // Reaps the child if it has ended; never waits.
    bool tryReap() { return wait(WNOHANG); }

    // Reaps the child, waiting for it as long as it takes.
    void reap() { wait(0); }

    // Ends the child and everything it started in its group: TERM, and KILL
    // for whatever still runs a moment later; then reaps the child. The group
    // is signalled while the child is unreaped, so its number cannot have
    // been given to another group yet.
    void endGroup() {
        if (tryReap()) {
            return;
        }
        ::kill(-pid_, SIGTERM);
        const auto patience = std::chrono::steady_clock::now() + kTermPatience;
        while (!tryReap() && std::chrono::steady_clock::now() < patience) {
            ::poll(nullptr, 0, kTermCheckMilliseconds);
        }
        if (!reaped_) {
            ::kill(-pid_, SIGKILL);
            reap();
        }
    }

private:
    static constexpr std::chrono::milliseconds kTermPatience{500};
    static constexpr int kTermCheckMilliseconds = 10;

    bool wait(int flags) {
        while (!reaped_) {
            int status = 0;
            rusage usage{};
            const pid_t done = ::wait4(pid_, &status, flags, &usage);
            if (done == pid_) {
                reaped_ = true;
                signalled_ = WIFSIGNALED(status);
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : signalled_ ? WTERMSIG(status) : status;
                // The kernel counts it in kilobytes.
                peakMemory_ = std::uint64_t(std::max(usage.ru_maxrss, 0L)) * 1024;
            } else if (done == 0) {
                return false;
            } else if (errno != EINTR) {
                reaped_ = true;
                status_ = -1;
            }
        }
        return true;
    }

    pid_t pid_;
    bool reaped_ = false;
    int status_ = -1;
    bool signalled_ = false;
    std::uint64_t peakMemory_ = 0;
};

using RunClock = std::chrono::steady_clock;

// Milliseconds until `when`, for poll: at least 0 and at most `cap`.
int millisecondsUntil(RunClock::time_point when, RunClock::time_point now, int cap) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(when - now).count();
    return static_cast<int>(std::clamp<long long>(left, 0, cap));
}

// Feeds the input and collects the output while the child runs, until the
// child has ended and its output is read, or the run has to be ended. Once the
// child has ended, something it started in the background may still hold the
// output pipe open; that is read only a short while more.
// The pipes between us and the child; `errors` is closed unless standard
// error is captured.
struct Pipes {
    Descriptor toChild;
    Descriptor fromChild;
    Descriptor errors;
};

ProcessEnd exchange(Child& child, Pipes& pipes, std::string_view input, ProcessResult& result,
                    const ProcessOptions& options) {
    Descriptor& toChild = pipes.toChild;
    Descriptor& fromChild = pipes.fromChild;
    Descriptor& errors = pipes.errors;
    std::string& output = result.output;
    // How often the child's end is checked while nothing else happens.
    constexpr int kReapCheckMilliseconds = 50;
    constexpr std::chrono::milliseconds kOutputGrace{200};
    const SigpipeGuard guard;
    std::size_t written = 0;
    if (input.empty()) {
        toChild.reset();
    }
    const RunClock::time_point started = RunClock::now();
    std::optional<RunClock::time_point> deadline;
    std::optional<RunClock::time_point> outputUntil;
    const int cancelFd = options.cancellation ? options.cancellation->descriptor() : -1;
    for (;;) {
        const auto now = RunClock::now();
        if (options.timeout) {
            constexpr double kMegabyte = 1024.0 * 1024.0;
            const double moved = double(written + output.size()) / kMegabyte;
            deadline = started + *options.timeout +
                       std::chrono::duration_cast<RunClock::duration>(options.timeoutPerMegabyte * moved);
        }
        if (options.cancellation && options.cancellation->isCancelled()) {
            return ProcessEnd::Cancelled;
        }
        if (deadline && now >= *deadline) {
            return ProcessEnd::TimedOut;
        }
        if (!outputUntil && child.tryReap()) {
            outputUntil = now + kOutputGrace;
            // Nobody is left to read the rest of the input.
            toChild.reset();
        }
        if (outputUntil && ((!fromChild.isOpen() && !errors.isOpen()) || now >= *outputUntil)) {
            return ProcessEnd::Exited;
        }
        pollfd watched[4];
        nfds_t count = 0;
        if (fromChild.isOpen()) {
            watched[count++] = pollfd{fromChild.get(), POLLIN, 0};
        }
        if (errors.isOpen()) {
            watched[count++] = pollfd{errors.get(), POLLIN, 0};
        }
        if (toChild.isOpen()) {
            watched[count++] = pollfd{toChild.get(), POLLOUT, 0};
        }
        if (cancelFd >= 0) {
            watched[count++] = pollfd{cancelFd, POLLIN, 0};
        }
        int wait = kReapCheckMilliseconds;
        for (const auto& until : {deadline, outputUntil}) {
            if (until) {
                wait = millisecondsUntil(*until, now, wait);
            }
        }
        if (::poll(watched, count, wait) < 0) {
            if (errno != EINTR) {
                // Without poll nothing more can be exchanged; closing both
                // ends lets the child see end of file (or SIGPIPE) and end.
                toChild.reset();
                fromChild.reset();
                errors.reset();
            }
            continue;
        }
        for (nfds_t i = 0; i < count; ++i) {
            if (watched[i].revents == 0 || watched[i].fd == cancelFd) {
                continue;
            }
            if (watched[i].fd == fromChild.get()) {
                drain(fromChild, output, options.outputLimit, Overflow::Stop);
                if (output.size() > options.outputLimit) {
                    return ProcessEnd::OutputTooLarge;
                }
            } else if (watched[i].fd == errors.get()) {
                drain(errors, result.errors, options.errorLimit, Overflow::Drop);
            } else if (watched[i].fd == toChild.get()) {
                feed(toChild, input, written);
            }
        }
    }
}

}  // namespace

ProcessCancellation::ProcessCancellation() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

ProcessCancellation::~ProcessCancellation() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void ProcessCancellation::cancel() {
    cancelled_ = true;
    const std::uint64_t one = 1;
    while (fd_ >= 0 && ::write(fd_, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

std::optional<ProcessResult> runProcess(const std::string& path, const std::vector<std::string>& arguments,
                                        std::string_view input, const ProcessOptions& options) {
    Descriptor childInput;
    Descriptor childOutput;
    Descriptor childErrors;
    Pipes pipes;
    if (!makePipe(childInput, pipes.toChild) || !makePipe(pipes.fromChild, childOutput) ||
        (options.captureErrors && !makePipe(pipes.errors, childErrors))) {
        return std::nullopt;
    }

    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const auto& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    pid_t child = 0;
    {
        SpawnSetup setup(childInput, childOutput, childErrors);
        if (!setup.ok() || ::posix_spawn(&child, path.c_str(), setup.actions(), setup.attributes(),
                                         argv.data(), environ) != 0) {
            return std::nullopt;
        }
    }
    // Only the child may hold these ends, or end of file would never arrive.
    childInput.reset();
    childOutput.reset();
    childErrors.reset();

    ProcessResult result;
    // Most tools give back about as much as they get.
    result.output.reserve(std::min(input.size(), options.outputLimit) + kChunk);
    Child running(child);
    if (makeNonBlocking(pipes.toChild) && makeNonBlocking(pipes.fromChild) &&
        (!pipes.errors.isOpen() || makeNonBlocking(pipes.errors))) {
        result.end = exchange(running, pipes, input, result, options);
    } else {
        pipes = Pipes();
    }
    if (result.end == ProcessEnd::Exited) {
        running.reap();
    } else {
        running.endGroup();
        result.output.clear();
    }
    running.describeEnd(result);
    return result;
}

}  // namespace platform
