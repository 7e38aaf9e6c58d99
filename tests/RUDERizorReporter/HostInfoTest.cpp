/*
 * Checks that host facts are built from a table of named values. Each value is a string or an
 * int32. The table is filled from the running Linux system and a DeviceInfo. RUDERizorHostInfo
 * reads "kern.osrelease" from that table and splits it into three version numbers, logging any
 * release text that does not give three. A capturing log sink records the messages so the tests
 * can compare their exact text.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "RUDERizorReporter/RUDERizorHostInfo.h"
#include "RUDERizorReporter/SystemFacts.h"
#include "tests/support/CapturingLogSink.h"

namespace {

using namespace ruderizor;
using ::testing::ElementsAre;

// A device that answers only what the facts table takes from it.
class FixedDevice : public platform::DeviceInfo {
public:
    // A DeviceInfo with fixed answers. Its model comes from modelName, which starts out empty.
    std::optional<std::string> model() const override { return modelName; }
    std::optional<std::string> vendor() const override { return std::nullopt; }
    std::string osName() const override { return "Linux"; }
    std::optional<std::string> osVersion() const override { return "12"; }
    std::optional<std::string> osBuild() const override { return "Debian GNU/Linux 12 (bookworm)"; }
    std::string locale() const override { return "en_US"; }
    std::int64_t timeZoneOffsetMinutes() const override { return 0; }
    std::string screenSize() const override { return "0x0"; }

    std::optional<std::string> modelName;
};

TEST(RUDERizorHostInfo, ReleaseTextGivesThreeNumbers) {
    struct Row {
        std::string release;
        RUDERizorHostInfo::KernelVersion version;
        bool logged;
    };
    // Release texts that give three numbers log nothing, and any suffix after the third is
    // ignored. Fewer numbers fill the rest with 0 and log the format message, e.g. "5.15" gives
    // {5, 15, 0}.
    const Row rows[] = {
        {"22.6.0", {22, 6, 0}, false}, {"6.1.0-13-amd64", {6, 1, 0}, false}, {"22", {22, 0, 0}, true},
        {"5.15", {5, 15, 0}, true},    {"release", {0, 0, 0}, true},
    };
    for (const Row& row : rows) {
        support::CapturingLogSink log;
        std::optional<RUDERizorHostInfo> info =
            RUDERizorHostInfo::initWithFacts(SystemFacts({{"kern.osrelease", row.release}}));
        ASSERT_TRUE(info.has_value()) << row.release;
        EXPECT_EQ(info->darwinVersion(), row.version) << row.release;
        if (row.logged) {
            EXPECT_THAT(
                log.texts(),
                ElementsAre("[RUDERizorReporter] Unexpected kern.osrelease string format: " + row.release));
        } else {
            EXPECT_TRUE(log.texts().empty()) << row.release;
        }
    }
}

TEST(RUDERizorHostInfo, MissingReleaseIsLoggedWithErrno) {
    support::CapturingLogSink log;
    // An empty table gives no host info and logs the errno left by the failed lookup, along with
    // its text.
    EXPECT_FALSE(RUDERizorHostInfo::initWithFacts(SystemFacts({})).has_value());
    EXPECT_THAT(
        log.texts(),
        ElementsAre("[RUDERizorReporter] Failed to fetch kern.osrelease value 2: No such file or directory"));
}

TEST(RUDERizorHostInfo, CurrentHostIsTheRunningKernel) {
    utsname names{};
    ASSERT_EQ(uname(&names), 0);
    std::optional<RUDERizorHostInfo> info = RUDERizorHostInfo::currentHostInfo();
    ASSERT_TRUE(info.has_value());
    // The major number must match uname's release text up to the first dot.
    EXPECT_EQ(std::to_string(info->darwinVersion().major),
              std::string(names.release).substr(0, std::string(names.release).find('.')));
}

TEST(SystemFacts, LinuxSourcesFillTheTable) {
    FixedDevice device;
    SystemFacts facts = SystemFacts::read(device);
    // kern.osversion holds the device's osBuild text, while hw.model is absent until the device
    // reports a model.
    EXPECT_EQ(facts.stringNamed("kern.osversion"), "Debian GNU/Linux 12 (bookworm)");
    EXPECT_FALSE(facts.stringNamed("hw.model").has_value());
    device.modelName = "Standard PC (Q35 + ICH9, 2009)";
    EXPECT_EQ(SystemFacts::read(device).stringNamed("hw.model"), "Standard PC (Q35 + ICH9, 2009)");
#if defined(__x86_64__)
    EXPECT_EQ(facts.int32Named("hw.cputype"), 0x01000007);
    EXPECT_EQ(facts.int32Named("hw.cpusubtype"), 3);
#endif
    std::optional<int32_t> logical = facts.int32Named("hw.logicalcpu_max");
    std::optional<int32_t> physical = facts.int32Named("hw.physicalcpu_max");
    ASSERT_TRUE(logical && physical);
    // The logical CPU count equals sysconf's configured processors. The physical count must lie
    // between 1 and that.
    EXPECT_EQ(*logical, sysconf(_SC_NPROCESSORS_CONF));
    EXPECT_GE(*physical, 1);
    EXPECT_LE(*physical, *logical);
    EXPECT_EQ(facts.int32Named("sysctl.proc_native"), 1);
    utsname names{};
    ASSERT_EQ(uname(&names), 0);
    EXPECT_EQ(facts.stringNamed("kern.osrelease"), std::string(names.release));
}

TEST(SystemFacts, UnknownNameOrKindIsNotFound) {
    // A lookup by an unknown name, or by the wrong kind for a known name, returns nothing and sets
    // errno to ENOENT.
    SystemFacts facts({{"hw.model", std::string("x")}, {"hw.cputype", int32_t{7}}});
    errno = 0;
    EXPECT_FALSE(facts.stringNamed("kern.hostname").has_value());
    EXPECT_EQ(errno, ENOENT);
    errno = 0;
    EXPECT_FALSE(facts.int32Named("hw.model").has_value());
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(facts.stringNamed("hw.cputype").has_value());
    EXPECT_EQ(facts.int32Named("hw.cputype"), 7);
}

}  // namespace
