#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Platform/Foundation/Reachability.h"

namespace {

using platform::NetlinkReachability;
using Status = platform::Reachability::Status;

sockaddr_in ipv4(const char* text) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    inet_pton(AF_INET, text, &address.sin_addr);
    return address;
}

TEST(NetlinkReachability, ThisMachineAnswersReachableOrUnknown) {
    const auto internet = NetlinkReachability::forInternet()->status();
    EXPECT_NE(internet, Status::notReachable);
    const auto loopback = ipv4("127.0.0.1");
    EXPECT_EQ(NetlinkReachability::forAddress(reinterpret_cast<const sockaddr*>(&loopback))->status(),
              Status::reachable);
    EXPECT_EQ(NetlinkReachability::forHost("localhost")->status(), Status::reachable);
    EXPECT_EQ(NetlinkReachability::forAddress(nullptr), nullptr);
}

// In a network namespace of its own, with no link up and no route, nothing
// is reachable. The question runs in a child process that enters one.
TEST(NetlinkReachability, ANamespaceWithoutRoutesReachesNothing) {
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipe[0]);
        char answer[3] = {'-', '-', '-'};
        if (::unshare(CLONE_NEWNET) == 0 || ::unshare(CLONE_NEWUSER | CLONE_NEWNET) == 0) {
            const auto address = ipv4("10.1.2.3");
            const auto loopback = ipv4("127.0.0.1");
            const auto code = [](Status status) { return static_cast<char>('0' + static_cast<int>(status)); };
            answer[0] = code(NetlinkReachability::forInternet()->status());
            answer[1] =
                code(NetlinkReachability::forAddress(reinterpret_cast<const sockaddr*>(&address))->status());
            answer[2] =
                code(NetlinkReachability::forAddress(reinterpret_cast<const sockaddr*>(&loopback))->status());
        }
        [[maybe_unused]] const auto written = ::write(pipe[1], answer, sizeof answer);
        ::_exit(0);
    }
    ::close(pipe[1]);
    char answer[3] = {};
    const auto read = ::read(pipe[0], answer, sizeof answer);
    ::close(pipe[0]);
    ::waitpid(child, nullptr, 0);
    ASSERT_EQ(read, 3);
    if (answer[0] == '-') {
        GTEST_SKIP() << "no network namespace may be made here";
    }
    const char notReachable = static_cast<char>('0' + static_cast<int>(Status::notReachable));
    EXPECT_EQ(answer[0], notReachable);
    EXPECT_EQ(answer[1], notReachable);
    EXPECT_EQ(answer[2], notReachable);
}

}  // namespace
