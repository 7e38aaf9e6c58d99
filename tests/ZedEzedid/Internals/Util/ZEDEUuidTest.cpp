#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ZedEzedid/Internals/Util/ZEDEUuid.h"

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
// out the rest of its parent's block.
TEST(ZEDEUuidTest, AForkedChildMakesOtherIdsThanItsParent) {
    const std::string before = ZEDEMakeUuidString();
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        std::string ids;
        for (int i = 0; i < 3; ++i) {
            ids += ZEDEMakeUuidString();
        }
        const bool written = write(fds[1], ids.data(), ids.size()) == static_cast<ssize_t>(ids.size());
        _exit(written ? 0 : 1);
    }
    close(fds[1]);
    std::string childIds(3 * 36, '\0');
    std::size_t read = 0;
    while (read < childIds.size()) {
        const ssize_t got = ::read(fds[0], childIds.data() + read, childIds.size() - read);
        ASSERT_GT(got, 0);
        read += static_cast<std::size_t>(got);
    }
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    std::set<std::string> parentIds = {before};
    for (int i = 0; i < 3; ++i) {
        parentIds.insert(ZEDEMakeUuidString());
    }
    for (int i = 0; i < 3; ++i) {
        const std::string id = childIds.substr(static_cast<std::size_t>(i) * 36, 36);
        EXPECT_TRUE(isVersion4(id)) << id;
        EXPECT_FALSE(parentIds.contains(id)) << "the child repeated its parent's id " << id;
    }
}

}  // namespace
