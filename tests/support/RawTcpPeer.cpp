/*
 * Holds a listening loopback socket and, when given a reply, a thread that answers each connection
 * with it and closes it. The destructor stops that thread by writing a byte to a pipe, which wakes
 * the thread's poll. It joins the thread and only then closes the descriptors the thread polls.
 */
#include "tests/support/RawTcpPeer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "tests/support/LoopbackSocket.h"

namespace support {

// No thread and no stop pipe are made here, so connections stay queued in the backlog of 16 and
// are never accepted.
RawTcpPeer::RawTcpPeer() {
    listen();
}

RawTcpPeer::RawTcpPeer(std::string reply) : reply_(std::move(reply)) {
    listen();
    // The pipe exists before the thread starts, so serve can poll its read end from its first
    // pass.
    if (::pipe2(stopPipe_, O_CLOEXEC) != 0) {
        throw std::runtime_error("no pipe");
    }
    thread_ = std::thread([this] { serve(); });
}

RawTcpPeer::~RawTcpPeer() {
    // Only the reply constructor starts a thread; the pipe ends are closed after the join, so
    // serve never polls a closed descriptor.
    if (thread_.joinable()) {
        const char byte = 0;
        [[maybe_unused]] const auto written = ::write(stopPipe_[1], &byte, 1);
        thread_.join();
        ::close(stopPipe_[0]);
        ::close(stopPipe_[1]);
    }
    ::close(listenFd_);
}

std::string RawTcpPeer::url(const std::string& path) const {
    return loopbackUrl(port_, path);
}

void RawTcpPeer::listen() {
    listenFd_ = boundLoopbackSocket(port_);
    if (::listen(listenFd_, 16) != 0) {
        throw std::runtime_error("no listening socket");
    }
}

void RawTcpPeer::serve() {
    for (;;) {
        pollfd waits[2] = {{listenFd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        // A poll error or a byte on the stop pipe ends the loop, even with a connection waiting.
        if (::poll(waits, 2, -1) < 0 || waits[1].revents) {
            return;
        }
        const int connection = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            continue;
        }
        // Read what the client sent first, so closing does not reset the reply.
        char buffer[4096];
        pollfd readable{connection, POLLIN, 0};
        // Waits up to one second for the request; a client that sends nothing still gets the reply
        // after that.
        if (::poll(&readable, 1, 1000) > 0) {
            [[maybe_unused]] const auto read = ::recv(connection, buffer, sizeof buffer, 0);
        }
        [[maybe_unused]] const auto sent = ::send(connection, reply_.data(), reply_.size(), MSG_NOSIGNAL);
        ::close(connection);
    }
}

}  // namespace support
