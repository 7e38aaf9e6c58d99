#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>

#include "Application/Editor/TextFile.h"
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

// The save runs in a child process that is killed without warning at a random
// moment: before, during or after the write. Whenever that is, the note file
// holds exactly the old text or exactly the new one: never a mix, never missing.
TEST(NoteCrashSafety, AKilledSaveLeavesTheOldOrTheNewTextWhole) {
    const support::TempDir folder;
    const std::filesystem::path note = folder / "text.txt";
    support::writeFile(note, noteText(0));
    std::mt19937 random(20261212);
    std::uniform_int_distribution<int> delayMicroseconds(0, 4000);
    int sawOld = 0;
    int sawNew = 0;
    for (int round = 1; round <= 200; ++round) {
        const std::string previous = support::readFile(note);
        const std::string next = noteText(round);
        const QString text = QString::fromStdString(next);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Only the save itself runs in the child, then it leaves without cleanup.
            const bool saved = !scrivloom::writeTextFileAtomically(note, text).has_value();
            ::_exit(saved ? 0 : 1);
        }
        // A random moment within the few milliseconds a save takes.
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

}  // namespace
