/*
 * Checks the wording of the alert built from a settings-file notice in five cases. A file can be
 * unreadable for lack of descriptors, at load or at a change, or damaged, at load, at a change, or
 * at a change on a full disk. Each case is a Meeting: it prepares the file, makes a UserDefaults
 * meet it with a handler collecting notices, and reports the notices and whether the file is then
 * there. The test runs each row in a fresh temporary folder with stderr captured, requires exactly
 * one notice, and checks the alert for phrases that must and must not appear.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Application/Shell/SettingsFileAlert.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/UserDefaults.h"
#include "tests/support/NoFreeDescriptors.h"
#include "tests/support/SmallFilesystem.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using platform::SettingsFileNotice;
using platform::UserDefaults;

// The threads of this process: a limit on descriptors is the whole
// process's, and must not reach a thread that opens files meanwhile.
std::size_t threadsOfThisProcess() {
    // Counts the entries under /proc/self/task, one per thread, which relies on Linux procfs.
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/task")) {
        ++count;
    }
    return count;
}

struct Met {
    std::vector<SettingsFileNotice> notices;
    // Whether the settings file was there once the settings met it.
    bool fileThere = false;
};

// A settings file at `path` met in some way, and what the settings told.
using Meeting = std::function<Met(const fs::path& path)>;

const std::string kValid =
    platform::PropertyList::toXml(platform::PlistValue(platform::PlistDict{{"a", std::int64_t{1}}}));

// Drops the handler, whose lambda refers to the caller's local vector, before that vector goes
// away. symlink_status counts the path itself, so a dangling link still counts as there.
Met told(UserDefaults& defaults, std::vector<SettingsFileNotice>& notices, const fs::path& path) {
    defaults.setNoticeHandler({});
    return {notices, fs::exists(fs::symlink_status(path))};
}

// The descriptor limit is in force only during construction, so the failing read is the load. The
// handler is set only afterwards, yet the test expects that load's notice to reach it.
Met readWithNoFreeDescriptor(const fs::path& path) {
    support::writeFile(path, kValid);
    // With one thread, the process-wide limit cannot starve another thread that opens files
    // meanwhile.
    EXPECT_EQ(threadsOfThisProcess(), 1u);
    std::unique_ptr<UserDefaults> defaults;
    {
        const support::NoFreeDescriptors none;
        EXPECT_TRUE(none.inForce());
        defaults = std::make_unique<UserDefaults>(path);
    }
    std::vector<SettingsFileNotice> notices;
    defaults->setNoticeHandler([&](const auto& notice) { notices.push_back(notice); });
    return told(*defaults, notices, path);
}

// The load succeeds without the limit, and only setInteger runs under it, so the failed read
// belongs to a change.
Met changedWithNoFreeDescriptor(const fs::path& path) {
    support::writeFile(path, kValid);
    UserDefaults defaults(path);
    std::vector<SettingsFileNotice> notices;
    defaults.setNoticeHandler([&](const auto& notice) { notices.push_back(notice); });
    EXPECT_EQ(threadsOfThisProcess(), 1u);
    {
        const support::NoFreeDescriptors none;
        EXPECT_TRUE(none.inForce());
        defaults.setInteger(2, "b");
    }
    return told(defaults, notices, path);
}

// Opening tags with no closing ones, so the file is there but does not parse.
Met damagedAtTheStart(const fs::path& path) {
    support::writeFile(path, "<plist><dict>");
    UserDefaults defaults(path);
    std::vector<SettingsFileNotice> notices;
    defaults.setNoticeHandler([&](const auto& notice) { notices.push_back(notice); });
    return told(defaults, notices, path);
}

// The damaged text is written between construction and the change, so setInteger is what meets it.
Met damagedAtAChange(const fs::path& path) {
    UserDefaults defaults(path);
    std::vector<SettingsFileNotice> notices;
    defaults.setNoticeHandler([&](const auto& notice) { notices.push_back(notice); });
    support::writeFile(path, "<plist><dict>");
    defaults.setInteger(2, "b");
    return told(defaults, notices, path);
}

// Mounts a file system of 64 * 1024 = 65536 bytes over the folder. When it cannot be mounted, an
// empty Met comes back, and the test skips the row.
Met damagedAtAChangeOnAFullDisk(const fs::path& path) {
    support::SmallFilesystem disk(path.parent_path(), 64 * 1024);
    if (!disk.mounted()) {
        return {};
    }
    UserDefaults defaults(path);
    std::vector<SettingsFileNotice> notices;
    defaults.setNoticeHandler([&](const auto& notice) { notices.push_back(notice); });
    support::writeFile(path, "<plist><dict>");
    // Filling comes after the damaged file is written, so that file fits and the save at the
    // change finds no space.
    EXPECT_TRUE(disk.fill(path.parent_path() / "filler"));
    defaults.setInteger(2, "b");
    return told(defaults, notices, path);
}

// `what` labels the row in SCOPED_TRACE; `said` and `neverSaid` are substrings the alert's
// informative text must and must not contain.
struct WordsRow {
    const char* what;
    Meeting meet;
    std::vector<const char*> said;
    std::vector<const char*> neverSaid;
};

// Each sheet says what happened to the settings file and what that means
// for the settings in use: a file that could not be read is not called
// damaged or said to be kept elsewhere, and a new file is named only once
// it is there.
TEST(SettingsFileAlert, SaysWhatBecameOfTheSettingsFile) {
    const WordsRow rows[] = {
        {"valid settings the system would not open at the start",
         readWithNoFreeDescriptor,
         {"could not be read (", "Too many open files", "starts with its default settings", "left as it is",
          "nothing is saved over it", "kept for this run"},
         {"kept unchanged in", "new file", "as settings"}},
        {"valid settings the system would not open at a change",
         changedWithNoFreeDescriptor,
         {"could not be read (", "Too many open files", "the change was not saved", "left as it is",
          "kept for this run"},
         {"kept unchanged in", "new file", "default settings"}},
        {"damaged settings at the start",
         damagedAtTheStart,
         {"could not be read as settings", "kept unchanged in", "starts with its default settings"},
         {"new file", "could not be saved"}},
        {"damaged settings at a change",
         damagedAtAChange,
         {"could not be read as settings", "kept unchanged in", "saved to a new file in its place"},
         {"default settings", "could not be saved"}},
        {"damaged settings at a change on a full disk",
         damagedAtAChangeOnAFullDisk,
         {"could not be read as settings", "kept unchanged in", "could not be saved in its place",
          "No space left on device", "tried again at the next change"},
         {"new file", "default settings"}},
    };
    for (const WordsRow& row : rows) {
        SCOPED_TRACE(row.what);
        const support::TempDir folder;
        // The settings' own stderr output is captured and thrown away so it does not mix with test
        // output.
        testing::internal::CaptureStderr();
        const Met met = row.meet(folder / "Defaults.plist");
        testing::internal::GetCapturedStderr();
        // Only the full-disk row may come back without notices, which happens when its mount
        // failed. Any other empty row fails the size assertion below.
        if (met.notices.empty() && std::string(row.what).ends_with("full disk")) {
            continue;  // no right to mount a small file system
        }
        ASSERT_EQ(met.notices.size(), 1u);
        const platform::Alert alert = scrivloom::settingsFileAlert(met.notices[0]);
        const QString words = alert.informativeText;
        EXPECT_EQ(alert.messageText, QStringLiteral("The settings file could not be read."));
        EXPECT_TRUE(words.contains(QString::fromStdString((folder / "Defaults.plist").string())))
            << words.toStdString();
        for (const char* said : row.said) {
            EXPECT_TRUE(words.contains(QString::fromUtf8(said))) << said << " in: " << words.toStdString();
        }
        for (const char* never : row.neverSaid) {
            EXPECT_FALSE(words.contains(QString::fromUtf8(never))) << never << " in: " << words.toStdString();
        }
        // Any text that speaks of a new file must have left a file on disk.
        if (words.contains(QStringLiteral("new file"))) {
            EXPECT_TRUE(met.fileThere) << "a new file is said to be there: " << words.toStdString();
        }
    }
}

}  // namespace
