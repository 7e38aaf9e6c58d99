/*
 * Checks that the weak table's snapshot hands back the members still alive, in the order they were
 * added, and that the snapshot itself keeps those members alive. The first test sweeps every count
 * from zero to ten, dropping each member in turn or none at all. The second lets the owners go
 * while a snapshot is still held.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ZedEzedid/Internals/Channel/ZEDEWeakTable.h"

namespace {

using zedezedid::ZEDEWeakTable;

struct Member {
    int number;
};

// Reads the numbers through a fresh snapshot, so a member whose last owner has gone is absent from
// the result.
std::vector<int> numbersIn(const ZEDEWeakTable<Member>& table) {
    std::vector<int> numbers;
    for (const auto& member : table.snapshot()) {
        numbers.push_back(member->number);
    }
    return numbers;
}

// A snapshot keeps a few members in itself and moves to an array of its own
// past them: every count around that point must give the live members in
// the order they were added, whichever went away.
TEST(ZEDEWeakTableTest, ASnapshotHoldsTheLiveMembersInOrderAtEveryCount) {
    for (int count = 0; count <= 10; ++count) {
        // gone starts at -1, the case where no member is dropped; otherwise it indexes the one
        // member released after all of them are added.
        for (int gone = -1; gone < count; ++gone) {
            SCOPED_TRACE(testing::Message() << count << " members, member " << gone << " gone");
            ZEDEWeakTable<Member> table;
            std::vector<std::shared_ptr<Member>> members;
            std::vector<int> expected;
            for (int i = 0; i < count; ++i) {
                members.push_back(std::make_shared<Member>(Member{i}));
                table.add(members.back());
                if (i != gone) {
                    expected.push_back(i);
                }
            }
            if (gone >= 0) {
                // Releasing the test's reference must be enough for the table to stop reporting
                // this member.
                members[static_cast<std::size_t>(gone)].reset();
            }
            EXPECT_EQ(numbersIn(table), expected);
            EXPECT_EQ(table.empty(), expected.empty());
        }
    }
}

TEST(ZEDEWeakTableTest, ASnapshotKeepsItsMembersAliveAfterTheOwnersLetGo) {
    ZEDEWeakTable<Member> table;
    std::vector<std::shared_ptr<Member>> members;
    for (int i = 0; i < 6; ++i) {
        members.push_back(std::make_shared<Member>(Member{i}));
        table.add(members.back());
    }
    {
        const auto snapshot = table.snapshot();
        // The owners let go while the snapshot still holds all six, so the table must still report
        // them.
        members.clear();
        ASSERT_EQ(snapshot.size(), 6U);
        int expected = 0;
        for (const auto& member : snapshot) {
            EXPECT_EQ(member->number, expected++);
        }
        EXPECT_EQ(numbersIn(table).size(), 6U);
    }
    // Once the snapshot leaves scope no strong reference remains, so the table reports empty.
    EXPECT_TRUE(table.empty());
}

}  // namespace
