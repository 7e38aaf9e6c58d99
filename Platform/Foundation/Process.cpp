#include "Platform/Foundation/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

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

// Writing to a pipe whose reader is gone raises SIGPIPE, whose default action
// ends the whole application. The signal is blocked on this thread only while
// the child is fed (the process-wide disposition stays as it is), and one that
// the feeding raised is taken off the thread again before the mask is restored.
class SigpipeGuard {
public:
    SigpipeGuard() {
        sigemptyset(&sigpipe_);
        sigaddset(&sigpipe_, SIGPIPE);
        sigset_t pending;
        sigemptyset(&pending);
        wasPending_ = ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
        ::pthread_sigmask(SIG_BLOCK, &sigpipe_, &previousMask_);
    }
    SigpipeGuard(const SigpipeGuard&) = delete;
    SigpipeGuard& operator=(const SigpipeGuard&) = delete;
    ~SigpipeGuard() {
        if (raised_ && !wasPending_) {
            const timespec noWait{};
            while (::sigtimedwait(&sigpipe_, nullptr, &noWait) < 0 && errno == EINTR) {
            }
        }
        ::pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
    }

    void noteBrokenPipe() { raised_ = true; }

private:
    sigset_t sigpipe_;
    sigset_t previousMask_;
    bool wasPending_ = false;
    bool raised_ = false;
};

class SpawnSetup {
public:
    SpawnSetup(const Descriptor& childInput, const Descriptor& childOutput) {
        ::posix_spawn_file_actions_init(&actions_);
        ::posix_spawnattr_init(&attributes_);
        ok_ = ::posix_spawn_file_actions_adddup2(&actions_, childInput.get(), STDIN_FILENO) == 0 &&
              ::posix_spawn_file_actions_adddup2(&actions_, childOutput.get(), STDOUT_FILENO) == 0 &&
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
        ok_ = ok_ && ::posix_spawnattr_setsigmask(&attributes_, &none) == 0 &&
              ::posix_spawnattr_setsigdefault(&attributes_, &defaults) == 0 &&
              ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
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

// Reads what is available now; closes the descriptor at end of file or on an
// error other than "try again".
void drain(Descriptor& descriptor, std::string& output) {
    for (;;) {
        const std::size_t used = output.size();
        output.resize(used + kChunk);
        const ssize_t count = ::read(descriptor.get(), output.data() + used, kChunk);
        output.resize(used + (count > 0 ? static_cast<std::size_t>(count) : 0));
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
void feed(Descriptor& descriptor, std::string_view input, std::size_t& written, SigpipeGuard& guard) {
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
        if (count < 0 && errno == EPIPE) {
            guard.noteBrokenPipe();
        }
        break;
    }
    descriptor.reset();
}

void exchange(Descriptor& toChild, Descriptor& fromChild, std::string_view input, std::string& output) {
    SigpipeGuard guard;
    std::size_t written = 0;
    if (input.empty()) {
        toChild.reset();
    }
    while (toChild.isOpen() || fromChild.isOpen()) {
        pollfd watched[2];
        nfds_t count = 0;
        if (fromChild.isOpen()) {
            watched[count++] = pollfd{fromChild.get(), POLLIN, 0};
        }
        if (toChild.isOpen()) {
            watched[count++] = pollfd{toChild.get(), POLLOUT, 0};
        }
        if (::poll(watched, count, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            // Without poll nothing more can be exchanged; closing both ends
            // lets the child see end of file (or SIGPIPE) and end.
            toChild.reset();
            fromChild.reset();
            break;
        }
        for (nfds_t i = 0; i < count; ++i) {
            if (watched[i].revents == 0) {
                continue;
            }
            if (watched[i].fd == fromChild.get()) {
                drain(fromChild, output);
            } else {
                feed(toChild, input, written, guard);
            }
        }
    }
}

int terminationStatus(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    if (WIFSIGNALED(status)) {
        return WTERMSIG(status);
    }
    return status;
}

}  // namespace

std::optional<ProcessResult> runProcess(const std::string& path, const std::vector<std::string>& arguments,
                                        std::string_view input) {
    Descriptor childInput;
    Descriptor toChild;
    Descriptor fromChild;
    Descriptor childOutput;
    if (!makePipe(childInput, toChild) || !makePipe(fromChild, childOutput)) {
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
        SpawnSetup setup(childInput, childOutput);
        if (!setup.ok() || ::posix_spawn(&child, path.c_str(), setup.actions(), setup.attributes(),
                                         argv.data(), environ) != 0) {
            return std::nullopt;
        }
    }
    // Only the child may hold these ends, or end of file would never arrive.
    childInput.reset();
    childOutput.reset();

    ProcessResult result;
    // Most tools give back about as much as they get.
    result.output.reserve(input.size() + kChunk);
    if (makeNonBlocking(toChild) && makeNonBlocking(fromChild)) {
        exchange(toChild, fromChild, input, result.output);
    } else {
        toChild.reset();
        fromChild.reset();
    }
    result.status = terminationStatus(child);
    return result;
}

}  // namespace platform
