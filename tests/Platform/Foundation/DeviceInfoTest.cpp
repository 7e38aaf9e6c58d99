/*
 * Checks how device information is read from a fake root folder and an injected environment
 * lookup. Operating system fields come from os-release, model and maker from the firmware table
 * files, and the locale from the locale variables. The screen size is what the application set,
 * and the time zone offset follows the process's TZ. The fixture makes the root's folders and
 * hands each test a fresh reader, so a test writes only the files it needs.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <map>

#include "Platform/Foundation/AppInfo.h"
#include "Platform/Foundation/DeviceInfo.h"
#include "tests/support/TempDir.h"

namespace {

using platform::SystemDeviceInfo;

class DeviceInfoTest : public ::testing::Test {
protected:
    // Makes the folders the reader looks in, so tests can write files without creating their
    // parents.
    DeviceInfoTest() {
        std::filesystem::create_directories(root / "etc");
        std::filesystem::create_directories(root / "sys/class/dmi/id");
    }

    SystemDeviceInfo system(std::map<std::string, std::string> environment = {}) {
        // The map is held by a shared pointer that the lookup copies, so the strings whose c_str
        // it returns live as long as the returned reader.
        auto values = std::make_shared<std::map<std::string, std::string>>(std::move(environment));
        return SystemDeviceInfo(root.path(), [values](const char* name) -> const char* {
            const auto found = values->find(name);
            return found == values->end() ? nullptr : found->second.c_str();
        });
    }

    support::TempDir root;
};

TEST_F(DeviceInfoTest, ReadsTheDistributionFromOsRelease) {
    // VERSION_ID gives the version and PRETTY_NAME the build, both without their double quotes;
    // the name stays Linux.
    support::writeFile(root / "etc/os-release",
                       "NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\nPRETTY_NAME=\"Debian GNU/Linux 12 "
                       "(bookworm)\"\nID=debian\n");
    const auto info = system();
    EXPECT_EQ(info.osName(), "Linux");
    EXPECT_EQ(info.osVersion(), "12");
    EXPECT_EQ(info.osBuild(), "Debian GNU/Linux 12 (bookworm)");
}

TEST_F(DeviceInfoTest, FallsBackToTheLibraryOsReleaseAndTheKernelRelease) {
    std::filesystem::create_directories(root / "usr/lib");
    // Read when etc has none; the single quotes are removed and the double quotes inside them
    // kept.
    support::writeFile(root / "usr/lib/os-release", "PRETTY_NAME='Rolling \"edge\"'\n");
    const auto info = system();
    EXPECT_EQ(info.osBuild(), "Rolling \"edge\"");
    // No VERSION_ID: the kernel's release stands in.
    ASSERT_TRUE(info.osVersion());
    EXPECT_FALSE(info.osVersion()->empty());
}

TEST_F(DeviceInfoTest, ReadsModelAndMakerFromTheFirmwareTables) {
    support::writeFile(root / "sys/class/dmi/id/product_name", "20XW0055GE\n");
    // The trailing newline is trimmed, and a value of only whitespace counts as none.
    support::writeFile(root / "sys/class/dmi/id/sys_vendor", "  \n");
    const auto info = system();
    EXPECT_EQ(info.model(), "20XW0055GE");
    EXPECT_EQ(info.vendor(), std::nullopt);
}

TEST_F(DeviceInfoTest, TheLocaleComesFromTheEnvironment) {
    // LC_ALL wins over LC_MESSAGES, which wins over LANG. The first LANGUAGE entry wins unless the
    // locale is C or POSIX. A script such as Hans, or the latin modifier, becomes a hyphenated
    // script tag.
    const struct {
        std::map<std::string, std::string> environment;
        const char* locale;
    } rows[] = {
        {{{"LANG", "de_CH.UTF-8"}}, "de_CH"},
        {{{"LANG", "en_GB.UTF-8"}, {"LC_MESSAGES", "fr_FR.UTF-8"}}, "fr_FR"},
        {{{"LANG", "en_GB.UTF-8"}, {"LC_ALL", "it_IT.UTF-8"}, {"LC_MESSAGES", "fr_FR"}}, "it_IT"},
        {{{"LANG", "en_GB.UTF-8"}, {"LANGUAGE", "zh_Hans_CN:en"}}, "zh-Hans_CN"},
        // A preferred language without a region takes the current locale's.
        {{{"LANG", "en_GB.UTF-8"}, {"LANGUAGE", "pt"}}, "pt_GB"},
        {{{"LANG", "sr_RS.UTF-8@latin"}}, "sr-Latn_RS"},
        // With the C locale in effect LANGUAGE does not count.
        {{{"LANG", "C.UTF-8"}, {"LANGUAGE", "de"}}, "en_US"},
        {{{"LC_ALL", "POSIX"}}, "en_US"},
        {{}, "en_US"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(system(row.environment).locale(), row.locale) << row.locale;
    }
}

TEST_F(DeviceInfoTest, TheScreenSizeIsWhatTheApplicationReported) {
    EXPECT_EQ(system().screenSize(), "0x0");
    // The size is shared by every reader, including the one system() returns, so it is set back to
    // zero afterwards for the tests that follow.
    platform::DeviceInfo::setScreenSize(2560, 1440);
    EXPECT_EQ(system().screenSize(), "2560x1440");
    EXPECT_EQ(platform::DeviceInfo::system()->screenSize(), "2560x1440");
    platform::DeviceInfo::setScreenSize(0, 0);
}

TEST_F(DeviceInfoTest, TheTimeZoneOffsetIsInMinutesEastOfUtc) {
    // TZ is changed for the whole process, so its value is kept and put back, and tzset rereads it
    // after each change.
    const char* previous = std::getenv("TZ");
    const std::string saved = previous ? previous : "";
    const struct {
        const char* zone;
        std::int64_t minutes;
    } rows[] = {{"UTC", 0}, {"<+0545>-5:45", 345}, {"<-0330>3:30", -210}};
    for (const auto& row : rows) {
        ::setenv("TZ", row.zone, 1);
        ::tzset();
        EXPECT_EQ(system().timeZoneOffsetMinutes(), row.minutes) << row.zone;
    }
    if (previous) {
        ::setenv("TZ", saved.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
}

TEST(AppInfoTest, TheBuildNamesTheApplication) {
    EXPECT_EQ(platform::AppInfo::identifier(), "org.scrivloom.Scrivloom");
    EXPECT_EQ(platform::AppInfo::preferredLocalization(), "en");
    const auto& info = platform::AppInfo::infoDictionary();
    EXPECT_EQ(info.at("CFBundleIdentifier"), platform::PlistValue("org.scrivloom.Scrivloom"));
    EXPECT_EQ(info.at("CFBundleShortVersionString"), platform::PlistValue(platform::AppInfo::shortVersion()));
    EXPECT_EQ(info.at("CFBundleVersion"), platform::PlistValue(platform::AppInfo::build()));
    EXPECT_FALSE(platform::AppInfo::shortVersion().empty());
}

}  // namespace
