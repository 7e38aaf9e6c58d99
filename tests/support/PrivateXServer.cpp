#include "tests/support/PrivateXServer.h"

#include <csignal>
#include <string>

namespace support {
namespace {

// Xvfb picks a free display and writes its number to its channel.
ChildProcess startXvfb(const std::string& geometry) {
    ProgramStart start;
    start.program = "Xvfb";
    start.arguments = {"-displayfd", std::to_string(kChannelDescriptor), "-nolisten", "tcp", "-screen", "0",
                       geometry};
    return startProgram(start);
}

}  // namespace

PrivateXServer::PrivateXServer(const std::string& geometry) : server_(startXvfb(geometry)) {
    // Ends with the number and a line feed, or with nothing when Xvfb exits.
    std::string number;
    char c = 0;
    while (server_.read(&c, 1) && c != '\n') {
        number += c;
    }
    if (!number.empty()) {
        display_ = ":" + number;
    }
}

PrivateXServer::~PrivateXServer() {
    kill();
}

void PrivateXServer::kill() {
    server_.kill(SIGTERM);
    server_.wait();
}

}  // namespace support
