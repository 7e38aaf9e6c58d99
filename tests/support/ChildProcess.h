#pragma once

#include <sys/types.h>

#include <csignal>
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace support {

// The one place where tests start processes by hand (the layout tests refuse
// a fork anywhere else under tests/). A test program has threads of its own
// (dispatch queues, Qt, the script engine, a local server) that may hold a
// lock at any instant, so a copy of it made by fork() may only do what is
// safe after such a fork: here the child only moves descriptors, sets a
// limit, asks to be traced and calls execve, with everything it needs made
// before the fork. Code that must run in a child of its own runs in a fresh
// process of the test program instead (FreshProcess.h).

// How a child ended.
struct ChildEnd {
    enum class Way {
        // No process ran the program (see `why`).
        NotStarted,
        // Tracing was asked for and the system refused it (see `why`).
        TracingRefused,
        Exited,
        Signalled,
    };
    Way way = Way::NotStarted;
    // The exit status, or the number of the signal that ended the child.
    int code = 0;
    // Why the child did not start, for the two first ways.
    std::string why;

    // From a status that waitpid() answered for an ended child.
    static ChildEnd fromWaitStatus(int status);
    static ChildEnd notStarted(std::string why);

    bool exitedWith(int status) const { return way == Way::Exited && code == status; }
    bool endedBy(int signal) const { return way == Way::Signalled && code == signal; }
    // "exited with 3", "ended by signal 11 (Segmentation fault)",
    // "could not start: execve: No such file or directory".
    std::string describe() const;
};

// Where one of a child's standard streams goes.
struct Output {
    enum class To {
        // Where the parent's goes.
        Parent,
        // A file made anew or emptied; "/dev/null" drops what is written.
        File,
        // The child's channel (ChildProcess::read).
        Channel,
    };
    To to = To::Parent;
    std::filesystem::path file;

    static Output toFile(std::filesystem::path file) { return {To::File, std::move(file)}; }
    static Output discarded() { return toFile("/dev/null"); }
    static Output toChannel() { return {To::Channel, {}}; }
};

// The descriptor at which every child finds the write end of its channel, a
// pipe whose read end the parent holds.
inline constexpr int kChannelDescriptor = 3;

// How to start a program.
struct ProgramStart {
    // A path, or a name without a slash that is looked up in PATH.
    std::string program;
    // The argument vector after the program's name.
    std::vector<std::string> arguments;
    // Changes to the parent's environment: a value sets the variable, nothing
    // removes it.
    std::map<std::string, std::optional<std::string>> environment;
    Output standardOutput;
    Output standardError;
    // False for a child meant to crash: it leaves no core file behind.
    bool coreFiles = true;
    // Runs the child under this process as its tracer, as a debugger would
    // that only watches: ChildProcess::wait passes every signal on
    // unchanged. Nothing may be read from a traced child before wait().
    bool traced = false;
};

// A child process, started by startProgram. Move-only; a child still running
// when its object goes is killed (SIGKILL) and reaped. One thread uses it.
class ChildProcess {
public:
    explicit ChildProcess(ChildEnd notStarted);
    ChildProcess(pid_t pid, int channel, bool traced);
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    bool started() const { return pid_ > 0; }
    // -1 when it did not start.
    pid_t pid() const { return pid_; }

    // Reads exactly `size` bytes from the channel, waiting for them; false
    // when the channel ended first (every process holding its write end
    // closed it, or ended).
    bool read(void* bytes, std::size_t size);
    // Everything written to the channel from here to its end.
    std::string readToEnd();

    // Sends `signal` to a child still running.
    void kill(int signal = SIGKILL);
    // Waits for the child's end (for a child that did not start: at once)
    // and answers how it ended; the same answer on every later call.
    ChildEnd wait();

    // Holds `resource` (a folder the child works in) until this object goes,
    // which is after the child's end.
    void holdUntilEnd(std::shared_ptr<const void> resource) { held_ = std::move(resource); }

private:
    void closeChannel();

    pid_t pid_ = -1;
    int channel_ = -1;
    bool traced_ = false;
    std::optional<ChildEnd> end_;
    std::shared_ptr<const void> held_;
};

// Starts `start.program`. A program that cannot be started (not found, not
// executable, no processes left) answers a ChildProcess that did not start,
// whose wait() says why.
ChildProcess startProgram(const ProgramStart& start);

// fork() for a process that is provably alone: it answers -1 (errno EBUSY)
// without forking when the calling process has any thread but the calling
// one, and otherwise what fork() answers. For what needs a copy of a process
// itself (what a child inherits from its parent); call it in a fresh process
// (FreshProcess.h) before anything there starts a thread.
pid_t forkAlone();

}  // namespace support
