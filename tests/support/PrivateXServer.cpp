#include "tests/support/PrivateXServer.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

namespace support {

PrivateXServer::PrivateXServer(const std::string& geometry) {
    int fds[2];
    if (pipe(fds) != 0) {
        return;
    }
    // Made before the fork: the child of a process with threads may only
    // make async-signal-safe calls, and allocating is not one.
    const std::string fd = std::to_string(fds[1]);
    pid_ = fork();
    if (pid_ == 0) {
        close(fds[0]);
        // Xvfb picks a free display and writes its number to the pipe.
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", geometry.c_str(),
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    if (pid_ < 0) {
        close(fds[0]);
        return;
    }
    // Ends with the number and a line feed, or with nothing when Xvfb exits.
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') {
        number += c;
    }
    close(fds[0]);
    if (!number.empty()) {
        display_ = ":" + number;
    }
}

PrivateXServer::~PrivateXServer() {
    kill();
}

void PrivateXServer::kill() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}

}  // namespace support
