#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ZedEzedid/Internals/Util/ZEDEUuid.h"
#include "tests/support/FreshProcess.h"

namespace {

using namespace zedezedid;

bool isVersion4(const std::string& id) {
    return ZEDEIsUuidString(id) && id[14] == '4' && std::string("89AB").find(id[19]) != std::string::npos;
}

TEST(ZEDEUuidTest, BytesAreWrittenAsUppercaseHexInGroupsWithVersionAndVariant) {
    const struct {
        std::array<unsigned char, 16> bytes;
        unsigned version;
        const char* text;
    } rows[] = {
        {{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F},
         8,
         "00010203-0405-8607-8809-0A0B0C0D0E0F"},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
         4,
         "FFFFFFFF-FFFF-4FFF-BFFF-FFFFFFFFFFFF"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ZEDEUuidStringFromBytes(row.bytes, row.version), row.text);
    }
}

TEST(ZEDEUuidTest, IdsAreVersion4AndNeverRepeatAcrossThreads) {
    constexpr int kThreads = 4;
    constexpr int kEach = 5000;
    std::vector<std::vector<std::string>> made(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&made, t] {
            for (int i = 0; i < kEach; ++i) {
                made[t].push_back(ZEDEMakeUuidString());
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    std::set<std::string> seen;
    for (const auto& ids : made) {
        for (const auto& id : ids) {
            ASSERT_TRUE(isVersion4(id)) << id;
            ASSERT_TRUE(seen.insert(id).second) << "repeated: " << id;
        }
    }
}

// Ids are drawn from a block of random bytes; a forked child must not hand
// out the rest of its parent's block. The fork is made in a fresh process,
// where nothing runs beside it, so that the copy inherits no held lock.
TEST(ZEDEUuidTest, AForkedChildMakesOtherIdsThanItsParent) {
    // Tells an id made before the fork, three made in the forked child, then
    // three more made in the parent once the child ended.
    const support::FreshProcess forking([](const support::PartInput& input) {
        const auto threeIds = [] {
            std::string ids;
            for (int i = 0; i < 3; ++i) {
                ids += ZEDEMakeUuidString();
            }
            return ids;
        };
        ASSERT_TRUE(input.tell(ZEDEMakeUuidString()));
        const pid_t child = support::forkAlone();
        ASSERT_GE(child, 0) << "the fresh process has other threads";
        if (child == 0) {
            ::_exit(input.tell(threeIds()) ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        ASSERT_TRUE(input.tell(threeIds()));
    });
    support::ChildProcess run = forking.start();
    const std::string told = run.readToEnd();
    ASSERT_TRUE(run.wait().exitedWith(0)) << run.wait().describe();
    ASSERT_EQ(told.size(), 7u * 36);
    const auto id = [&told](int index) { return told.substr(static_cast<std::size_t>(index) * 36, 36); };

    const std::set<std::string> parentIds = {id(0), id(4), id(5), id(6)};
    for (int i = 1; i <= 3; ++i) {
        EXPECT_TRUE(isVersion4(id(i))) << id(i);
        EXPECT_FALSE(parentIds.contains(id(i))) << "the child repeated its parent's id " << id(i);
    }
}

}  // namespace
