// The script runner: one run of a user's script for the application, in a
// process of its own whose memory the kernel bounds (ScriptProcess.h). It
// reads one request on its standard input, answers one outcome on its
// standard output and exits with 0; with 1 when the request was not whole or
// the answer could not be written. It ends without an answer when its
// engine cannot get memory it must have.

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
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

}  // namespace

int main() {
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
