/*
 * Tests a settings store that keeps property-list values in a single file, checking several areas.
 * These include round trips between instances and with Python's plistlib, file and folder modes,
 * and setting aside damaged, oversized or non-regular files. They also cover typed getter
 * conversions, counters, deferred saves, observers and the process-wide standard instance. Most
 * tests write through one instance and check the disk by building a fresh instance on the same
 * path. Tests that expect a complaint capture standard error around the call and count newlines to
 * prove exactly one line was printed. Notices reach a handler installed with setNoticeHandler, and
 * their fields are checked directly.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/UserDefaults.h"
#include "tests/Platform/Foundation/PlistTestSupport.h"
#include "tests/Platform/Foundation/Python.h"
#include "tests/support/TempDir.h"

namespace {

using namespace plisttest;
using platform::UserDefaults;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Limits the conversion and counter tests expect values to clamp to, e.g. a stored real 1e30 reads
// back as kInt64Max rather than wrapping.
constexpr auto kInt64Max = std::numeric_limits<std::int64_t>::max();
constexpr auto kInt64Min = std::numeric_limits<std::int64_t>::min();

// Sorting gives a stable order to compare against expected vectors and to index. "Defaults.plist"
// sorts before "Defaults.plist.damaged-…" because a prefix sorts first, so in a two-entry folder
// the set-aside copy is the second entry.
std::vector<std::filesystem::path> filesIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Members initialise in declaration order, so dir exists before file is built from it; each test
// gets its own fixture and therefore its own folder.
class UserDefaultsTest : public ::testing::Test {
protected:
    support::TempDir dir;
    std::filesystem::path file = dir / "Defaults.plist";
};

// Covers every value kind: integer, bool, real, text, nested array, date and data. The inner block
// destroys the writer before the reader is built, so the test passes whether values are saved per
// call or at destruction.
TEST_F(UserDefaultsTest, WhatOneInstanceWritesTheNextReads) {
    const PlistValue list = PlistArray{1, "two", PlistDict{{"three", 3.0}}};
    const PlistDate when = at(2026, 12, 12);
    {
        UserDefaults first(file);
        first.setInteger(42, "count");
        first.setBool(true, "enabled");
        first.setDouble(2.5, "ratio");
        // Non-ASCII text checks that the string survives writing and reading unchanged.
        first.setString("Grüße", "greeting");
        first.setValue(list, "list");
        first.setValue(when, "when");
        first.setValue(PlistData{0, 255}, "blob");
    }
    UserDefaults second(file);
    EXPECT_EQ(second.integerForKey("count"), 42);
    EXPECT_TRUE(second.boolForKey("enabled"));
    EXPECT_EQ(second.doubleForKey("ratio"), 2.5);
    EXPECT_EQ(second.stringForKey("greeting"), "Grüße");
    EXPECT_EQ(second.objectForKey("list"), list);
    EXPECT_EQ(second.objectForKey("when"), PlistValue(when));
    EXPECT_EQ(second.objectForKey("blob"), PlistValue(PlistData{0, 255}));
}

// Five saves in a row must still leave only the settings file itself in the folder, with mode 0600
// on the file.
TEST_F(UserDefaultsTest, TheFileIsPrivateAndNothingElseIsLeftInTheFolder) {
    UserDefaults defaults(file);
    for (int i = 0; i < 5; ++i) {
        defaults.setInteger(i, "step");
    }
    EXPECT_EQ(std::filesystem::status(file).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // The containing folder is expected to have exactly owner_all, i.e. 0700, not merely to
    // include it.
    EXPECT_EQ(std::filesystem::status(dir.path()).permissions(), std::filesystem::perms::owner_all);
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::filesystem::path>{file});
}

// Both missing parents "a" and "b" must be created, and the innermost one is checked for mode
// 0700.
TEST_F(UserDefaultsTest, CreatesTheFolderOfTheFileWhenMissing) {
    const auto nested = dir / "a" / "b" / "Defaults.plist";
    UserDefaults defaults(nested);
    defaults.setBool(true, "flag");
    EXPECT_TRUE(UserDefaults(nested).boolForKey("flag"));
    EXPECT_EQ(std::filesystem::status(dir / "a" / "b").permissions(), std::filesystem::perms::owner_all);
}

// plistlib prints booleans as False and compares text exactly. Reading back 'a & b' therefore
// shows the ampersand was escaped correctly when written, and the sorted items give a fixed
// expected line.
TEST_F(UserDefaultsTest, PythonReadsTheSettingsFile) {
    if (!support::pythonAvailable()) {
        GTEST_SKIP() << "python3 is not installed";
    }
    UserDefaults defaults(file);
    defaults.setInteger(7, "command_run_Trim");
    defaults.setString("a & b", "defaultTrimChars");
    defaults.setBool(false, "showsLineNumbers");
    const std::string seen = support::runPython(
        "import plistlib, sys\nprint(sorted(plistlib.load(open(sys.argv[1], 'rb')).items()))\n",
        {file.string()});
    EXPECT_EQ(seen,
              "[('command_run_Trim', 7), ('defaultTrimChars', 'a & b'), ('showsLineNumbers', False)]\n");
}

// plistlib.dump writes XML by default, so this checks the reader against a property list produced
// by another writer.
TEST_F(UserDefaultsTest, ReadsASettingsFileThatPythonWrote) {
    if (!support::pythonAvailable()) {
        GTEST_SKIP() << "python3 is not installed";
    }
    support::runPython(
        "import plistlib, sys\n"
        "plistlib.dump({'baseFontSize': 18, 'linkMode': 'x', 'userSyncEnabled': True}, open(sys.argv[1], "
        "'wb'))\n",
        {file.string()});
    UserDefaults defaults(file);
    EXPECT_EQ(defaults.integerForKey("baseFontSize"), 18);
    EXPECT_EQ(defaults.stringForKey("linkMode"), "x");
    EXPECT_TRUE(defaults.boolForKey("userSyncEnabled"));
}

// Each damage gets its own folder so the expectation of exactly one remaining entry is exact. The
// cases include plain text, XML cut short before its closing tags, a top-level array instead of a
// dictionary, an integer element holding letters, and an empty file.
TEST_F(UserDefaultsTest, ADamagedFileIsMovedAsideAndTheSettingsStartEmpty) {
    const std::string_view damages[] = {
        "not a property list",
        "<?xml version=\"1.0\"?><plist><dict><key>a</key><integer>1</integer>",
        "<plist><array><integer>1</integer></array></plist>",
        "<plist><dict><key>a</key><integer>x</integer></dict></plist>",
        "bplist00\x01\x02",
        "<plist><dict><key>a</key><string>\xff</string></dict></plist>",
        "",
    };
    for (const std::string_view damage : damages) {
        const support::TempDir folder;
        const auto path = folder / "Defaults.plist";
        // writeFile takes a std::string, so the view is copied.
        support::writeFile(path, std::string(damage));
        ::testing::internal::CaptureStderr();
        // The damage is found while constructing, so the one-line complaint must be printed inside
        // this capture.
        UserDefaults defaults(path);
        const std::string complaint = ::testing::internal::GetCapturedStderr();

        // After the set-aside, the settings start empty, so "a" from the damaged text is never
        // seen.
        EXPECT_FALSE(defaults.objectForKey("a").has_value()) << damage;
        const auto files = filesIn(folder.path());
        // ASSERT rather than EXPECT because files[0] is read next. A single entry means the
        // damaged file was moved away, not copied, and no new file was written yet.
        ASSERT_EQ(files.size(), 1u) << damage;
        EXPECT_THAT(files[0].filename().string(), StartsWith("Defaults.plist.damaged-"));
        // The set-aside copy must hold the damaged bytes unchanged.
        EXPECT_EQ(support::readFile(files[0]), damage);
        // The one-line complaint names both where the file was and where it now is.
        EXPECT_THAT(complaint, HasSubstr(path.string()));
        EXPECT_THAT(complaint, HasSubstr(files[0].string()));
        EXPECT_EQ(std::count(complaint.begin(), complaint.end(), '\n'), 1) << complaint;

        // The first change writes a fresh settings file beside the copy, and the copy must stay as
        // it was.
        defaults.setInteger(1, "a");
        EXPECT_EQ(UserDefaults(path).integerForKey("a"), 1);
        EXPECT_EQ(support::readFile(files[0]), damage) << "the damaged copy is kept";
    }
}

// A real property list of at least `bytes` bytes holding "a" = 1.
std::string settingsOfSize(std::size_t bytes) {
    PlistDict settings;
    settings.insert_or_assign("a", PlistValue(std::int64_t{1}));
    // A filler of 'x' characters needs no XML escaping, so it adds exactly `bytes` characters to
    // the document.
    settings.insert_or_assign("filler", PlistValue(std::string(bytes, 'x')));
    return platform::PropertyList::toXml(PlistValue(std::move(settings)));
}

// A settings file far larger than any the application writes, though a
// valid property list, is set aside as a damaged one is, with the same
// notice: reading it (and merging it again at every change) would hold the
// start and every change for seconds. One of the largest size still loads.
TEST_F(UserDefaultsTest, ASettingsFileLargerThanAnyWrittenIsSetAsideAsADamagedOneIs) {
    // 16u << 20 is 16 × 1,048,576 = 16,777,216 filler bytes. The test expects this to exceed
    // kLargestSettingsFile, since the file is set aside.
    const std::string oversized = settingsOfSize(16u << 20);
    support::writeFile(file, oversized);
    ::testing::internal::CaptureStderr();
    UserDefaults defaults(file);
    const std::string complaint = ::testing::internal::GetCapturedStderr();

    EXPECT_FALSE(defaults.objectForKey("a").has_value());
    const auto files = filesIn(dir.path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_THAT(files[0].filename().string(), StartsWith("Defaults.plist.damaged-"));
    // EXPECT_TRUE on a comparison keeps a failure from printing both multi-megabyte strings.
    EXPECT_TRUE(support::readFile(files[0]) == oversized) << "the file is kept as it was";
    // The complaint states the limit as "larger than N bytes", with N the value of
    // kLargestSettingsFile.
    EXPECT_THAT(complaint,
                HasSubstr("larger than " + std::to_string(platform::kLargestSettingsFile) + " bytes"));
    EXPECT_THAT(complaint, HasSubstr(files[0].string()));
    EXPECT_EQ(std::count(complaint.begin(), complaint.end(), '\n'), 1) << complaint;
    defaults.setInteger(2, "a");
    EXPECT_EQ(UserDefaults(file).integerForKey("a"), 2);

    // Starts 2000 bytes under the limit and then pads with newlines just before the closing tag,
    // so the document stays valid and reaches the limit exactly. For example, if the XML came to
    // limit − 1,800 bytes, 1,800 newlines are inserted. This requires the markup around the filler
    // to stay under 2000 bytes.
    std::string largest = settingsOfSize(platform::kLargestSettingsFile - 2000);
    largest.insert(largest.rfind("</plist>"), platform::kLargestSettingsFile - largest.size(), '\n');
    ASSERT_EQ(largest.size(), platform::kLargestSettingsFile);
    const support::TempDir folder;
    support::writeFile(folder / "Defaults.plist", largest);
    // A file of exactly kLargestSettingsFile bytes still loads, so the limit is inclusive.
    EXPECT_EQ(UserDefaults(folder / "Defaults.plist").integerForKey("a"), 1);
}

// Settings that would make the file larger than the application reads are
// kept for the run but not written: the file keeps what it had, and the next
// start reads it instead of setting it aside.
TEST_F(UserDefaultsTest, SettingsThatWouldOutgrowTheFileAreKeptForTheRunAndNotWritten) {
    UserDefaults defaults(file);
    std::vector<platform::SettingsFileNotice> told;
    // The handler records each notice by value so its fields can be checked after the calls.
    defaults.setNoticeHandler([&](const auto& met) { told.push_back(met); });
    defaults.setInteger(1, "a");
    ::testing::internal::CaptureStderr();
    // A text value of kLargestSettingsFile characters plus the XML around it must exceed the
    // limit. The save is refused, but the value stays readable in memory.
    defaults.setString(std::string(platform::kLargestSettingsFile, 'x'), "huge");
    // Both later saves also fail while "huge" is held, yet the newline count below expects only
    // one line for all three failures.
    defaults.setInteger(2, "b");
    defaults.setInteger(3, "b");
    const std::string complaint = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(defaults.stringForKey("huge")->size(), platform::kLargestSettingsFile);
    EXPECT_THAT(complaint, HasSubstr("Could not save settings"));
    EXPECT_THAT(complaint,
                HasSubstr("larger than " + std::to_string(platform::kLargestSettingsFile) + " bytes"));
    EXPECT_EQ(std::count(complaint.begin(), complaint.end(), '\n'), 1) << complaint;
    // Told where the person looks, once rather than at every save it stops.
    ASSERT_EQ(told.size(), 1u);
    // The refusal is a TooLargeToWrite notice naming the settings file, and its reason mentions
    // the limit.
    EXPECT_EQ(told[0].kind, platform::SettingsFileNotice::Kind::TooLargeToWrite);
    EXPECT_EQ(told[0].file, file);
    EXPECT_THAT(told[0].why, HasSubstr(std::to_string(platform::kLargestSettingsFile)));
    // The disk still holds what was there before "huge", so a fresh instance reads "a" = 1 and no
    // "huge".
    UserDefaults again(file);
    EXPECT_EQ(again.integerForKey("a"), 1);
    EXPECT_FALSE(again.objectForKey("huge").has_value());
    // A refused write sets nothing aside, unlike an oversized file met when reading.
    EXPECT_EQ(filesIn(dir.path()).size(), 1u) << "nothing set aside";

    // Once the settings are saved again, a second time is a new failure.
    defaults.removeObject("huge");
    // Removing "huge" brings the settings under the limit. That save writes everything held back
    // meanwhile, including "b" = 3.
    EXPECT_EQ(UserDefaults(file).integerForKey("b"), 3) << "the changes kept are saved";
    ::testing::internal::CaptureStderr();
    defaults.setString(std::string(platform::kLargestSettingsFile, 'y'), "huge");
    ::testing::internal::GetCapturedStderr();
    // After a successful save, the next refusal counts as new and is reported again, making two
    // notices in all.
    EXPECT_EQ(told.size(), 2u);
}

// Each round damages the file again and opens it. All three damaged copies must survive under
// distinct names, and contents are sorted because the naming suffix is not relied on.
TEST_F(UserDefaultsTest, EachDamagedFileGetsItsOwnName) {
    for (int i = 0; i < 3; ++i) {
        support::writeFile(file, "damage " + std::to_string(i));
        ::testing::internal::CaptureStderr();
        UserDefaults defaults(file);
        ::testing::internal::GetCapturedStderr();
    }
    const auto files = filesIn(dir.path());
    ASSERT_EQ(files.size(), 3u);
    std::vector<std::string> contents;
    for (const auto& path : files) {
        contents.push_back(support::readFile(path));
    }
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"damage 0", "damage 1", "damage 2"}));
}

TEST_F(UserDefaultsTest, AFileThatCannotBeSavedKeepsTheValuesInMemory) {
    // A plain file stands where the settings' folder must be, so every save of this instance
    // fails.
    support::writeFile(dir / "blocker", "a file where a folder should be");
    UserDefaults defaults(dir / "blocker" / "Defaults.plist");
    ::testing::internal::CaptureStderr();
    // Two failing saves in a row print one line between them, while the latest value stays
    // readable in memory.
    defaults.setInteger(5, "count");
    defaults.setInteger(6, "count");
    const std::string complaint = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(defaults.integerForKey("count"), 6);
    EXPECT_THAT(complaint, HasSubstr("Could not save settings"));
    EXPECT_EQ(std::count(complaint.begin(), complaint.end(), '\n'), 1)
        << "reported once, not for every change";
}

// Reading a link to an endless device to its end would not finish, and opening a named pipe for
// reading can block until a writer appears. Both must be detected as not regular and set aside at
// construction.
TEST_F(UserDefaultsTest, ASettingsFileThatIsNoRegularFileIsSetAsideWithoutBlockingTheStart) {
    // A link to an endless device or a named pipe must neither fill memory nor hang.
    const auto makeZeros = [](const std::filesystem::path& path) {
        std::filesystem::create_symlink("/dev/zero", path);
    };
    const auto makePipe = [](const std::filesystem::path& path) {
        // ASSERT inside the lambda is allowed because gtest's fatal assertions need a function
        // returning void.
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    };
    // Wrapping in std::function lets the two differently typed lambdas share one initializer list.
    for (const auto& make : {std::function<void(const std::filesystem::path&)>(makeZeros),
                             std::function<void(const std::filesystem::path&)>(makePipe)}) {
        const support::TempDir folder;
        const auto path = folder / "Defaults.plist";
        make(path);
        ::testing::internal::CaptureStderr();
        UserDefaults defaults(path);
        const std::string complaint = ::testing::internal::GetCapturedStderr();
        EXPECT_THAT(complaint, HasSubstr("not a regular file"));
        EXPECT_EQ(std::count(complaint.begin(), complaint.end(), '\n'), 1) << complaint;
        defaults.setInteger(3, "a");
        EXPECT_EQ(UserDefaults(path).integerForKey("a"), 3);
        // The folder ends with two entries: the odd entry under its set-aside name and the newly
        // written settings file.
        EXPECT_EQ(filesIn(folder.path()).size(), 2u) << "the odd file is kept beside the new one";
    }
}

// What may come to stand in the settings file's place while the settings are
// in use (another program, a restore from a backup), and how to tell it is
// still what was put there.
struct Stranger {
    // Label added to each failure message so a failing case can be identified.
    const char* what;
    // Creates the stranger at the given path.
    std::function<void(const std::filesystem::path&)> put;
    // Checks that the entry at a path is still the stranger unchanged; it is used on the set-aside
    // copy.
    std::function<bool(const std::filesystem::path&)> isIt;
};

std::vector<Stranger> strangers() {
    // Builds a stranger from file contents. symlink_status makes isIt require the entry itself to
    // be a regular file, not a link to one.
    const auto bytes = [](const char* what, std::string contents) {
        return Stranger{what,
                        [contents](const std::filesystem::path& path) { support::writeFile(path, contents); },
                        [contents](const std::filesystem::path& path) {
                            return std::filesystem::is_regular_file(std::filesystem::symlink_status(path)) &&
                                   support::readFile(path) == contents;
                        }};
    };
    PlistDict large;
    // 5u << 20 is 5,242,880 characters, labelled as larger than any written; both tests expect it
    // to be set aside.
    large.insert_or_assign("extra", PlistValue(std::string(5u << 20, 'x')));
    return {
        bytes("a property list larger than any written",
              platform::PropertyList::toXml(PlistValue(std::move(large)))),
        bytes("a property list cut short", "<plist><dict><key>extra</key><integer>1</integer>"),
        bytes("a list where the settings belong", "<plist><array><string>extra</string></array></plist>"),
        {"a link that leads to itself",
         [](const std::filesystem::path& path) { std::filesystem::create_symlink(path.filename(), path); },
         [](const std::filesystem::path& path) {
             // The link target is the relative name "Defaults.plist", so the link points at
             // itself. Once moved to its damaged name, the link's text still reads
             // "Defaults.plist", and isIt checks only that text, never following it.
             return std::filesystem::is_symlink(path) &&
                    std::filesystem::read_symlink(path) == std::filesystem::path("Defaults.plist");
         }},
        {"a named pipe",
         [](const std::filesystem::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
         [](const std::filesystem::path& path) {
             // symlink_status inspects the entry itself, so checking for a pipe never opens it.
             return std::filesystem::is_fifo(std::filesystem::symlink_status(path));
         }},
        {"a folder",
         [](const std::filesystem::path& path) {
             // A file inside the folder lets isIt prove the folder was moved whole, contents
             // included.
             std::filesystem::create_directory(path);
             support::writeFile(path / "inside", "kept");
         },
         [](const std::filesystem::path& path) { return support::readFile(path / "inside") == "kept"; }},
    };
}

// A settings file that cannot be read as settings is never written over:
// one that appears while the settings are in use is set aside at the next
// change as the start sets it aside, untouched, and the change is written in
// its place over what this process knew.
TEST_F(UserDefaultsTest, AnUnreadableFileThatAppearsWhileRunningIsSetAsideBeforeTheNextWrite) {
    // For each stranger, a normal file is written first, then deleted and replaced behind the
    // store's back. The next change must set the stranger aside and write "a" and "b" from memory
    // in its place.
    for (const Stranger& stranger : strangers()) {
        const support::TempDir folder;
        const auto path = folder / "Defaults.plist";
        UserDefaults defaults(path);
        std::vector<platform::SettingsFileNotice> told;
        defaults.setNoticeHandler([&](const auto& met) { told.push_back(met); });
        defaults.setInteger(1, "a");
        std::filesystem::remove(path);
        stranger.put(path);

        ::testing::internal::CaptureStderr();
        defaults.setInteger(2, "b");
        const std::string complaint = ::testing::internal::GetCapturedStderr();
        // Exactly one notice, and it comes from the change, not the start.
        ASSERT_EQ(told.size(), 1u) << stranger.what;
        EXPECT_FALSE(told[0].atStart);
        EXPECT_TRUE(told[0].replaced) << stranger.what << ": the change was written in its place";

        const auto files = filesIn(folder.path());
        EXPECT_EQ(files.size(), 2u) << stranger.what;
        // continue instead of ASSERT so the remaining strangers still run; indexing the second
        // entry needs two entries.
        if (files.size() != 2u) {
            continue;
        }
        // Sorting puts "Defaults.plist" before its longer damaged name, so the second entry is the
        // set-aside one.
        const std::filesystem::path& aside = files[1];
        EXPECT_THAT(aside.filename().string(), StartsWith("Defaults.plist.damaged-")) << stranger.what;
        EXPECT_TRUE(stranger.isIt(aside)) << stranger.what << ": kept as it was";
        // Reading "a" = 1 shows the written file came from memory, because the stranger carried no
        // "a".
        UserDefaults again(path);
        EXPECT_EQ(again.integerForKey("a"), 1) << stranger.what;
        EXPECT_EQ(again.integerForKey("b"), 2) << stranger.what;
        EXPECT_THAT(complaint, HasSubstr(path.string())) << stranger.what;
        EXPECT_THAT(complaint, HasSubstr(aside.string())) << stranger.what;
        EXPECT_EQ(std::count(complaint.begin(), complaint.end(), '\n'), 1) << complaint;
    }
}

// The start meets each of them as a change does: set aside, told once.
TEST_F(UserDefaultsTest, WhatCannotBeReadAsSettingsAtTheStartIsSetAsideAndToldOnce) {
    // The stranger is already in place when the store is built, so it is met and set aside during
    // construction.
    for (const Stranger& stranger : strangers()) {
        const support::TempDir folder;
        const auto path = folder / "Defaults.plist";
        stranger.put(path);
        ::testing::internal::CaptureStderr();
        UserDefaults defaults(path);
        ::testing::internal::GetCapturedStderr();

        std::vector<platform::SettingsFileNotice> told;
        // Installing a handler delivers the notice held since construction at once, which is why
        // the count is checked right after.
        defaults.setNoticeHandler([&](const auto& met) { told.push_back(met); });
        ASSERT_EQ(told.size(), 1u) << stranger.what;
        EXPECT_EQ(told[0].kind, platform::SettingsFileNotice::Kind::SetAside);
        EXPECT_TRUE(told[0].atStart) << "nothing is written in its place before a change";
        EXPECT_FALSE(told[0].replaced);
        EXPECT_EQ(told[0].file, path);
        EXPECT_THAT(told[0].keptIn.filename().string(), StartsWith("Defaults.plist.damaged-"));
        EXPECT_TRUE(stranger.isIt(told[0].keptIn)) << stranger.what;
        EXPECT_FALSE(told[0].why.empty());
        // moveFailure is expected to be empty here because the move succeeded.
        EXPECT_EQ(told[0].moveFailure, "");
        // Even where the stranger held a readable "extra", nothing from it is loaded.
        EXPECT_FALSE(defaults.objectForKey("extra").has_value()) << stranger.what;

        defaults.setInteger(3, "a");
        EXPECT_EQ(UserDefaults(path).integerForKey("a"), 3) << stranger.what;
        EXPECT_EQ(filesIn(folder.path()).size(), 2u) << stranger.what;
        // Installing a handler again must not deliver the same notice a second time.
        defaults.setNoticeHandler([&](const auto& met) { told.push_back(met); });
        EXPECT_EQ(told.size(), 1u) << stranger.what << ": told once";
    }
}

// Files set aside while no one listens wait for the next listener; each is
// told to one of them only.
TEST_F(UserDefaultsTest, AFileSetAsideWhileNoOneListensIsToldToTheNextListener) {
    // The first handler hears the set-aside when the change is written. The second damage is found
    // while no handler is installed, is held, and is given to the next handler only.
    UserDefaults defaults(file);
    std::vector<std::filesystem::path> first;
    defaults.setNoticeHandler([&](const auto& met) { first.push_back(met.keptIn); });
    // Damages the file behind the store's back, so the next save meets it.
    support::writeFile(file, "damaged once");
    ::testing::internal::CaptureStderr();
    defaults.setInteger(1, "a");
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(support::readFile(first[0]), "damaged once");

    // An empty handler means no one is listening.
    defaults.setNoticeHandler({});
    support::writeFile(file, "damaged twice");
    // The deferred value is written by flush(), and that write is where the second damage is met.
    defaults.setValueSavingLater(PlistValue(2), "a");
    defaults.flush();
    ::testing::internal::GetCapturedStderr();
    std::vector<std::filesystem::path> second;
    defaults.setNoticeHandler([&](const auto& met) { second.push_back(met.keptIn); });
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(support::readFile(second[0]), "damaged twice");
    // The first handler was removed, so it gets nothing further.
    EXPECT_EQ(first.size(), 1u);
    EXPECT_EQ(UserDefaults(file).integerForKey("a"), 2);
}

// 18446744073709551615 exceeds the int64 maximum of 9,223,372,036,854,775,807, and the negative
// one is below the minimum. Both are expected as reals, with no complaint and nothing set aside.
// The spaces around the negative integer must be tolerated.
TEST_F(UserDefaultsTest, IntegersBeyondSixtyFourBitsReadAsRealsAndKeepTheRest) {
    support::writeFile(file,
                       "<plist><dict><key>huge</key><integer>18446744073709551615</integer>"
                       "<key>small</key><integer> -99999999999999999999 </integer>"
                       "<key>kept</key><string>yes</string></dict></plist>");
    ::testing::internal::CaptureStderr();
    UserDefaults defaults(file);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(defaults.objectForKey("huge"), PlistValue(18446744073709551615.0));
    EXPECT_EQ(defaults.objectForKey("small"), PlistValue(-99999999999999999999.0));
    EXPECT_EQ(defaults.stringForKey("kept"), "yes");
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::filesystem::path>{file});
}

// Each instance's save must merge into the file's current contents and apply only its own changes.
// The command-line instance never saw "fromApplication" in memory, yet must not drop it. The
// application's later save must neither restore the key the other removed nor lose
// "fromCommandLine".
TEST_F(UserDefaultsTest, TwoInstancesOnOneFileKeepEachOthersChanges) {
    // The application and a command-line run share one settings file.
    UserDefaults application(file);
    application.setString("kept", "removed later");
    UserDefaults commandLine(file);
    application.setInteger(1, "fromApplication");
    commandLine.setInteger(2, "fromCommandLine");
    commandLine.removeObject("removed later");
    application.setInteger(3, "fromApplicationAgain");

    UserDefaults next(file);
    EXPECT_EQ(next.integerForKey("fromApplication"), 1);
    EXPECT_EQ(next.integerForKey("fromCommandLine"), 2);
    EXPECT_EQ(next.integerForKey("fromApplicationAgain"), 3);
    EXPECT_FALSE(next.objectForKey("removed later").has_value());
    // A writer also sees what the other wrote before it.
    EXPECT_EQ(application.integerForKey("fromCommandLine"), 2);
}

// The settings file is a link to a file elsewhere with mode 0644.
TEST_F(UserDefaultsTest, ALinkedSettingsFileIsWrittenThroughTheLinkAndKeepsItsMode) {
    const support::TempDir elsewhere;
    const auto target = elsewhere / "shared.plist";
    support::writeFile(target, "<plist><dict/></plist>");
    std::filesystem::permissions(
        target, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                    std::filesystem::perms::group_read | std::filesystem::perms::others_read);
    std::filesystem::create_symlink(target, file);
    // Saving must write through to the target and keep the link. It must also keep the target's
    // mode rather than reset it to 0600.
    UserDefaults(file).setInteger(7, "linked");
    EXPECT_TRUE(std::filesystem::is_symlink(file));
    EXPECT_EQ(UserDefaults(target).integerForKey("linked"), 7);
    // Masking with perms::all compares only the permission bits.
    EXPECT_EQ(std::filesystem::status(target).permissions() & std::filesystem::perms::all,
              std::filesystem::perms(0644));
}

// Registered values act as a fallback under set values. dictionaryRepresentation merges both with
// set values winning, removing a set value shows the registered one again, and registering a key
// again replaces only that key.
TEST_F(UserDefaultsTest, RegisteredValuesShowUntilAValueIsSet) {
    UserDefaults defaults(file);
    defaults.registerDefaults({{"baseFontSize", 16}, {"linkMode", "auto"}});
    EXPECT_EQ(defaults.integerForKey("baseFontSize"), 16);

    defaults.setInteger(20, "baseFontSize");
    EXPECT_EQ(defaults.integerForKey("baseFontSize"), 20);
    EXPECT_EQ(defaults.dictionaryRepresentation(), (PlistDict{{"baseFontSize", 20}, {"linkMode", "auto"}}));

    defaults.removeObject("baseFontSize");
    EXPECT_EQ(defaults.integerForKey("baseFontSize"), 16);

    defaults.registerDefaults({{"baseFontSize", 12}});
    EXPECT_EQ(defaults.integerForKey("baseFontSize"), 12);
    EXPECT_EQ(defaults.stringForKey("linkMode"), "auto");
}

// The inner block ends the instance before the file is read, so any save at destruction is
// included.
TEST_F(UserDefaultsTest, RegisteredValuesAreNeverWritten) {
    {
        UserDefaults defaults(file);
        defaults.registerDefaults({{"registered", true}});
        defaults.setBool(true, "chosen");
    }
    EXPECT_THAT(support::readFile(file), ::testing::Not(HasSubstr("registered")));
    UserDefaults next(file);
    EXPECT_FALSE(next.objectForKey("registered").has_value());
    EXPECT_TRUE(next.boolForKey("chosen"));
}

// A default-constructed PlistValue acts as removal, both in memory and in the saved file.
TEST_F(UserDefaultsTest, SettingNothingRemovesTheKey) {
    UserDefaults defaults(file);
    defaults.setString("x", "key");
    defaults.setValue(PlistValue(), "key");
    EXPECT_FALSE(defaults.objectForKey("key").has_value());
    EXPECT_FALSE(UserDefaults(file).objectForKey("key").has_value());
}

// The getter results expected for one stored value. A text of nullopt means stringForKey returns
// nothing for that kind.
struct ConversionRow {
    std::string_view name;
    PlistValue stored;
    std::int64_t integer;
    double real;
    bool flag;
    std::optional<std::string> text;
};

// Examples from the table: reals truncate toward zero (2.75 → 2, −2.75 → −2) and clamp beyond the
// int64 range. Text reads its leading number, so "12abc" → 12, " 7" → 7, and "1e3" is 1 as an
// integer but 1000.0 as a real. "inf" reads as 0. "YES", "Y" and "true" are true while "yesterday"
// is false. Whole reals print without a point ("3"), and bools give no text.
TEST_F(UserDefaultsTest, TypedGettersConvertLikeSettingsDo) {
    const PlistDate date = at(2026, 1, 1);
    const ConversionRow rows[] = {
        {"integer", 12, 12, 12.0, true, "12"},
        {"zero", 0, 0, 0.0, false, "0"},
        {"negative", -3, -3, -3.0, true, "-3"},
        {"real", 2.75, 2, 2.75, true, "2.75"},
        {"negative real", -2.75, -2, -2.75, true, "-2.75"},
        {"whole real", 3.0, 3, 3.0, true, "3"},
        {"huge real", 1e30, kInt64Max, 1e30, true, "1e+30"},
        {"hugely negative real", -1e30, kInt64Min, -1e30, true, "-1e+30"},
        {"zero real", 0.0, 0, 0.0, false, "0"},
        {"true", true, 1, 1.0, true, std::nullopt},
        {"false", false, 0, 0.0, false, std::nullopt},
        {"number text", "12", 12, 12.0, true, "12"},
        {"number then letters", "12abc", 12, 12.0, true, "12abc"},
        {"letters", "abc", 0, 0.0, false, "abc"},
        {"spaced number", " 7", 7, 7.0, true, " 7"},
        {"exponent", "1e3", 1, 1000.0, true, "1e3"},
        {"decimal text", "2.5", 2, 2.5, true, "2.5"},
        {"signed text", "-4x", -4, -4.0, true, "-4x"},
        {"zero text", "0", 0, 0.0, false, "0"},
        {"empty text", "", 0, 0.0, false, ""},
        {"huge text", "99999999999999999999", kInt64Max, 1e20, true, "99999999999999999999"},
        {"hugely negative text", "-99999999999999999999", kInt64Min, -1e20, true, "-99999999999999999999"},
        {"YES", "YES", 0, 0.0, true, "YES"},
        {"yes", "yes", 0, 0.0, true, "yes"},
        {"Y", "Y", 0, 0.0, true, "Y"},
        {"true text", "true", 0, 0.0, true, "true"},
        {"TRUE", "TRUE", 0, 0.0, true, "TRUE"},
        {"NO", "NO", 0, 0.0, false, "NO"},
        {"false text", "false", 0, 0.0, false, "false"},
        {"yesterday", "yesterday", 0, 0.0, false, "yesterday"},
        {"infinity text", "inf", 0, 0.0, false, "inf"},
        {"point only", ".", 0, 0.0, false, "."},
        {"date", date, 0, 0.0, false, std::nullopt},
        {"data", PlistData{1}, 0, 0.0, false, std::nullopt},
        {"array", PlistArray{1}, 0, 0.0, false, std::nullopt},
        {"dict", PlistDict{{"a", 1}}, 0, 0.0, false, std::nullopt},
    };
    UserDefaults defaults(file);
    for (const auto& row : rows) {
        // One key is overwritten for every row, so each row starts from a single stored value.
        defaults.setValue(row.stored, "key");
        EXPECT_EQ(defaults.integerForKey("key"), row.integer) << row.name;
        EXPECT_EQ(defaults.doubleForKey("key"), row.real) << row.name;
        EXPECT_EQ(defaults.boolForKey("key"), row.flag) << row.name;
        EXPECT_EQ(defaults.stringForKey("key"), row.text) << row.name;
    }
}

TEST_F(UserDefaultsTest, AMissingKeyReadsAsNothing) {
    UserDefaults defaults(file);
    EXPECT_FALSE(defaults.objectForKey("absent").has_value());
    EXPECT_EQ(defaults.integerForKey("absent"), 0);
    EXPECT_EQ(defaults.doubleForKey("absent"), 0.0);
    EXPECT_FALSE(defaults.boolForKey("absent"));
    EXPECT_FALSE(defaults.stringForKey("absent").has_value());
}

// NaN compares unequal to itself, so the real is checked with isnan while the integer reading is
// 0.
TEST_F(UserDefaultsTest, NotANumberReadsAsZeroInteger) {
    UserDefaults defaults(file);
    defaults.setDouble(std::nan(""), "key");
    EXPECT_EQ(defaults.integerForKey("key"), 0);
    EXPECT_TRUE(std::isnan(defaults.doubleForKey("key")));
}

// A missing key counts from 0 with a default step of 1, so "fresh" goes 1 then 5. The counter
// saturates at kInt64Max and kInt64Min instead of wrapping. The stored text "41" is read as 41,
// and 42 is stored back as an integer, replacing the text.
TEST_F(UserDefaultsTest, CountersStopAtTheLargestInteger) {
    UserDefaults defaults(file);
    EXPECT_EQ(defaults.incrementInteger("fresh"), 1);
    EXPECT_EQ(defaults.incrementInteger("fresh", 4), 5);

    defaults.setInteger(kInt64Max - 1, "count");
    EXPECT_EQ(defaults.incrementInteger("count"), kInt64Max);
    EXPECT_EQ(defaults.incrementInteger("count"), kInt64Max);
    // The saturated value is also what reaches the disk.
    EXPECT_EQ(UserDefaults(file).integerForKey("count"), kInt64Max);

    defaults.setInteger(kInt64Min, "low");
    EXPECT_EQ(defaults.incrementInteger("low", -1), kInt64Min);

    defaults.setString("41", "text");
    EXPECT_EQ(defaults.incrementInteger("text"), 42);
    EXPECT_EQ(defaults.objectForKey("text"), PlistValue(42));
}

// Runs `work(t)` on `count` threads at once and returns when all are done.
void onThreads(int count, const std::function<void(int)>& work) {
    // Each thread receives its index; all are joined before returning, so work's captures stay
    // valid.
    std::vector<std::thread> threads;
    for (int t = 0; t < count; ++t) {
        threads.emplace_back(work, t);
    }
    for (auto& thread : threads) {
        thread.join();
    }
}

// 4 threads × 200 steps = 800 increments. The total holds only if each increment's read and write
// happen as one step. The "other" writes interleave extra saves.
TEST_F(UserDefaultsTest, CountersFromManyThreadsLoseNoStep) {
    constexpr int kThreads = 4;
    constexpr int kSteps = 200;
    UserDefaults defaults(file);
    onThreads(kThreads, [&](int) {
        for (int i = 0; i < kSteps; ++i) {
            defaults.incrementInteger("count");
            defaults.setInteger(i, "other");
        }
    });
    EXPECT_EQ(defaults.integerForKey("count"), kThreads * kSteps);
    // A fresh instance reading 800 shows the final save happened after the last increment.
    EXPECT_EQ(UserDefaults(file).integerForKey("count"), kThreads * kSteps) << "the last change is on disk";
}

// A value saved later is read at once, is in the file after flush() and
// after the object's end, and is kept under a value saved at once later.
TEST_F(UserDefaultsTest, AValueSavedLaterReachesTheFileByFlushOrTheEnd) {
    {
        UserDefaults defaults(file);
        defaults.setValueSavingLater(PlistValue(3), "counted");
        EXPECT_EQ(defaults.integerForKey("counted"), 3);
        defaults.flush();
        // flush() writes the deferred value without any other change.
        EXPECT_EQ(UserDefaults(file).integerForKey("counted"), 3);

        for (int i = 4; i <= 50; ++i) {
            defaults.setValueSavingLater(PlistValue(i), "counted");
        }
        // An immediate save writes the pending deferred value with it, so "counted" reaches 50 on
        // disk.
        defaults.setString("now", "written at once");
        EXPECT_EQ(UserDefaults(file).stringForKey("written at once"), "now");
        EXPECT_EQ(UserDefaults(file).integerForKey("counted"), 50) << "the earlier change goes with it";
        // This value is still pending when the block ends and must be written during destruction.
        defaults.setValueSavingLater(PlistValue(51), "counted");
    }
    EXPECT_EQ(UserDefaults(file).integerForKey("counted"), 51);
    EXPECT_EQ(UserDefaults(file).stringForKey("written at once"), "now");
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::filesystem::path>{file}) << "no temporary file is left";
}

// Each thread defers 100 values under its own key. After destruction, every key must hold 100, so
// no thread's last deferred value is lost.
TEST_F(UserDefaultsTest, ValuesSavedLaterFromManyThreadsAreAllInTheFile) {
    constexpr int kThreads = 4;
    constexpr int kSteps = 100;
    {
        UserDefaults defaults(file);
        onThreads(kThreads, [&](int t) {
            for (int i = 1; i <= kSteps; ++i) {
                defaults.setValueSavingLater(PlistValue(i), "step " + std::to_string(t));
            }
        });
    }
    const UserDefaults reread(file);
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(reread.integerForKey("step " + std::to_string(t)), kSteps) << t;
    }
}

// fontChanges reaches 3 from two sets (an equal value still counts) and one removal. The unrelated
// key calls neither observer, and resetting a token stops its calls.
TEST_F(UserDefaultsTest, ObserversHearOnlyTheirKeyWhileTheTokenLives) {
    UserDefaults defaults(file);
    int fontChanges = 0;
    int modeChanges = 0;
    auto fontToken = defaults.observe("baseFontSize", [&] { ++fontChanges; });
    auto modeToken = defaults.observe("linkMode", [&] { ++modeChanges; });

    defaults.setInteger(18, "baseFontSize");
    defaults.setInteger(18, "baseFontSize");  // the same value is still a set
    defaults.setString("x", "unrelated");
    defaults.removeObject("baseFontSize");
    EXPECT_EQ(fontChanges, 3);
    EXPECT_EQ(modeChanges, 0);

    fontToken.reset();
    defaults.setInteger(20, "baseFontSize");
    defaults.setString("auto", "linkMode");
    EXPECT_EQ(fontChanges, 3);
    EXPECT_EQ(modeChanges, 1);
}

// The observer runs without holding anything that blocks reading or setting from inside it. Its
// nested change to "double" notifies that key's observer once.
TEST_F(UserDefaultsTest, ObserversMayReadAndChangeSettings) {
    UserDefaults defaults(file);
    std::optional<std::int64_t> seen;
    auto first = defaults.observe("size", [&] {
        seen = defaults.integerForKey("size");
        defaults.setInteger(*seen * 2, "double");
    });
    int doubles = 0;
    auto second = defaults.observe("double", [&] { ++doubles; });
    defaults.setInteger(21, "size");
    EXPECT_EQ(seen, 21);
    EXPECT_EQ(defaults.integerForKey("double"), 42);
    EXPECT_EQ(doubles, 1);
}

// If the first observer runs first and resets the second's token, the second must not be called in
// the same round. The test expects 0 calls, which relies on observers running in the order they
// were added.
TEST_F(UserDefaultsTest, AnObserverDroppedByAnotherIsNotCalledAgain) {
    UserDefaults defaults(file);
    int later = 0;
    UserDefaults::ObservationToken second;
    auto first = defaults.observe("key", [&] { second.reset(); });
    second = defaults.observe("key", [&] { ++later; });
    defaults.setBool(true, "key");
    EXPECT_EQ(later, 0);
}

// Observers are called synchronously on the thread that made the change, not handed to another
// thread.
TEST_F(UserDefaultsTest, ObserversRunOnTheChangingThread) {
    UserDefaults defaults(file);
    std::thread::id ranOn;
    auto token = defaults.observe("key", [&] { ranOn = std::this_thread::get_id(); });
    std::thread::id changer;
    std::thread([&] {
        changer = std::this_thread::get_id();
        defaults.setBool(true, "key");
    }).join();
    EXPECT_EQ(ranOn, changer);
}

// Resetting a token after its store is destroyed must be harmless, and the one call made while the
// store lived is counted.
TEST_F(UserDefaultsTest, ATokenMayOutliveItsSettings) {
    UserDefaults::ObservationToken token;
    int calls = 0;
    {
        UserDefaults defaults(file);
        token = defaults.observe("key", [&] { ++calls; });
        defaults.setBool(true, "key");
    }
    token.reset();
    EXPECT_EQ(calls, 1);
}

// The standard instance lives in the real config folder, so the test removes its keys and resets
// at the end. resetStandard must save the deferred value before the restarted instance reads the
// file.
TEST(StandardUserDefaults, LivesInTheConfigFolderAndSurvivesASecondStart) {
    const std::filesystem::path folder = platform::FileManager::configDirectory();
    UserDefaults::standard().setString("first run", "standardTestKey");
    EXPECT_EQ(UserDefaults::standard().file(), folder / "Defaults.plist");
    EXPECT_EQ(&UserDefaults::standard(), &UserDefaults::standard());

    UserDefaults::standard().setValueSavingLater(PlistValue(7), "standardLaterKey");

    UserDefaults::resetStandard();
    UserDefaults& restarted = UserDefaults::standard();
    EXPECT_EQ(restarted.stringForKey("standardTestKey"), "first run");
    EXPECT_EQ(restarted.integerForKey("standardLaterKey"), 7)
        << "saved before the second start reads the file";
    // The real config folder and settings file are held to the same 0700 and 0600 modes as the
    // fixture's.
    EXPECT_EQ(std::filesystem::status(folder).permissions(), std::filesystem::perms::owner_all);
    EXPECT_EQ(std::filesystem::status(restarted.file()).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    restarted.removeObject("standardTestKey");
    restarted.removeObject("standardLaterKey");
    UserDefaults::resetStandard();
}

// Resetting first makes the next standard() construct afresh and read the damaged file. The
// set-aside copy is found by scanning for the damaged prefix because its full name is not
// predicted, and both the copy and the key are cleaned up afterwards.
TEST(StandardUserDefaults, ADamagedFileDoesNotStopTheStart) {
    const std::filesystem::path file =
        std::filesystem::path(platform::FileManager::configDirectory()) / "Defaults.plist";
    UserDefaults::resetStandard();
    support::writeFile(file, "<plist><dict><key>broken</key>");
    ::testing::internal::CaptureStderr();
    UserDefaults& defaults = UserDefaults::standard();
    const std::string complaint = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(complaint, HasSubstr("cannot be read as settings"));
    EXPECT_FALSE(defaults.objectForKey("broken").has_value());
    defaults.setBool(true, "afterDamage");

    std::filesystem::path aside;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
        if (entry.path().filename().string().starts_with("Defaults.plist.damaged-")) {
            aside = entry.path();
        }
    }
    ASSERT_FALSE(aside.empty());
    EXPECT_EQ(support::readFile(aside), "<plist><dict><key>broken</key>");
    std::filesystem::remove(aside);
    defaults.removeObject("afterDamage");
    UserDefaults::resetStandard();
}

}  // namespace
