/*
 * Checks where FileManager places the application's data, configuration, cache and scripts
 * folders, and that it creates them with owner-only permissions. A fixture points HOME and the XDG
 * base variables at a fresh temporary root for each test and puts back the earlier values
 * afterwards. The tests cover the XDG variable and its fallback under HOME, tightening the
 * permissions of an existing folder, recreating folders deleted while running, logging a failure
 * to create a folder while still returning its path, and the application's names staying readable
 * while the process exits.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/AppInfo.h"
#include "Platform/Foundation/Paths.h"
#include "tests/support/CapturingLogSink.h"
#include "tests/support/ExitWhileReading.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr const char* kVariables[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"};

// Points HOME and the XDG variables at a fresh folder for one test and puts
// the program's own values back afterwards.
class PathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : kVariables) {
            const char* value = std::getenv(name);
            // Unset and set-but-empty are kept apart, so TearDown can unset a variable instead of
            // setting it to an empty value.
            saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
        }
        set("HOME", (root / "home").string());
        set("XDG_DATA_HOME", (root / "data").string());
        set("XDG_CONFIG_HOME", (root / "config").string());
        set("XDG_CACHE_HOME", (root / "cache").string());
    }

    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }

    static void set(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }

    static bool isPrivateFolder(const fs::path& path) {
        // Private means exactly owner_all (0700): any group or other bit fails the check.
        return fs::is_directory(path) && fs::status(path).permissions() == fs::perms::owner_all;
    }

    support::TempDir root;

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

TEST_F(PathsTest, TheIdentifierNamesEveryFolder) {
    EXPECT_EQ(platform::FileManager::applicationIdentifier(), "org.scrivloom.Scrivloom");
}

struct BaseCase {
    const char* variable;
    const char* fallback;
    std::function<std::string()> folder;
};

// Each base pairs its variable with its fallback below HOME and with the function that builds the
// folder.
const BaseCase kBases[] = {
    {"XDG_DATA_HOME", ".local/share", platform::FileManager::applicationSupportDirectory},
    {"XDG_CONFIG_HOME", ".config", platform::FileManager::configDirectory},
    {"XDG_CACHE_HOME", ".cache", platform::FileManager::cachesDirectory},
};

TEST_F(PathsTest, FoldersLiveUnderTheirBaseDirectoryAndArePrivate) {
    for (const auto& base : kBases) {
        const fs::path expected = fs::path(std::getenv(base.variable)) / "org.scrivloom.Scrivloom";
        EXPECT_EQ(base.folder(), expected.string()) << base.variable;
        EXPECT_TRUE(isPrivateFolder(expected)) << base.variable;
        // The base under the temporary root did not exist before, so it is created as well and is
        // expected to be private too.
        EXPECT_TRUE(isPrivateFolder(expected.parent_path())) << "the missing base is made private too";
    }
}

TEST_F(PathsTest, AnUnsetEmptyOrRelativeBaseFallsBackUnderHome) {
    for (const auto& base : kBases) {
        const fs::path expected = root / "home" / base.fallback / "org.scrivloom.Scrivloom";
        // Unset, empty and relative values are each expected to give the same fallback under HOME.
        for (const char* value : {static_cast<const char*>(nullptr), "", "relative/folder"}) {
            if (value == nullptr) {
                ::unsetenv(base.variable);
            } else {
                set(base.variable, value);
            }
            EXPECT_EQ(base.folder(), expected.string())
                << base.variable << "=" << (value ? value : "(unset)");
            EXPECT_TRUE(isPrivateFolder(expected));
        }
        // A relative value taken as it stands would have created "relative" in the working folder.
        EXPECT_FALSE(fs::exists("relative")) << "nothing is made relative to the working folder";
    }
}

TEST_F(PathsTest, AnExistingFolderIsMadePrivateAgain) {
    const fs::path folder = root / "data" / "org.scrivloom.Scrivloom";
    fs::create_directories(folder);
    // Opened to 0755 before the call, which is expected to bring it back to 0700 and leave its
    // file alone.
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    support::writeFile(folder / "text.txt", "note");
    platform::FileManager::applicationSupportDirectory();
    EXPECT_TRUE(isPrivateFolder(folder));
    EXPECT_EQ(support::readFile(folder / "text.txt"), "note");
}

TEST_F(PathsTest, AFolderDeletedWhileRunningComesBack) {
    const fs::path support = platform::FileManager::applicationSupportDirectory();
    // Each call is expected to create the folder again if it was removed since the call before.
    fs::remove_all(support);
    EXPECT_EQ(platform::FileManager::applicationSupportDirectory(), support.string());
    EXPECT_TRUE(isPrivateFolder(support));

    fs::remove_all(support);
    // scriptsDirectory recreates the parent folder along with the scripts folder.
    EXPECT_EQ(platform::FileManager::scriptsDirectory(), (support / "scripts").string());
    EXPECT_TRUE(isPrivateFolder(support));
    EXPECT_TRUE(isPrivateFolder(support / "scripts"));
}

TEST_F(PathsTest, ScriptsFolderKeepsWhatIsInIt) {
    const fs::path scripts = platform::FileManager::scriptsDirectory();
    support::writeFile(scripts / "tool.sh", "echo hi");
    EXPECT_EQ(platform::FileManager::scriptsDirectory(), scripts.string());
    EXPECT_EQ(support::readFile(scripts / "tool.sh"), "echo hi");
}

// The failure is a diagnostic for the log: the note's own reads and writes
// in the folder report themselves, and standard output stays the person's.
TEST_F(PathsTest, AFolderThatCannotBeMadeIsLoggedAndAnsweredAnyway) {
    // A regular file where the base directory should be makes creating the folder fail with "Not a
    // directory".
    support::writeFile(root / "blocker", "a file where a folder should be");
    set("XDG_DATA_HOME", (root / "blocker").string());
    const fs::path expected = root / "blocker" / "org.scrivloom.Scrivloom";

    ::testing::internal::CaptureStdout();
    // Held in an optional so the sink can be destroyed, putting back the previous sink, before
    // standard output is read.
    std::optional<support::CapturingLogSink> log(std::in_place);
    EXPECT_EQ(platform::FileManager::applicationSupportDirectory(), expected.string());
    // The expected path is still returned although the folder could not be made.
    EXPECT_EQ(log->texts(), std::vector<std::string>{"Could note create App Support directory: " +
                                                     (root / "blocker").string() + ": Not a directory"});

    log->clear();
    EXPECT_EQ(platform::FileManager::scriptsDirectory(), (expected / "scripts").string());
    const std::vector<std::string> logged = log->texts();
    log.reset();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    // Two lines: the scripts folder first needs the support folder, which fails and logs, and then
    // it fails and logs for itself.
    ASSERT_EQ(logged.size(), 2U) << "the folder and the scripts folder";
    EXPECT_THAT(logged[0], StartsWith("Could note create App Support directory: "));
}

TEST_F(PathsTest, CachesAndConfigurationLogTheirOwnFailures) {
    support::writeFile(root / "blocker", "x");
    set("XDG_CACHE_HOME", (root / "blocker").string());
    set("XDG_CONFIG_HOME", (root / "blocker").string());
    const support::CapturingLogSink log;
    platform::FileManager::cachesDirectory();
    platform::FileManager::configDirectory();
    // Each folder logs its own message exactly once.
    EXPECT_EQ(log.containing("Could not create Caches directory: ").size(), 1U);
    EXPECT_EQ(log.containing("Could not create configuration directory: ").size(), 1U);
}

// Work on a background thread (a save, telemetry) may still build a path or
// read the application's facts while the process exits; the names it reads
// must stay as they were to the end, or a file lands in a folder of garbage.
TEST(ApplicationNames, StayReadableWhileTheProcessExits) {
    // Runs while the process exits; any read that differs from the names seen before exits at once
    // with status 3.
    const auto read = [] {
        const bool asBefore = platform::FileManager::applicationIdentifier() == "org.scrivloom.Scrivloom" &&
                              platform::AppInfo::identifier() == "org.scrivloom.Scrivloom" &&
                              !platform::AppInfo::shortVersion().empty() &&
                              platform::AppInfo::preferredLocalization() == "en" &&
                              platform::AppInfo::infoDictionary().size() == 5;
        if (!asBefore) {
            std::_Exit(3);  // read something else than the names: the exit's status says so
        }
        return true;
    };
    EXPECT_EQ(support::exitWhileReading(read, 40), "");
}

}  // namespace
