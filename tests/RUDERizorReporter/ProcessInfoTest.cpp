/*
 * Checks RUDERizorProcessInfo against live processes: the running test process, process IDs that
 * cannot exist, and a forked child that renames itself. The child is read once untraced and once
 * after this test traces it with ptrace. The child test waits for the child's "named" message
 * before reading any info, so the new name is already set.
 */
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <unistd.h>

#include <ctime>
#include <string>

#include "RUDERizorReporter/RUDERizorProcessInfo.h"
#include "tests/support/FreshProcess.h"

namespace {

using ruderizor::RUDERizorProcessInfo;

TEST(RUDERizorProcessInfo, DescribesTheOwnProcess) {
    std::optional<RUDERizorProcessInfo> info = RUDERizorProcessInfo::currentProcessInfo();
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->processID(), getpid());
    EXPECT_EQ(info->parentProcessID(), getppid());
    ASSERT_TRUE(info->processName().has_value());
    EXPECT_FALSE(info->processName()->empty());
    // The kernel keeps at most 15 bytes of a process name, so processName can never be longer.
    EXPECT_LE(info->processName()->size(), 15u);
    // Started before now, and not before the machine booted.
    timeval start = info->startTime();
    EXPECT_LE(start.tv_sec, time(nullptr));
    EXPECT_GT(start.tv_sec, 0);
    // tv_usec holds only the part below one second, so it stays under one million.
    EXPECT_LT(start.tv_usec, 1000000);
}

TEST(RUDERizorProcessInfo, NoProcessNoInfo) {
    // A negative ID and an ID above any the kernel hands out both give no value rather than
    // failing.
    EXPECT_FALSE(RUDERizorProcessInfo::initWithProcessID(-5).has_value());
    EXPECT_FALSE(RUDERizorProcessInfo::initWithProcessID(0x3FFFFFFF).has_value());
}

// A child names itself with a multi-byte character at its 15th byte (the
// kernel keeps 15 bytes of a name) and waits; the test traces it.
TEST(RUDERizorProcessInfo, TracedChildWithANameCutInACharacter) {
    const support::FreshProcess naming([](const support::PartInput& input) {
        // The requested name is 16 bytes, fourteen letters then a two-byte character, so the
        // kernel's 15-byte cut falls between that character's two bytes.
        prctl(PR_SET_NAME, "abcdefghijklmn\xC3\xA9", 0, 0, 0);
        input.tell("named");
        for (;;) {
            pause();
        }
    });
    support::ChildProcess child = naming.start();
    // Five bytes, the length of "named"; the read returns only once the child has renamed itself.
    std::string named(5, '\0');
    // If the read fails, the child's exit description shows why.
    ASSERT_TRUE(child.read(named.data(), named.size())) << child.wait().describe();

    std::optional<RUDERizorProcessInfo> untraced = RUDERizorProcessInfo::initWithProcessID(child.pid());
    ASSERT_TRUE(untraced.has_value());
    EXPECT_FALSE(untraced->isTraced());
    // The lone first byte of the cut character is dropped, leaving only the fourteen letters.
    EXPECT_EQ(untraced->processName(), "abcdefghijklmn");
    EXPECT_EQ(untraced->parentProcessID(), getpid());
    EXPECT_EQ(untraced->processID(), child.pid());

    // PTRACE_SEIZE attaches without stopping the child; it must succeed before the traced state
    // can be checked.
    ASSERT_EQ(ptrace(PTRACE_SEIZE, child.pid(), nullptr, nullptr), 0) << "cannot trace the child";
    std::optional<RUDERizorProcessInfo> traced = RUDERizorProcessInfo::initWithProcessID(child.pid());
    ASSERT_TRUE(traced.has_value());
    // The same process, read again after seizing, now reports a tracer.
    EXPECT_TRUE(traced->isTraced());
}

}  // namespace
