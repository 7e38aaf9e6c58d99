#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/UserDefaults.h"
#include "tests/Platform/Foundation/PlistTestSupport.h"
#include "tests/support/NoFreeDescriptors.h"
#include "tests/support/SmallFilesystem.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace plisttest;
using platform::UserDefaults;
using ::testing::HasSubstr;
using ::testing::StartsWith;

std::vector<fs::path> filesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string settingsText(const PlistDict& values) {
    return platform::PropertyList::toXml(PlistValue(values));
}

const std::string kValid = settingsText({{"a", 1}});

// What a row puts in the settings' place, and what keeps it from being read
// for a while: the returned object holds the trouble while it lives.
using Put = std::function<void(const fs::path&)>;
using Trouble = std::function<std::shared_ptr<void>(const fs::path&)>;

void putValid(const fs::path& path) {
    support::writeFile(path, kValid);
}

std::shared_ptr<void> noTrouble(const fs::path&) {
    return nullptr;
}

std::shared_ptr<void> noFreeDescriptors(const fs::path&) {
    auto held = std::make_shared<support::NoFreeDescriptors>();
    EXPECT_TRUE(held->inForce());
    return held;
}

std::shared_ptr<void> closedToThisUser(const fs::path& path) {
    fs::permissions(path, fs::perms::none);
    return std::shared_ptr<void>(nullptr, [path](void*) {
        std::error_code gone;
        fs::permissions(path, fs::perms(0600), gone);
    });
}

struct PlaceRow {
    const char* what;
    Put put;
    Trouble trouble;
    // Read and found to hold no settings (set aside), or not read at all
    // (left where it is, and nothing written over it while it cannot be).
    bool setAside;
    // Part of the reason the person is given.
    const char* why;
    bool needsNonRoot = false;
};

std::vector<PlaceRow> placeRows() {
    const auto bytes = [](std::string contents) {
        return [contents](const fs::path& path) { support::writeFile(path, contents); };
    };
    return {
        {"valid settings while no descriptor is free", putValid, noFreeDescriptors, false,
         "Too many open files"},
        {"valid settings closed to this user", putValid, closedToThisUser, false, "Permission denied", true},
        {"a folder",
         [](const fs::path& path) {
             fs::create_directory(path);
             support::writeFile(path / "inside", "kept");
         },
         noTrouble, true, "not a regular file"},
        {"a file too large", bytes(settingsText({{"a", 1}, {"filler", std::string(5u << 20, 'x')}})),
         noTrouble, true, "larger than 4194304 bytes"},
        {"damaged XML", bytes("<plist><dict><key>a</key><integer>1</integer>"), noTrouble, true, "line 1"},
        {"a list at the top", bytes("<plist><array><integer>1</integer></array></plist>"), noTrouble, true,
         "the top level is not a dictionary"},
    };
}

// The one file beside `file` that keeps what stood in its place, if any.
std::vector<fs::path> setAsideBeside(const fs::path& file) {
    std::vector<fs::path> found;
    for (const fs::path& path : filesIn(file.parent_path())) {
        if (path.filename().string().starts_with(file.filename().string() + ".damaged-")) {
            found.push_back(path);
        }
    }
    return found;
}

class SettingsFilePlace : public ::testing::TestWithParam<bool> {};

// Only what was read and found to hold no settings is set aside. A file the
// system would not let be read (no descriptor free, permissions) may hold the
// person's settings: it stays where it is, no write goes over it, and the
// changes meanwhile are kept and written with the file's own settings once
// it reads again. Met at the start or by a change being saved, the same.
TEST_P(SettingsFilePlace, OnlyWhatWasReadAndFoundUnusableIsSetAside) {
    const bool atStart = GetParam();
    for (const PlaceRow& row : placeRows()) {
        SCOPED_TRACE(std::string(row.what) + (atStart ? ", met at the start" : ", met by a change"));
        if (row.needsNonRoot && ::geteuid() == 0) {
            continue;  // permissions do not keep the superuser out
        }
        const support::TempDir folder;
        const fs::path path = folder / "Defaults.plist";
        std::unique_ptr<UserDefaults> defaults;
        if (!atStart) {
            // A change that finds the file as it was is saved as usual.
            if (!row.setAside) {
                row.put(path);
            }
            defaults = std::make_unique<UserDefaults>(path);
            if (row.setAside) {
                row.put(path);
            }
        } else {
            row.put(path);
        }
        const std::string before = fs::is_regular_file(path) ? support::readFile(path) : "";

        std::vector<platform::SettingsFileNotice> told;
        const auto listen = [&] {
            defaults->setNoticeHandler([&](const auto& met) { told.push_back(met); });
        };
        if (defaults) {
            listen();
        }
        ::testing::internal::CaptureStderr();
        {
            const std::shared_ptr<void> trouble = row.trouble(path);
            if (atStart) {
                defaults = std::make_unique<UserDefaults>(path);
                listen();
            }
            defaults->setInteger(2, "b");
        }
        const std::string complaint = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(complaint.begin(), complaint.end(), '\n'), 1) << complaint;
        ASSERT_EQ(told.size(), 1u) << complaint;
        const platform::SettingsFileNotice& notice = told[0];
        EXPECT_EQ(notice.file, path);
        EXPECT_THAT(notice.why, HasSubstr(row.why));
        EXPECT_EQ(notice.atStart, atStart);

        const std::vector<fs::path> aside = setAsideBeside(path);
        if (row.setAside) {
            ASSERT_EQ(aside.size(), 1u) << complaint;
            EXPECT_EQ(notice.kind, platform::SettingsFileNotice::Kind::SetAside);
            EXPECT_EQ(notice.keptIn, aside[0]);
            EXPECT_EQ(notice.replaced, !atStart) << "a new file is said only once written";
            if (fs::is_regular_file(aside[0])) {
                EXPECT_TRUE(support::readFile(aside[0]) == before) << "kept as it was";
            }
            EXPECT_EQ(UserDefaults(path).integerForKey("b"), 2) << "the change is written in its place";
        } else {
            EXPECT_EQ(notice.kind, platform::SettingsFileNotice::Kind::Unreadable);
            EXPECT_TRUE(aside.empty()) << "a file that was never read was set aside: " << complaint;
            ASSERT_TRUE(fs::is_regular_file(path)) << "no settings file is left";
            EXPECT_EQ(support::readFile(path), before) << "written over while it could not be read";
            EXPECT_EQ(filesIn(folder.path()), std::vector<fs::path>{path});
        }

        defaults->setInteger(3, "c");
        EXPECT_EQ(told.size(), 1u) << "a write that succeeds has nothing to tell";
        const UserDefaults next(path);
        EXPECT_EQ(next.integerForKey("a"), row.setAside ? 0 : 1) << "the file's own settings";
        EXPECT_EQ(next.integerForKey("b"), 2) << "the change kept while the file could not be read";
        EXPECT_EQ(next.integerForKey("c"), 3);
        EXPECT_EQ(defaults->integerForKey("a"), row.setAside ? 0 : 1) << "the file's settings are in use";
    }
}

INSTANTIATE_TEST_SUITE_P(Doors, SettingsFilePlace, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "AtTheStart" : "AtAChange"; });

// A file set aside by a change leaves its place empty until the change is
// written there; when the disk is full that write fails, and the person must
// not hear that the settings are in a new file that does not exist.
TEST(SettingsFileSetAside, AReplacementThatCouldNotBeWrittenIsNotSaidToBeThere) {
    const support::TempDir folder;
    support::SmallFilesystem disk(folder.path(), 64 * 1024);
    if (!disk.mounted()) {
        GTEST_SKIP() << "no right to mount a small file system";
    }
    const fs::path path = folder / "Defaults.plist";
    UserDefaults defaults(path);
    std::vector<platform::SettingsFileNotice> told;
    defaults.setNoticeHandler([&](const auto& met) { told.push_back(met); });
    const std::string damaged = "<plist><dict><key>a</key>";
    support::writeFile(path, damaged);
    ASSERT_TRUE(disk.fill(folder / "filler"));

    ::testing::internal::CaptureStderr();
    defaults.setInteger(1, "b");
    const std::string complaint = ::testing::internal::GetCapturedStderr();

    ASSERT_EQ(told.size(), 1u) << complaint;
    EXPECT_EQ(told[0].kind, platform::SettingsFileNotice::Kind::SetAside);
    EXPECT_EQ(support::readFile(told[0].keptIn), damaged);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(told[0].replaced) << "said to be written in its place";
    EXPECT_THAT(told[0].replaceFailure, HasSubstr("No space left on device"));

    fs::remove(folder / "filler");
    defaults.setInteger(2, "c");
    const UserDefaults next(path);
    EXPECT_EQ(next.integerForKey("b"), 1) << "the change kept while the disk was full";
    EXPECT_EQ(next.integerForKey("c"), 2);
    EXPECT_EQ(told.size(), 1u);
}

}  // namespace
