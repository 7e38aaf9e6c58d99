/*
 * Tests the trimming functions and the seven trim commands built on them. Whole-text trimming cuts
 * only the ends of the text. The per-line forms split at every line break, trim the chosen ends of
 * each line and join the lines again with line feeds. Random cases compare the per-line results
 * with a regular expression applied line by line, and with the same text trimmed in several parts.
 * The whitespace commands complete before run() returns. The character commands first ask for
 * characters in a sheet and offer the answer stored under their own user-defaults key. They store
 * the answer on OK but not on cancel, and end as cancelled when there is no window.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>

#include "Application/Commands/CommandHistory.h"
#include "Application/Commands/TrimCommands.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Text/Lines.h"
#include "Platform/Text/RegularExpression.h"
#include "tests/Application/Commands/CommandCases.h"
#include "tests/support/CommandRunner.h"
#include "tests/support/FakeShell.h"

namespace {

using namespace scrivloom;
using commandcases::q;
using commandcases::Row;

TEST(TrimWhitespace, TrimsWhitespaceAndNewlinesAtBothEndsOfTheWholeText) {
    // Ideographic space and paragraph separator count as whitespace at the ends, spaces inside the
    // text stay, and an all-blank text becomes empty.
    for (const Row& row : {Row{"  a b \n", "a b"}, Row{"\r\n\t x\n\ny \u3000\u2029", "x\n\ny"},
                           Row{" \n\t ", ""}, Row{"", ""}, Row{"inner  space", "inner  space"}}) {
        EXPECT_EQ(trimmingWhitespace(q(row.input)), q(row.expected)) << row.input;
    }
}

TEST(TrimWhitespacePerLine, TrimsEachLineAndKeepsTheLineStructure) {
    // A CR LF pair comes out as two line feeds, so carriage return and line feed each end a line,
    // and a line separator also becomes a line feed.
    for (const Row& row : {Row{" a \n b ", "a\nb"}, Row{"a \n", "a\n"}, Row{" x\r\n y ", "x\n\ny"},
                           Row{"\t\u00a0a\u2003", "a"}, Row{"a\u2028 b", "a\nb"}, Row{"", ""}}) {
        EXPECT_EQ(trimmingWhitespacePerLine(q(row.input), TrimmedEnds::Both), q(row.expected)) << row.input;
    }
}

TEST(TrimWhitespacePerLine, LeadingAndTrailingFormsLeaveTheOtherEndAlone) {
    const QString text = q(" a \n\t b\t\n");
    // Leading trim keeps the trailing space and tab, and the final line feed survives as a line
    // break.
    EXPECT_EQ(trimmingWhitespacePerLine(text, TrimmedEnds::Leading), q("a \nb\t\n"));
    EXPECT_EQ(trimmingWhitespacePerLine(text, TrimmedEnds::Trailing), q(" a\n\t b\n"));
}

// Each line with every match of `pattern` removed, the way a regular
// expression applied line by line would trim it.
QString removingMatchesPerLine(const QString& text, const QString& pattern) {
    const auto expression = platform::RegularExpression::make(pattern);
    // EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning
    // void.
    EXPECT_TRUE(expression.has_value()) << pattern.toStdString();
    // The reference splits with the same line splitter the functions are expected to agree with,
    // so only the trimming itself is compared.
    QStringList lines = platform::splitAtNewlines(text);
    for (QString& line : lines) {
        line = expression->replacingMatches(line, QString());
    }
    return platform::joinLines(lines);
}

TEST(TrimWhitespacePerLine, RemovesWhatWhitespacePatternsMatchInEachLine) {
    // Every kind of space and line break, next to letters and marks.
    const char* const pieces[] = {" ",      "\t",     "\u00a0", "\u1680",  "\u2003", "\u202f", "\u3000",
                                  "\u200b", "\ufeff", "\n",     "\r\n",    "\u0085", "\u2028", "\u000b",
                                  "\u000c", "a",      "\u00e9", "e\u0301", "🎉",      "-"};
    // A fixed seed makes a failing round repeat on every run.
    std::mt19937 random(11);
    std::uniform_int_distribution<int> piece(0, int(std::size(pieces)) - 1);
    for (int round = 0; round < 300; ++round) {
        QString text;
        for (int i = 0; i < 30; ++i) {
            text += q(pieces[piece(random)]);
        }
        // The regex's \s set is the reference: whatever it counts as whitespace in a line must be
        // trimmed, and nothing else.
        ASSERT_EQ(trimmingWhitespacePerLine(text, TrimmedEnds::Leading),
                  removingMatchesPerLine(text, "^\\s+"));
        ASSERT_EQ(trimmingWhitespacePerLine(text, TrimmedEnds::Trailing),
                  removingMatchesPerLine(text, "\\s+$"));
    }
}

// Texts trimmed in parts cut after line feeds give what the whole text in
// one part gives, whatever breaks and blanks lie around the cuts.
TEST(TrimWhitespacePerLine, TrimsTheSameInPartsAsWhole) {
    const char* const pieces[] = {" ", "\t", "\u3000", "\n", "\n\n", "\r\n", "\u2028", "a", "word", "🎉"};
    std::mt19937 random(12);
    std::uniform_int_distribution<int> piece(0, int(std::size(pieces)) - 1);
    for (int round = 0; round < 200; ++round) {
        QString text;
        // Texts grow from 20 to 69 pieces as round goes from 0 to 49 and then repeat that range.
        for (int i = 0; i < 20 + round % 50; ++i) {
            text += q(pieces[piece(random)]);
        }
        if (round == 0) {
            // Round 0 is replaced by fifty short lines and a last line with no break, where every
            // part has nothing to trim.
            text = QStringLiteral("word\n").repeated(50) + QStringLiteral("end");  // nothing to trim
        }
        for (const TrimmedEnds ends : {TrimmedEnds::Leading, TrimmedEnds::Trailing, TrimmedEnds::Both}) {
            // The third argument is the number of parts; one part is the reference result.
            const QString whole = trimmingWhitespacePerLine(text, ends, 1);
            // Forty parts is often more than the short texts have line feeds, so asking for more
            // parts than cut points is covered too.
            for (const std::size_t parts : {2, 3, 7, 40}) {
                const QString trimmed = trimmingWhitespacePerLine(text, ends, parts);
                ASSERT_EQ(trimmed, whole) << parts << " parts";
                // Nothing is written past the result's end, where its terminating null stays.
                ASSERT_EQ(trimmed.utf16()[trimmed.size()], u'\0') << parts << " parts";
            }
        }
    }
}

TEST(TrimCharactersPerLine, TrimsTheTypedCharactersFromTheChosenEnds) {
    struct Case {
        const char* input;
        const char* characters;
        TrimmedEnds ends;
        const char* expected;
    };
    const Case cases[] = {
        {"#*a*#\n**b", "*#", TrimmedEnds::Both, "a\nb"},
        {"#*a*#\n**b", "*#", TrimmedEnds::Leading, "a*#\nb"},
        {"#*a*#\n**b", "*#", TrimmedEnds::Trailing, "#*a\n**b"},
        {"xx\r\nxyxyx", "x", TrimmedEnds::Both, "\n\nyxy"},
        // Every typed character stands for itself, also those that mean
        // something inside a regular expression.
        {"-]x-]", "-]", TrimmedEnds::Leading, "x-]"},
        {"-]x-]", "]-", TrimmedEnds::Trailing, "-]x"},
        {"^\\a\\^", "\\^", TrimmedEnds::Leading, "a\\^"},
        {"^\\a\\^", "^\\", TrimmedEnds::Trailing, "^\\a"},
        {"bad", "a-z", TrimmedEnds::Leading, "bad"},
        {"a-zb", "a-z", TrimmedEnds::Leading, "b"},
        {"[[:x:]]", "[:]", TrimmedEnds::Both, "x"},
        {"$1x$1", "$1", TrimmedEnds::Trailing, "$1x"},
        // Scalars outside the basic plane are single characters.
        {"🎉🎉x🎉", "🎉", TrimmedEnds::Both, "x"},
        {"🎉🎉x🎉", "🎉", TrimmedEnds::Leading, "x🎉"},
        {"🎉🎉x🎉", "🎉", TrimmedEnds::Trailing, "🎉🎉x"},
        {"ééaé", "é", TrimmedEnds::Both, "a"},
        // An empty answer leaves every line as it was.
        {" a \r\n b ", "", TrimmedEnds::Both, " a \n\n b "},
        {" a \r\n b ", "", TrimmedEnds::Leading, " a \n\n b "},
        {" a \r\n b ", "", TrimmedEnds::Trailing, " a \n\n b "},
        {"", "x", TrimmedEnds::Both, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(trimmingCharactersPerLine(q(c.input), q(c.characters), c.ends), q(c.expected))
            << c.input << " / " << c.characters << " / " << static_cast<int>(c.ends);
    }
}

// The answer escaped and put inside a character class is the reference, so characters special in
// patterns, pairs outside the basic plane and a backslash must all be taken literally.
TEST(TrimCharactersPerLine, RemovesWhatABracketOfTheEscapedAnswerMatches) {
    const QString text = q("#*a*#\n**b.$1\r\n🎉é🎉x🎉\n..\ntext. $1");
    for (const char* answer : {"*#", ".", "$1", "🎉", "é", "🎉é", "ab", "\\"}) {
        const QString escaped = platform::RegularExpression::escapedPattern(q(answer));
        EXPECT_EQ(trimmingCharactersPerLine(text, q(answer), TrimmedEnds::Leading),
                  removingMatchesPerLine(text, "^[" + escaped + "]+"))
            << answer;
        EXPECT_EQ(trimmingCharactersPerLine(text, q(answer), TrimmedEnds::Trailing),
                  removingMatchesPerLine(text, "[" + escaped + "]+$"))
            << answer;
    }
}

TEST(TrimCommands, TitlesAreExact) {
    // Whitespace commands are made by name through the case table, and character commands directly
    // by type.
    const std::pair<commandcases::Make, const char*> titles[] = {
        {commandcases::fromTable("ZTrimWhitespace"), "Trim Whitespace"},
        {commandcases::fromTable("ZTrimWhitespacePerLine"), "Trim Whitespace Per Line"},
        {commandcases::fromTable("ZTrimLeadingWhitespacePerLine"), "Trim Leading Whitespace Per Line"},
        {commandcases::fromTable("ZTrimTrailingWhitespacePerLine"), "Trim Trailing Whitespace Per Line"},
        {commandcases::maker<ZTrimCharactersPerLine>(), "Trim Characters Per Line"},
        {commandcases::maker<ZTrimLeadingCharactersPerLine>(), "Trim Leading Characters Per Line"},
        {commandcases::maker<ZTrimTrailingCharactersPerLine>(), "Trim Trailing Characters Per Line"},
    };
    for (const auto& [make, title] : titles) {
        EXPECT_EQ(make()->name(), QString::fromUtf8(title));
    }
}

class TrimCommandRuns : public ::testing::Test {
protected:
    void SetUp() override {
        support::resetCommandState();
        // Clears stored answers from earlier tests so a sheet's default input starts empty.
        for (const char* key : {"defaultTrimChars", "defaultLeadingTrimChars", "defaultTrailingTrimChars"}) {
            platform::UserDefaults::standard().removeObject(key);
        }
    }
};

TEST_F(TrimCommandRuns, WhitespaceCommandsCompleteAtOnceWithSuccess) {
    const std::pair<commandcases::Make, const char*> cases[] = {
        {commandcases::fromTable("ZTrimWhitespace"), "a \n b"},
        {commandcases::fromTable("ZTrimWhitespacePerLine"), "a\nb\n"},
        {commandcases::fromTable("ZTrimLeadingWhitespacePerLine"), "a \nb\n"},
        {commandcases::fromTable("ZTrimTrailingWhitespacePerLine"), " a\n b\n"},
    };
    for (const auto& [make, expected] : cases) {
        auto command = make();
        // All four commands get the same input, so only the trimmed ends differ between the
        // expected results.
        command->text = q(" a \n b\n");
        support::PendingRun run(*command);
        // In memory: reported before run() returned, nothing more afterwards.
        EXPECT_EQ(run.result().calls, 1) << expected;
        const auto result = run.wait();
        EXPECT_EQ(result.calls, 1);
        EXPECT_TRUE(result.success);
        EXPECT_EQ(result.text, q(expected));
    }
    // Every run went through willRun: the first adds "The Beginning" too.
    EXPECT_EQ(commandHistory().size(), 5u);
}

TEST_F(TrimCommandRuns, TypedCharactersAreTrimmedAndStoredUnderEachCommandsKey) {
    struct Case {
        commandcases::Make make;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {commandcases::maker<ZTrimCharactersPerLine>(), "defaultTrimChars", "a\nb"},
        {commandcases::maker<ZTrimLeadingCharactersPerLine>(), "defaultLeadingTrimChars", "a*#\nb"},
        {commandcases::maker<ZTrimTrailingCharactersPerLine>(), "defaultTrailingTrimChars", "#*a\n**b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The fake shell records each sheet opened and lets the test answer it.
        support::FakeShell shell;
        auto command = c.make();
        command->text = q("#*a*#\n**b");
        support::PendingRun run(*command);
        // One run opens exactly one sheet, titled as below, with the stored answer as its default.
        ASSERT_EQ(shell.sheets().size(), 1u);
        EXPECT_EQ(shell.lastSheet()->title, QStringLiteral("Enter characters to trim:"));
        EXPECT_EQ(shell.lastSheet()->defaultInput, QString());
        EXPECT_EQ(run.result().calls, 0);  // nothing before the sheet closes

        // Input handed to the command after the sheet opened does not change this run.
        command->text = QStringLiteral("other text");
        // Answering OK closes the sheet, trims the text captured before the change above and
        // stores "*#" under this command's key.
        shell.answerOK("*#");
        const auto result = run.wait();
        EXPECT_EQ(result.calls, 1);
        EXPECT_TRUE(result.success);
        EXPECT_EQ(result.text, q(c.expected));
        EXPECT_EQ(platform::UserDefaults::standard().stringForKey(c.key), std::optional<std::string>("*#"));
        EXPECT_FALSE(shell.isShowing(shell.lastSheet()));

        // The next run offers the stored answer.
        support::PendingRun again(*command);
        EXPECT_EQ(shell.lastSheet()->defaultInput, QStringLiteral("*#"));
        // Cancelling and waiting lets this run finish before the next case creates a new shell.
        shell.answerCancel();
        again.wait();
    }
}

TEST_F(TrimCommandRuns, EmptyAnswerLeavesEveryLineAndIsStored) {
    // A stored "x" is offered first, and the empty answer must then replace it.
    platform::UserDefaults::standard().setString("x", "defaultTrimChars");
    support::FakeShell shell;
    ZTrimCharactersPerLine command;
    command.text = q(" a \r\nb");
    support::PendingRun run(command);
    EXPECT_EQ(shell.lastSheet()->defaultInput, QStringLiteral("x"));
    shell.answerOK("");
    const auto result = run.wait();
    EXPECT_EQ(result.calls, 1);
    EXPECT_TRUE(result.success);
    // With no characters to trim, the text is still split and joined, so CR LF becomes two line
    // feeds.
    EXPECT_EQ(result.text, q(" a \n\nb"));
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey("defaultTrimChars"),
              std::optional<std::string>(""));
}

TEST_F(TrimCommandRuns, CancelCompletesWithNoTextAndFailureAndKeepsTheStoredAnswer) {
    // The stored "ab" must survive a cancel.
    platform::UserDefaults::standard().setString("ab", "defaultLeadingTrimChars");
    support::FakeShell shell;
    ZTrimLeadingCharactersPerLine command;
    command.text = QStringLiteral("abc");
    support::PendingRun run(command);
    shell.answerCancel();
    const auto result = run.wait();
    EXPECT_EQ(result.calls, 1);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.text, std::nullopt);
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey("defaultLeadingTrimChars"),
              std::optional<std::string>("ab"));
}

TEST_F(TrimCommandRuns, WithoutAWindowForThePromptTheRunEndsAsCancelled) {
    support::FakeShell shell;
    // With no window to attach the sheet to, no prompt is shown at all.
    shell.editor().setHasWindow(false);
    ZTrimTrailingCharactersPerLine command;
    command.text = QStringLiteral("abc");
    // Nothing waits for an answer, so the blocking helper returns right away with the cancelled
    // result.
    const auto result = support::runCommand(command);
    EXPECT_TRUE(shell.sheets().empty());
    EXPECT_EQ(result.calls, 1);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.text, std::nullopt);
    // Nothing is stored, and the key stays absent because SetUp removed it.
    EXPECT_FALSE(platform::UserDefaults::standard().stringForKey("defaultTrailingTrimChars").has_value());
}

}  // namespace
