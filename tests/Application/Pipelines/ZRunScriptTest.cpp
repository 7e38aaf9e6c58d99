/*
 * Tests the scripts folder and the command that runs one script from it. ScriptManager lists the
 * ".js" files of the application's scripts folder. Each listed JSScript is handed to a ZRunScript,
 * which takes its title and run count from the file name. The command reads the file on each run
 * and refuses files past a size bound unread. It fails with a message when the file cannot be read
 * or the script throws, keeps the main queue free while the script runs, and stops at the stored
 * time limit or when all runs are cancelled.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <algorithm>
#include <filesystem>

#include "Application/Commands/RunRecords.h"
#include "Application/Pipelines/ScriptManager.h"
#include "Application/Pipelines/ZRunScript.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/UserDefaults.h"
#include "tests/support/CommandRunner.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/TempDir.h"

namespace {

// The stored name, which users' settings files already hold.
constexpr const char* kScriptTimeLimitKey = "scriptTimeLimit";

using scrivloom::ScriptManager;
using scrivloom::ZRunScript;

// Keeps the listing's own order, so callers sort when they compare against a fixed list.
std::vector<QString> namesOf(const std::vector<ScriptManager::JSScript>& scripts) {
    std::vector<QString> names;
    for (const auto& script : scripts) {
        names.push_back(script.name());
    }
    return names;
}

// Works in the application's own scripts folder (under the test program's
// private home), emptied before and after each test.
class ScriptRun : public ::testing::Test {
protected:
    // Both the folder and the stored time limit are cleared before and after each test, so no test
    // sees another's files or limit.
    void SetUp() override {
        support::resetCommandState();
        folder_ = platform::FileManager::scriptsDirectory();
        std::filesystem::remove_all(folder_);
        platform::UserDefaults::standard().removeObject(kScriptTimeLimitKey);
    }
    void TearDown() override {
        std::filesystem::remove_all(folder_);
        platform::UserDefaults::standard().removeObject(kScriptTimeLimitKey);
    }

    // Creates the folder if needed and writes the file, replacing any earlier one of that name,
    // and returns a JSScript for its path; the file's content is read only when the command runs.
    ScriptManager::JSScript script(const std::string& fileName, const std::string& source) const {
        std::filesystem::create_directories(folder_);
        support::writeFile(std::filesystem::path(folder_) / fileName, source);
        return {std::filesystem::path(folder_) / fileName};
    }

    std::string folder_;
};

// Only a lowercase final ".js" counts: "Tidy.JS" and "archive.js.bak" are left out. Only that last
// extension is dropped, so "tidy.txt.js" lists as "tidy.txt".
TEST_F(ScriptRun, ListsExactlyTheJsFilesOfTheScriptsFolder) {
    script("tidy.js", "");
    script("tidy.txt.js", "");
    script("Tidy.JS", "");
    script("notes.txt", "");
    script("archive.js.bak", "");
    const std::vector<ScriptManager::JSScript> scripts = ScriptManager::shared().scripts();
    std::vector<QString> names = namesOf(scripts);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<QString>{QStringLiteral("tidy"), QStringLiteral("tidy.txt")}));
    for (const auto& listed : scripts) {
        EXPECT_TRUE(listed.fileURL.is_absolute());
        EXPECT_TRUE(std::filesystem::exists(listed.fileURL));
    }
    // Listed afresh each time.
    std::filesystem::remove(std::filesystem::path(folder_) / "tidy.js");
    // The deleted file is gone from the next listing, so nothing from the first listing is reused.
    EXPECT_EQ(namesOf(ScriptManager::shared().scripts()), std::vector<QString>{QStringLiteral("tidy.txt")});
}

TEST_F(ScriptRun, AMissingFolderIsMadeAndAnUnreadableOneListsNothing) {
    // Listing an absent folder returns nothing and leaves the folder made, while a folder that
    // cannot be listed returns nothing instead of failing.
    EXPECT_TRUE(ScriptManager::shared().scripts().empty());
    EXPECT_TRUE(std::filesystem::is_directory(folder_));
    EXPECT_TRUE(ScriptManager::scriptsInFolder(QStringLiteral("/nonexistent/scripts")).empty());
}

TEST_F(ScriptRun, IsTitledAndCountedByTheFileName) {
    const struct {
        const char* fileName;
        QString name;
    } rows[] = {
        {"Reverse Words.js", QStringLiteral("Reverse Words")},
        {"Tidy.js", QStringLiteral("Tidy")},
        {"Tom & Jerry.js", QStringLiteral("Tom & Jerry")},
        // Nothing but the extension: the whole file name, not an empty title.
        {".js", QStringLiteral(".js")},
        {".hidden.js", QStringLiteral(".hidden")},
        // A name that is not UTF-8 reads as file names are read.
        {"caf\xE9.js", QStringLiteral("caf\uFFFD")},
    };
    // Each row writes a new file and builds a command from it; the title is the file name less
    // ".js".
    for (const auto& row : rows) {
        const ZRunScript command(script(row.fileName, ""));
        EXPECT_EQ(command.scriptName, row.name) << row.fileName << ": " << command.scriptName.toStdString();
        // This full name also keys the run count, as the stored "command_run_Run Script: shout"
        // count in a later test shows.
        EXPECT_EQ(command.name(), QStringLiteral("Run Script: ") + row.name)
            << row.fileName << ": " << command.name().toStdString();
    }
}

// However the file is named, the script in it runs: a name with no more than
// the extension, and one whose bytes are not UTF-8, which opens by the
// bytes the folder lists, not by the name as it is shown.
TEST_F(ScriptRun, AScriptRunsWhateverItsFileIsNamed) {
    // Two of these names are not valid UTF-8, so their shown names hold replacement characters; a
    // command that reopened a file by its shown name would not find it.
    for (const char* fileName : {".js", "caf\xE9.js", "Tom & Jerry.js", "\xFF\xFE.js"}) {
        script(fileName, "function pre(t) { return 'ran ' + t; }");
    }
    const std::vector<ScriptManager::JSScript> scripts = ScriptManager::shared().scripts();
    // All four files must be listed, so no odd name is dropped.
    ASSERT_EQ(scripts.size(), 4u);
    for (const ScriptManager::JSScript& listed : scripts) {
        ZRunScript command(listed);
        command.text = QStringLiteral("the note");
        const support::CommandResult result = support::runCommand(command);
        EXPECT_TRUE(result.success) << listed.fileURL << ": "
                                    << result.text.value_or(QString()).toStdString();
        EXPECT_EQ(result.text, QStringLiteral("ran the note")) << listed.fileURL;
    }
}

TEST_F(ScriptRun, RunsTheScriptFileOverTheTextAndCountsTheRun) {
    ZRunScript command(script("shout.js",
                              "function perLine(line, i) { return line.toUpperCase() + '!\\n'; }\n"
                              "function post(t) { return t.trimEnd(); }"));
    command.text = QStringLiteral("héllo\nwörld");
    // The count is read before the run and compared after, so counts left by earlier runs do not
    // matter.
    const int before = scrivloom::RunRecords::runCount(command);
    const support::CommandResult result = support::runCommand(command);
    EXPECT_EQ(result.calls, 1);
    EXPECT_TRUE(result.success);
    // "perLine" ends each line with "!\n", and "post" trims the last line feed, so there are two
    // lines and no trailing line feed.
    EXPECT_EQ(result.text, QStringLiteral("HÉLLO!\nWÖRLD!"));
    EXPECT_EQ(scrivloom::RunRecords::runCount(command), before + 1);
    EXPECT_EQ(platform::UserDefaults::standard().integerForKey("command_run_Run Script: shout"), before + 1);
}

TEST_F(ScriptRun, ReadsTheFileAfreshOnEveryRun) {
    const auto edited = script("edited.js", "function pre(t) { return 'one'; }");
    ZRunScript command(edited);
    EXPECT_EQ(support::runCommand(command).text, QStringLiteral("one"));
    // The rewritten file starts with a UTF-8 byte order mark. Getting "two" shows both that the
    // file is read again and that the mark is not treated as code.
    script("edited.js",
           "\xEF\xBB\xBF"
           "function pre(t) { return 'two'; }");
    EXPECT_EQ(support::runCommand(command).text, QStringLiteral("two"));
}

TEST_F(ScriptRun, AnUnreadableOrThrowingScriptFailsWithAMessage) {
    struct Case {
        const char* what;
        ScriptManager::JSScript script;
        const char* message;
    };
    // These are a missing file, an invalid UTF-8 byte, a folder in place of a file, and a script
    // that throws. Only the end of the message is compared, and the folder's case checks only its
    // last words.
    const Case cases[] = {
        {"missing file",
         {std::filesystem::path(folder_) / "gone.js"},
         "The script \u201Cgone\u201D could not be read."},
        {"not UTF-8", script("latin.js", "var s = '\xE9';"),
         "The script \u201Clatin\u201D could not be read."},
        {"a folder", {std::filesystem::path(folder_)}, "could not be read."},
        {"throws", script("throws.js", "function pre(t) { throw new Error('nope'); }"),
         "The script \u201Cthrows\u201D failed: Error: nope (line 1)"},
    };
    for (const Case& c : cases) {
        ZRunScript command(c.script);
        command.text = QStringLiteral("the note");
        const support::CommandResult result = support::runCommand(command);
        EXPECT_EQ(result.calls, 1) << c.what;
        EXPECT_FALSE(result.success) << c.what;
        ASSERT_TRUE(result.text.has_value()) << c.what;
        EXPECT_TRUE(result.text->endsWith(QString::fromUtf8(c.message)))
            << c.what << ": " << result.text->toStdString();
    }
}

// A file larger than a script may be is refused, and said so, before it is
// read: the application never holds it. One at the bound still runs.
TEST_F(ScriptRun, AScriptFileLargerThanAScriptMayBeIsRefusedUnread) {
    constexpr std::uint64_t kLargest = ZRunScript::kLargestScriptFile;
    const std::string program = "function pre(t) { return 'ran'; }\n";
    // Appends spaces up to exactly `size` bytes, so `size` must not be below the program's own
    // length.
    const auto padded = [&program](std::uint64_t size) {
        return program + std::string(size - program.size(), ' ');
    };
    // A file of exactly the bound still runs; the bound itself is allowed.
    ZRunScript atTheBound(script("full.js", padded(kLargest)));
    const support::CommandResult ran = support::runCommand(atTheBound);
    EXPECT_TRUE(ran.success) << ran.text.value_or(QString()).toStdString();
    EXPECT_EQ(ran.text, QStringLiteral("ran"));

    // Holes in the file, so that the test takes no room on the disk.
    const ScriptManager::JSScript huge = script("huge.js", "");
    // Grows the empty file to four times the bound without writing it.
    std::filesystem::resize_file(huge.fileURL, 4 * kLargest);
    const struct {
        const char* what;
        ScriptManager::JSScript script;
        QString name;
    } rows[] = {
        {"one byte over", script("over.js", padded(kLargest + 1)), QStringLiteral("over")},
        {"far over", huge, QStringLiteral("huge")},
    };
    for (const auto& row : rows) {
        ASSERT_TRUE(support::resetPeakMemory());
        const std::uint64_t before = support::peakMemory();
        ZRunScript command(row.script);
        command.text = QStringLiteral("the note");
        const support::CommandResult result = support::runCommand(command);
        // If the file were read in, the peak would rise by at least the bound; staying below it
        // shows the size is checked before reading.
        const std::uint64_t grown = support::peakMemory() - before;
        EXPECT_FALSE(result.success) << row.what;
        EXPECT_EQ(result.text, QStringLiteral("The script \u201C") + row.name +
                                   QStringLiteral("\u201D was not run: its file is larger than the 16 MB a "
                                                  "script may be."))
            << row.what << ": " << result.text.value_or(QString()).toStdString();
        EXPECT_LT(grown, kLargest) << row.what << ": the peak grew by " << (grown >> 20) << " MB";
    }
}

// The script works off the main queue: the main queue goes on serving other
// work while an endless loop spins, until the time limit stops it.
TEST_F(ScriptRun, AnEndlessLoopLeavesTheMainQueueFreeAndFailsAtTheLimit) {
    // The limit is read from the stored setting, and the failure message repeats it as "0.3
    // seconds".
    platform::UserDefaults::standard().setDouble(0.3, kScriptTimeLimitKey);
    ZRunScript command(script("spin.js", "function perLine(l) { for (;;) {} }"));
    command.text = QStringLiteral("a");
    const support::PendingRun run(command);
    bool servedMeanwhile = false;
    // The block only sees no completed call if the main queue served it while the script was still
    // spinning. A script holding the main queue would finish first and the block would see one
    // call.
    platform::Dispatch::main().async([&] { servedMeanwhile = run.result().calls == 0; });
    const support::CommandResult result = run.wait();
    EXPECT_TRUE(servedMeanwhile);
    EXPECT_EQ(result.calls, 1);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.text,
              QStringLiteral("The script \u201Cspin\u201D ran for longer than 0.3 seconds and was stopped."));
}

TEST_F(ScriptRun, QuittingStopsARunningScript) {
    // An hour-long limit, so only the cancellation below can end the run within the test.
    platform::UserDefaults::standard().setDouble(3600, kScriptTimeLimitKey);
    ZRunScript command(script("forever.js", "for (;;) {}"));
    const support::PendingRun run(command);
    // The run has just started; cancelling it must still report one failed call, with a message
    // that names no time limit.
    ZRunScript::cancelAll();
    const support::CommandResult result = run.wait();
    EXPECT_EQ(result.calls, 1);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.text, QStringLiteral("The script \u201Cforever\u201D was stopped."));
}

}  // namespace
