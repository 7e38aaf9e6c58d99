#include <gtest/gtest.h>

#include "Application/Commands/Command.h"
#include "Application/Commands/CommandHistory.h"
#include "tests/support/CommandRunner.h"

namespace {

using scrivloom::Command;
using scrivloom::commandHistory;

class CommandHistoryTest : public ::testing::Test {
protected:
    void SetUp() override { support::resetCommandState(); }
    void TearDown() override { support::resetCommandState(); }

    static void add(const QString& name, std::optional<QString> text) {
        static std::uint64_t id = 1000;
        commandHistory().push_back({name, QDateTime::currentDateTimeUtc(), std::move(text), true, ++id});
    }
    // The names of the entries kept, oldest first.
    static std::vector<QString> names() {
        std::vector<QString> kept;
        for (const Command::RevertInfo& entry : commandHistory()) {
            kept.push_back(entry.name);
        }
        return kept;
    }
};

TEST_F(CommandHistoryTest, TheFirstEntryIsRecordedOnceWithTheTextItIsGiven) {
    scrivloom::recordFirstHistoryEntry(QStringLiteral("the whole note"));
    scrivloom::recordFirstHistoryEntry(QStringLiteral("a later text"));
    ASSERT_EQ(commandHistory().size(), 1u);
    EXPECT_EQ(commandHistory().front().name, QStringLiteral("The Beginning"));
    EXPECT_EQ(commandHistory().front().text, QStringLiteral("the whole note"));
}

TEST_F(CommandHistoryTest, TheOldestEntriesGoFirstAndTheBeginningStays) {
    scrivloom::recordFirstHistoryEntry(QStringLiteral("start"));
    for (std::size_t run = 0; run < scrivloom::kMaxHistoryEntries + 5; ++run) {
        add(QString::number(run), QStringLiteral("x"));
    }
    scrivloom::trimCommandHistory();
    ASSERT_EQ(commandHistory().size(), scrivloom::kMaxHistoryEntries + 1);
    EXPECT_EQ(commandHistory()[0].name, QStringLiteral("The Beginning"));
    EXPECT_EQ(commandHistory()[1].name, QStringLiteral("5"));
    EXPECT_EQ(commandHistory().back().name, QString::number(scrivloom::kMaxHistoryEntries + 4));
}

TEST_F(CommandHistoryTest, TextBeyondTheLimitDropsTheOldestEntries) {
    scrivloom::recordFirstHistoryEntry(QStringLiteral("start"));
    // Each entry holds just over a quarter of the limit (UTF-16: two bytes a
    // character), so the four are just over it.
    const QString quarter(qsizetype(scrivloom::kMaxHistoryTextBytes / 8 + 1), u'a');
    for (const char* name : {"one", "two", "three", "four"}) {
        add(QString::fromLatin1(name), quarter);
    }
    add(QStringLiteral("failed"), std::nullopt);
    scrivloom::trimCommandHistory();
    EXPECT_EQ(names(), (std::vector<QString>{"The Beginning", "two", "three", "four", "failed"}));
}

// "The Beginning" is kept anyway; the limit is the room for the runs after it.
TEST_F(CommandHistoryTest, TheBeginningsTextTakesNoRoomFromTheRuns) {
    const std::size_t limit = scrivloom::kMaxHistoryTextBytes;
    struct Case {
        const char* name;
        // Bytes of UTF-16 text in "The Beginning" and in each run.
        std::size_t beginningBytes;
        std::size_t runBytes;
        int runs;
        std::vector<QString> kept;
    };
    const Case cases[] = {
        {"a beginning just under the limit", limit - 2, limit / 4, 2, {"The Beginning", "1", "2"}},
        // A long note and every run over it: two runs fit, a third would not.
        {"runs on a long note", limit * 2 / 5, limit * 2 / 5, 4, {"The Beginning", "3", "4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        support::resetCommandState();
        scrivloom::recordFirstHistoryEntry(QString(qsizetype(c.beginningBytes / 2), u'a'));
        // One text shared by every run, as Qt shares a copied string.
        const QString run(qsizetype(c.runBytes / 2), u'b');
        for (int number = 1; number <= c.runs; ++number) {
            add(QString::number(number), run);
            scrivloom::trimCommandHistory();
        }
        EXPECT_EQ(names(), c.kept);
    }
}

TEST_F(CommandHistoryTest, ANoteLongerThanTheLimitStillKeepsTheNewestRun) {
    // "The Beginning" alone holds more than the limit allows.
    const QString note(qsizetype(scrivloom::kMaxHistoryTextBytes / 2 + 1), u'a');
    scrivloom::recordFirstHistoryEntry(note);
    add(QStringLiteral("first"), note);
    scrivloom::trimCommandHistory();
    add(QStringLiteral("second"), note);
    scrivloom::trimCommandHistory();
    ASSERT_EQ(commandHistory().size(), 2u);
    EXPECT_EQ(commandHistory()[0].name, QStringLiteral("The Beginning"));
    EXPECT_EQ(commandHistory()[1].name, QStringLiteral("second"));
}

}  // namespace
