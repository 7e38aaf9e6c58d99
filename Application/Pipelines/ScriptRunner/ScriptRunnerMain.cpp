// The script runner: one run of a user's script for the application, in a
// process of its own whose memory the kernel bounds (ScriptProcess.h). Its
// one argument is the process number of the application that started it,
// and it ends with that application, however the application ends. It
// reads one request on its standard input, answers one outcome on its
// standard output and exits with 0; with 1 when the request was not whole or
// the answer could not be written, and with 2 when it was not started by a
// running application. It ends without an answer when its engine cannot get
// memory it must have.

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

#include "Application/Pipelines/ScriptRequest.h"
#include "Application/Pipelines/ScriptTransform.h"

namespace {

std::string readAll(int descriptor) {
    std::string bytes;
    char chunk[1 << 16];
    for (;;) {
        const ssize_t count = ::read(descriptor, chunk, sizeof chunk);
        if (count > 0) {
            bytes.append(chunk, std::size_t(count));
        } else if (count == 0 || errno != EINTR) {
            return bytes;
        }
    }
}

bool writeAll(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t count = ::write(descriptor, bytes.data(), bytes.size());
        if (count > 0) {
            bytes.remove_prefix(std::size_t(count));
        } else if (count < 0 && errno != EINTR) {
            return false;
        }
    }
    return true;
}

// Has the kernel end this process as soon as its parent ends: a script
// that spins for its whole time limit must not outlive the application
// killed outright, or gone with its display, as an orphan nobody waits for.
// The kernel sends the signal when the thread that started this process
// ends, not only the whole application; the application starts the runner
// from a thread that waits for it until it has ended (runProcess), so that
// thread never ends first. False when the parent that started this process,
// named by `parent`, is already gone: it ended before the signal was asked
// for, and nothing would end this process with it.
bool endsWithParent(const char* parent) {
    pid_t expected = 0;
    const char* const end = parent + std::strlen(parent);
    const auto [last, error] = std::from_chars(parent, end, expected);
    if (error != std::errc() || last != end || expected <= 1) {
        return false;
    }
    return ::prctl(PR_SET_PDEATHSIG, SIGKILL) == 0 && ::getppid() == expected;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || !endsWithParent(argv[1])) {
        return 2;
    }
    // A runner ended for want of memory leaves no core: it would be as
    // large as the memory it was allowed, and tells nothing new.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    const std::optional<scrivloom::ScriptRequest> request = scrivloom::decodedRequest(readAll(STDIN_FILENO));
    if (!request) {
        return 1;
    }
    platform::JavaScriptLimits limits;
    limits.timeLimit = request->timeLimit;
    limits.memoryLimit = request->memoryLimit;
    limits.boundsTheProcess = request->memoryLimit > 0;
    const scrivloom::ScriptOutcome outcome =
        scrivloom::transformInThisProcess(request->source, request->scriptName, request->text, limits);
    return writeAll(STDOUT_FILENO, scrivloom::encodedOutcome(outcome)) ? 0 : 1;
}
