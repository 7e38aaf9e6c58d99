#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "ZedEzedid/Internals/HttpClient/ZEDE_Reachability.h"
#include "tests/ZedEzedid/Internals/HttpClient/FakeReachability.h"

namespace {

using namespace zedezedid;
using Status = platform::Reachability::Status;

TEST(ZEDE_Reachability, StatusFromFlags) {
    struct Row {
        std::uint32_t flags;
        ZEDENetworkStatus status;
    };
    const Row rows[] = {
        {0, ZEDENetworkStatus::NotReachable},
        {2, ZEDENetworkStatus::Reachable},
        {4, ZEDENetworkStatus::NotReachable},
        {2 | 4, ZEDENetworkStatus::NotReachable},
        {2 | 4 | 8, ZEDENetworkStatus::Reachable},
        {2 | 4 | 32, ZEDENetworkStatus::Reachable},
        {2 | 4 | 8 | 16, ZEDENetworkStatus::NotReachable},
        {2 | 4 | 32 | 16, ZEDENetworkStatus::NotReachable},
        {2 | 16, ZEDENetworkStatus::Reachable},
        {8 | 32, ZEDENetworkStatus::NotReachable},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ZEDE_Reachability::networkStatusForFlags(row.flags), row.status) << row.flags;
    }
}

TEST(ZEDE_Reachability, ChangesArePostedOnTheMainThreadWithTheMonitorAsObject) {
    auto monitor = std::make_shared<zedetest::FakeReachability>();
    auto reachability = std::make_shared<ZEDE_Reachability>(monitor);
    std::vector<std::pair<bool, ZEDENetworkStatus>> seen;
    auto& center = platform::NotificationCenter::defaultCenter();
    const auto token =
        center.addObserver(kZEDENetworkReachabilityChangedNotification, reachability.get(), [&](const auto&) {
            seen.emplace_back(platform::Dispatch::main().isCurrent(),
                              reachability->currentReachabilityStatus());
        });
    EXPECT_TRUE(reachability->startNotifier());
    EXPECT_TRUE(seen.empty());  // handed to the main queue, not run at once
    platform::Dispatch::drainMain();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], std::make_pair(true, ZEDENetworkStatus::Reachable));

    std::thread([&] { monitor->set(Status::notReachable); }).join();
    EXPECT_TRUE(platform::MainLoop::runUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen[1], std::make_pair(true, ZEDENetworkStatus::NotReachable));
    EXPECT_FALSE(reachability->connectionRequired());

    // No answer from the system counts as reachable.
    monitor->set(Status::unknown);
    EXPECT_EQ(reachability->currentReachabilityStatus(), ZEDENetworkStatus::Reachable);
    reachability->stopNotifier();
    platform::Dispatch::drainMain();
    EXPECT_FALSE(monitor->watched());
    center.removeObserver(token);
}

TEST(ZEDE_Reachability, TheFactoriesMakeRealMonitors) {
    const auto internet = ZEDE_Reachability::reachabilityForInternetConnection();
    ASSERT_NE(internet, nullptr);
    EXPECT_NE(ZEDE_Reachability::reachabilityWithHostName("localhost"), nullptr);
}

}  // namespace
