/*
 * Checks which observers NotificationCenter calls: one registered with a null object hears its
 * name from any sender, one registered with an object hears it only from that sender, and a
 * removed observer, even one removed from inside its own call, hears nothing more.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Foundation/NotificationCenter.h"

namespace {

using platform::NotificationCenter;

TEST(NotificationCenter, ObserversGetTheirNameFromTheirSenderOrFromAny) {
    NotificationCenter center;
    int first = 0;
    int second = 0;
    std::vector<std::string> seen;
    const auto any = center.addObserver("changed", nullptr, [&](const auto& note) {
        seen.push_back(note.name + (note.object == &first ? " first" : " second"));
    });
    // Registered only for &first, so the post from &second passes it by; first counts 1, then 2
    // after the last post.
    center.addObserver("changed", &first, [&](const auto&) { ++first; });
    center.addObserver("other", nullptr, [&](const auto&) { ++second; });
    center.post("changed", &first);
    center.post("changed", &second);
    EXPECT_THAT(seen, testing::ElementsAre("changed first", "changed second"));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    center.removeObserver(any);
    center.post("changed", &first);
    // After removal the any-sender observer adds nothing, while the &first observer still runs.
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(first, 2);
}

TEST(NotificationCenter, AnObserverMayRemoveItselfWhileCalled) {
    NotificationCenter center;
    int calls = 0;
    NotificationCenter::Token token = 0;
    token = center.addObserver("once", nullptr, [&](const auto&) {
        ++calls;
        // The observer removes itself during its own call, so the second post finds no observer
        // and calls stays at 1.
        center.removeObserver(token);
    });
    center.post("once", nullptr);
    center.post("once", nullptr);
    EXPECT_EQ(calls, 1);
}

}  // namespace
