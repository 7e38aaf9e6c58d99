#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "Application/Editor/TextFile.h"
#include "Platform/Foundation/AtomicFile.h"
#include "tests/support/FreshProcess.h"
#include "tests/support/TempDir.h"

namespace {

// A note text of about a mebibyte, different for each `round`, so that a
// write takes long enough to be cut at many points.
std::string noteText(int round) {
    std::string text = "round " + std::to_string(round) + "\n";
    while (text.size() < 1024 * 1024) {
        text += "line of round " + std::to_string(round) + " with some words in it\n";
    }
    return text;
}

// Saves `text` to `note` in a copy of this process, which leaves without
// cleanup; answers the copy, or -1 when this process may not be copied.
pid_t saveInACopy(const std::filesystem::path& note, const QString& text) {
    const pid_t child = support::forkAlone();
    if (child == 0) {
        const bool saved = !scrivloom::writeTextFileAtomically(note, text).has_value();
        ::_exit(saved ? 0 : 1);
    }
    return child;
}

// How long a whole save in a copy takes here, from the fork to its end:
// the longest of three, so the killing moments spread over the whole save
// however busy the machine is.
std::chrono::microseconds saveDuration(const std::filesystem::path& note, const QString& text) {
    std::chrono::microseconds longest{0};
    for (int run = 0; run < 3; ++run) {
        const auto started = std::chrono::steady_clock::now();
        int status = 0;
        ::waitpid(saveInACopy(note, text), &status, 0);
        longest = std::max(longest, std::chrono::duration_cast<std::chrono::microseconds>(
                                        std::chrono::steady_clock::now() - started));
    }
    return longest;
}

// A fresh process's part: saves to the note file words[0] in 200 copies of
// itself, each killed at a random moment, and checks the file after each.
void killSavesAtRandomMoments(const support::PartInput& input) {
    const std::filesystem::path note = input.words().at(0);
    const auto longestSave = saveDuration(note, QString::fromStdString(noteText(0)));
    support::writeFile(note, noteText(0));
    std::mt19937 random(20261212);
    std::uniform_int_distribution<std::int64_t> delayMicroseconds(0, 2 * longestSave.count());
    int sawOld = 0;
    int sawNew = 0;
    for (int round = 1; round <= 200; ++round) {
        const std::string previous = support::readFile(note);
        const std::string next = noteText(round);
        const QString text = QString::fromStdString(next);
        const pid_t child = saveInACopy(note, text);
        ASSERT_GE(child, 0) << "the fresh process has a thread besides its main one";
        // A random moment within, or a little after, the time a save takes.
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::microseconds(delayMicroseconds(random));
        while (std::chrono::steady_clock::now() < until) {
        }
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);

        ASSERT_TRUE(std::filesystem::exists(note)) << "round " << round;
        const std::string now = support::readFile(note);
        ASSERT_TRUE(now == previous || now == next)
            << "round " << round << ": a mix of " << now.size() << " bytes";
        (now == next ? sawNew : sawOld)++;
    }
    // Both outcomes happen, or the moments were not spread over the save.
    EXPECT_GT(sawOld, 0);
    EXPECT_GT(sawNew, 0);
}

// The save runs in a child process that is killed without warning at a random
// moment: before, during or after the write. Whenever that is, the note file
// holds exactly the old text or exactly the new one: never a mix, never missing.
// The saves are copies of one fresh process, which runs nothing beside them:
// a copy costs far less than a start, and the kills come by the hundred.
TEST(NoteCrashSafety, AKilledSaveLeavesTheOldOrTheNewTextWhole) {
    const support::FreshProcess killing(killSavesAtRandomMoments);
    const support::TempDir folder;
    const support::ChildEnd end = killing.run({(folder / "text.txt").string()});
    EXPECT_TRUE(end.exitedWith(0)) << end.describe();
}

// A fresh process's part: starts a save of round words[1]'s text to the note
// file words[0] and is killed while it writes, after its first bytes: the
// way a kill -9 meets a save.
void killedMidWrite(const support::PartInput& input) {
    const std::string text = noteText(std::stoi(input.words().at(1)));
    platform::writeFileAtomically(
        input.words().at(0),
        [&text](int fd) {
            platform::writeAll(fd, std::string_view(text).substr(0, text.size() / 2));
            ::raise(SIGKILL);
            return true;
        },
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(NoteCrashSafety, TheTemporaryFilesOfKilledSavesAreRemovedAndNothingElse) {
    const support::FreshProcess killed(killedMidWrite);
    const support::TempDir folder;
    const std::filesystem::path note = folder / "text.txt";
    support::writeFile(note, "the note");
    for (int round = 0; round < 3; ++round) {
        const support::ChildEnd end = killed.run({note.string(), std::to_string(round)});
        ASSERT_TRUE(end.endedBy(SIGKILL)) << end.describe();
    }
    ASSERT_EQ(namesIn(folder.path()).size(), 4u) << "each killed save leaves its temporary file";

    const auto privateFile = [&folder](const std::string& name) {
        support::writeFile(folder / name, "kept");
        std::filesystem::permissions(
            folder / name, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    };
    // Names near the pattern, and a file of the pattern that is not private.
    privateFile(".text.txt.ABCDE");
    privateFile(".text.txt.ABCDEFG");
    privateFile(".text.txt.AB-DEF");
    privateFile("text.txt.ABCDEF");
    privateFile(".other.txt.ABCDEF");
    privateFile(".text.txt.unreadable-20260102T030405Z");
    support::writeFile(folder / ".text.txt.backup", "a copy the user made");
    std::filesystem::permissions(folder / ".text.txt.backup", std::filesystem::perms(0644));
    std::filesystem::create_directory(folder / ".text.txt.QWERTY");
    std::filesystem::create_symlink(note, folder / ".text.txt.LINKED");

    EXPECT_EQ(platform::removeLeftoverTemporaries(note), 3u);

    EXPECT_EQ(namesIn(folder.path()),
              (std::vector<std::string>{".other.txt.ABCDEF", ".text.txt.AB-DEF", ".text.txt.ABCDE",
                                        ".text.txt.ABCDEFG", ".text.txt.LINKED", ".text.txt.QWERTY",
                                        ".text.txt.backup", ".text.txt.unreadable-20260102T030405Z",
                                        "text.txt", "text.txt.ABCDEF"}));
    EXPECT_EQ(support::readFile(note), "the note");
}

}  // namespace
