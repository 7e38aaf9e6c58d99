#include "tests/support/ExitWhileReading.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <thread>

namespace support {

std::string exitWhileReading(const std::function<bool()>& read, int runs) {
    for (int run = 0; run < runs; ++run) {
        const pid_t child = ::fork();
        if (child < 0) {
            return "run " + std::to_string(run) + " could not start";
        }
        if (child == 0) {
            std::atomic<bool> reading{false};
            std::thread([&reading, &read] {
                for (;;) {
                    if (read()) {
                        reading = true;
                    }
                }
            }).detach();
            while (!reading) {
                std::this_thread::yield();
            }
            std::exit(0);
        }
        int status = 0;
        if (::waitpid(child, &status, 0) != child) {
            return "run " + std::to_string(run) + " could not be waited for";
        }
        if (WIFSIGNALED(status)) {
            return "run " + std::to_string(run) + " ended by signal " + std::to_string(WTERMSIG(status));
        }
        if (WEXITSTATUS(status) != 0) {
            return "run " + std::to_string(run) + " exited with " + std::to_string(WEXITSTATUS(status));
        }
    }
    return {};
}

}  // namespace support
