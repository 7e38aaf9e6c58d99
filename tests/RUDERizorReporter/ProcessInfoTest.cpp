#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <ctime>

#include "RUDERizorReporter/RUDERizorProcessInfo.h"

namespace {

using ruderizor::RUDERizorProcessInfo;

TEST(RUDERizorProcessInfo, DescribesTheOwnProcess) {
    std::optional<RUDERizorProcessInfo> info = RUDERizorProcessInfo::currentProcessInfo();
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->processID(), getpid());
    EXPECT_EQ(info->parentProcessID(), getppid());
    ASSERT_TRUE(info->processName().has_value());
    EXPECT_FALSE(info->processName()->empty());
    EXPECT_LE(info->processName()->size(), 15u);
    // Started before now, and not before the machine booted.
    timeval start = info->startTime();
    EXPECT_LE(start.tv_sec, time(nullptr));
    EXPECT_GT(start.tv_sec, 0);
    EXPECT_LT(start.tv_usec, 1000000);
}

TEST(RUDERizorProcessInfo, NoProcessNoInfo) {
    EXPECT_FALSE(RUDERizorProcessInfo::initWithProcessID(-5).has_value());
    EXPECT_FALSE(RUDERizorProcessInfo::initWithProcessID(0x3FFFFFFF).has_value());
}

// A child names itself with a multi-byte character at its 15th byte (the
// kernel keeps 15 bytes of a name) and waits; the test traces it.
TEST(RUDERizorProcessInfo, TracedChildWithANameCutInACharacter) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        prctl(PR_SET_NAME, "abcdefghijklmn\xC3\xA9", 0, 0, 0);
        char byte = 1;
        (void)!write(ready[1], &byte, 1);
        for (;;) {
            pause();
        }
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    close(ready[1]);

    std::optional<RUDERizorProcessInfo> untraced = RUDERizorProcessInfo::initWithProcessID(child);
    ASSERT_TRUE(untraced.has_value());
    EXPECT_FALSE(untraced->isTraced());
    EXPECT_EQ(untraced->processName(), "abcdefghijklmn");
    EXPECT_EQ(untraced->parentProcessID(), getpid());
    EXPECT_EQ(untraced->processID(), child);

    ASSERT_EQ(ptrace(PTRACE_SEIZE, child, nullptr, nullptr), 0) << "cannot trace the child";
    std::optional<RUDERizorProcessInfo> traced = RUDERizorProcessInfo::initWithProcessID(child);
    ASSERT_TRUE(traced.has_value());
    EXPECT_TRUE(traced->isTraced());

    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
}

}  // namespace
