#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sched.h>

#include <string>
#include <string_view>

#include "Platform/Foundation/Reachability.h"
#include "tests/support/FreshProcess.h"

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
// is reachable. The question runs in a fresh process that enters one (a new
// user namespace, where one is needed, takes a process with one thread).
TEST(NetlinkReachability, ANamespaceWithoutRoutesReachesNothing) {
    // Tells three answers: the internet, 10.1.2.3 and 127.0.0.1, each a
    // status's number, or "---" when no namespace could be made.
    const support::FreshProcess asking([](const support::PartInput& input) {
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
        input.tell(std::string_view(answer, sizeof answer));
    });
    support::ChildProcess child = asking.start();
    const std::string answer = child.readToEnd();
    ASSERT_TRUE(child.wait().exitedWith(0)) << child.wait().describe();
    ASSERT_EQ(answer.size(), 3u);
    if (answer[0] == '-') {
        GTEST_SKIP() << "no network namespace may be made here";
    }
    const char notReachable = static_cast<char>('0' + static_cast<int>(Status::notReachable));
    EXPECT_EQ(answer[0], notReachable);
    EXPECT_EQ(answer[1], notReachable);
    EXPECT_EQ(answer[2], notReachable);
}

}  // namespace
