/*
 * Checks line numbering through `numberLines` and `numberLinesWithin`, then through the commands
 * that wrap them. The `LineNumbering` fixture gives every test the same start: command state
 * reset, no from-zero setting, and the `en_US` locale. It restores the earlier locale afterwards.
 * Expected results are built independently from `platform::lineViews`, so the numbering is
 * compared with a plain per-line loop. The custom command is driven through a `FakeShell` whose
 * sheet the test answers, and the last test covers `cancelPrompt` directly.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

#include "Application/Commands/LineNumberCommands.h"
#include "Application/Commands/ShellCommandPrompt.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Text/LineViews.h"
#include "Platform/Text/Lines.h"
#include "Platform/Text/Locale.h"
#include "tests/Application/Commands/CommandCases.h"
#include "tests/Application/Commands/RandomText.h"
#include "tests/support/CommandRunner.h"
#include "tests/support/FakeShell.h"
#include "tests/support/PeakMemory.h"

namespace {

using scrivloom::LineNumberStyle;

// Setting that moves the first number from 1 to 0; every test clears it in both `SetUp` and
// `TearDown`, so a failed test cannot leak a zero start into the next one.
constexpr const char* kFromZeroKey = "numberLinesFromZero";

platform::UserDefaults& defaults() {
    return platform::UserDefaults::standard();
}

class LineNumbering : public ::testing::Test {
protected:
    // The locale is saved before it is replaced so that `TearDown` can put it back; ordinals
    // depend on it.
    void SetUp() override {
        support::resetCommandState();
        defaults().removeObject(kFromZeroKey);
        previousLocale_ = platform::currentLocale();
        platform::setCurrentLocale("en_US");
    }
    void TearDown() override {
        defaults().removeObject(kFromZeroKey);
        platform::setCurrentLocale(previousLocale_);
    }

private:
    // Locale name from before `SetUp`, restored by `TearDown`.
    std::string previousLocale_;
};

TEST_F(LineNumbering, NumbersEveryLineIncludingEmptyOnes) {
    EXPECT_EQ(scrivloom::numberLines("a\n\nb", ". "), "1. a\n2. \n3. b");
    EXPECT_EQ(scrivloom::numberLines("a\n", " "), "1 a\n2 ");
    EXPECT_EQ(scrivloom::numberLines("", " "), "1 ");
    EXPECT_EQ(scrivloom::numberLines("a\r\nb", ": "), "1: a\n2: \n3: b");
}

// Ten lines put the numbers across the 9→10 digit change; `"9 x"` rather than `" 9 x"` shows that
// no width padding is added.
TEST_F(LineNumbering, NumbersAreNotPadded) {
    QStringList lines;
    for (int i = 0; i < 10; ++i) {
        lines.append("x");
    }
    const QStringList numbered =
        platform::splitAtNewlines(scrivloom::numberLines(platform::joinLines(lines), " "));
    ASSERT_EQ(numbered.size(), 10);
    EXPECT_EQ(numbered[8], "9 x");
    EXPECT_EQ(numbered[9], "10 x");
}

// Decimal numbers are counted up in place into a result made at its exact
// length; on random text, from 1 and from 0, they must be what formatting
// each number of the split lines gives, and the exact length must be the
// limit at which the result is refused.
TEST_F(LineNumbering, DecimalNumbersOnRandomTextAreTheFormattedNumbersOfTheSplitLines) {
    // A fixed seed keeps all 600 rounds reproducible.
    std::mt19937 random(11);
    for (int round = 0; round < 600; ++round) {
        // Odd rounds count from zero and even rounds from one, so both starts meet every kind of
        // text.
        const bool fromZero = round % 2 == 1;
        defaults().setInteger(fromZero ? 1 : 0, kFromZeroKey);
        // Some texts run past the lines where the numbers gain a digit.
        QString text = randomtext::text(random, 30);
        if (round % 50 == 0) {
            text += QString(1000 + round, u'\n');
        }
        // Rounds divisible by 3 use the three-unit separator, so the length arithmetic is checked
        // with more than one separator width.
        const QString separator = round % 3 == 0 ? QStringLiteral(" - ") : QStringLiteral(" ");
        QString expected;
        const std::vector<QStringView> lines = platform::lineViews(text);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i > 0) {
                expected += u'\n';
            }
            // Line i gets number i + 1, or i when counting from zero.
            expected += QString::number(qsizetype(i) + (fromZero ? 0 : 1)) + separator;
            expected += lines[i];
        }
        // The exact length of the expected text is passed as the limit, so this call must succeed.
        // The random text is printed if it fails.
        ASSERT_EQ(scrivloom::numberLinesWithin(text, separator, LineNumberStyle::Decimal, expected.size()),
                  expected)
            << text.toStdString();
        // One unit below the exact length must be refused with `nullopt` rather than a cut-off
        // result.
        ASSERT_EQ(
            scrivloom::numberLinesWithin(text, separator, LineNumberStyle::Decimal, expected.size() - 1),
            std::nullopt);
    }
}

// A text of a few million units is numbered in parts of whole lines on
// several threads: each part must start from the number the lines before it
// leave, whatever breaks end its lines, with the numbers gaining digits
// inside parts, and the exact length must still be the limit.
TEST_F(LineNumbering, LongTextsAreNumberedInPartsAsTheirSplitLines) {
    std::mt19937 random(4242);
    QString text;
    // Grows the text to at least 9 << 19 = 4,718,592 units, with runs of 0 to 39 newlines between
    // random pieces.
    while (text.size() < (qsizetype(9) << 19)) {
        text += randomtext::text(random, 30);
        text += QString(int(random() % 40), u'\n');
    }
    for (const bool fromZero : {false, true}) {
        defaults().setInteger(fromZero ? 1 : 0, kFromZeroKey);
        QString expected;
        const std::vector<QStringView> lines = platform::lineViews(text);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i > 0) {
                expected += u'\n';
            }
            expected += QString::number(qsizetype(i) + (fromZero ? 0 : 1)) + u' ';
            expected += lines[i];
        }
        // `ASSERT_TRUE` on `==` keeps gtest from printing two multi-megabyte strings if the
        // results differ.
        ASSERT_TRUE(scrivloom::numberLinesWithin(text, QStringLiteral(" "), LineNumberStyle::Decimal,
                                                 expected.size()) == expected);
        ASSERT_EQ(scrivloom::numberLinesWithin(text, QStringLiteral(" "), LineNumberStyle::Decimal,
                                               expected.size() - 1),
                  std::nullopt);
    }
}

// Only the value 1 starts at zero, stored either as the integer or as `true`; 2 and a missing key
// both start at one.
TEST_F(LineNumbering, StartsAtZeroOnlyWhenTheSettingReadsOne) {
    defaults().setInteger(1, kFromZeroKey);
    EXPECT_EQ(scrivloom::numberLines("a\nb", ") "), "0) a\n1) b");
    defaults().setBool(true, kFromZeroKey);
    EXPECT_EQ(scrivloom::numberLines("a\nb", ") "), "0) a\n1) b");
    defaults().setInteger(2, kFromZeroKey);
    EXPECT_EQ(scrivloom::numberLines("a\nb", ") "), "1) a\n2) b");
    defaults().removeObject(kFromZeroKey);
    EXPECT_EQ(scrivloom::numberLines("a\nb", ") "), "1) a\n2) b");
}

// 23 lines reach the 11th–13th exceptions and the 21st–23rd suffixes under the fixture's `en_US`
// locale.
TEST_F(LineNumbering, OrdinalsFollowTheLocale) {
    QStringList lines;
    for (int i = 0; i < 23; ++i) {
        lines.append("x");
    }
    const QStringList numbered = platform::splitAtNewlines(
        scrivloom::numberLines(platform::joinLines(lines), " ", LineNumberStyle::Ordinal));
    ASSERT_EQ(numbered.size(), 23);
    const QStringList expected = {"1st x", "2nd x", "3rd x", "4th x"};
    EXPECT_EQ(numbered.mid(0, 4), expected);
    EXPECT_EQ(numbered.mid(10, 3), (QStringList{"11th x", "12th x", "13th x"}));
    EXPECT_EQ(numbered.mid(20, 3), (QStringList{"21st x", "22nd x", "23rd x"}));

    // Counting from zero, the first ordinal is `"0th"`.
    defaults().setInteger(1, kFromZeroKey);
    EXPECT_EQ(scrivloom::numberLines("x", " ", LineNumberStyle::Ordinal), "0th x");
}

// The index is the numeral minus one, so 1999 lines end at `MCMXCIX` after passing each
// subtractive pair (IV, IX, XL, XC, CD, CM).
TEST_F(LineNumbering, RomanNumeralsFromOneAndFromZero) {
    QStringList lines;
    for (int i = 0; i < 1999; ++i) {
        lines.append("x");
    }
    const QStringList numbered = platform::splitAtNewlines(
        scrivloom::numberLines(platform::joinLines(lines), " ", LineNumberStyle::Roman));
    ASSERT_EQ(numbered.size(), 1999);
    EXPECT_EQ(numbered[0], "I x");
    EXPECT_EQ(numbered[3], "IV x");
    EXPECT_EQ(numbered[8], "IX x");
    EXPECT_EQ(numbered[13], "XIV x");
    EXPECT_EQ(numbered[39], "XL x");
    EXPECT_EQ(numbered[89], "XC x");
    EXPECT_EQ(numbered[399], "CD x");
    EXPECT_EQ(numbered[899], "CM x");
    EXPECT_EQ(numbered[1998], "MCMXCIX x");

    defaults().setInteger(1, kFromZeroKey);
    EXPECT_EQ(scrivloom::numberLines("a\nb", " ", LineNumberStyle::Roman), " a\nI b");
}

// The limit holds exactly: a result of just the longest length is given,
// one unit more is refused. Thousands of lines cross every kind of Roman
// numeral, so a miscounted one shows.
TEST_F(LineNumbering, GivesAResultOfTheLongestLengthAndRefusesOneUnitMore) {
    // `"1 a\n2 b"` is 7 units, so 7 is accepted and 6 refused.
    EXPECT_EQ(scrivloom::numberLinesWithin("a\nb", " ", LineNumberStyle::Decimal, 7), "1 a\n2 b");
    EXPECT_EQ(scrivloom::numberLinesWithin("a\nb", " ", LineNumberStyle::Decimal, 6), std::nullopt);
    // An empty text is one line numbered `"I) "`, which is 3 units, so a limit of 2 is refused.
    EXPECT_EQ(scrivloom::numberLinesWithin("", ") ", LineNumberStyle::Roman, 2), std::nullopt);
    // 5000 newlines make 5001 empty lines.
    const QString lines = QString(5000, u'\n');
    for (const LineNumberStyle style : {LineNumberStyle::Decimal, LineNumberStyle::Roman}) {
        // The style is printed as an integer when a check inside the loop fails.
        SCOPED_TRACE(int(style));
        const QString numbered = scrivloom::numberLines(lines, ". ", style);
        EXPECT_EQ(scrivloom::numberLinesWithin(lines, ". ", style, numbered.size()), numbered);
        EXPECT_EQ(scrivloom::numberLinesWithin(lines, ". ", style, numbered.size() - 1), std::nullopt);
    }
}

// A million empty lines in Roman numerals would be about a gigabyte: the run
// fails from the count of the lines and the length of their numerals, before
// a numeral is made, so the process never holds the first part of the result.
TEST_F(LineNumbering, ARefusedResultIsNeverBuilt) {
    const QString lines(1000 * 1000, u'\n');
    // Without a reset the peak would still hold earlier tests' allocations and the measurement
    // would mean nothing.
    ASSERT_TRUE(support::resetPeakMemory());
    const std::uint64_t before = support::peakMemory();
    // The call omits the limit and so relies on its default.
    EXPECT_EQ(scrivloom::numberLinesWithin(lines, " ", LineNumberStyle::Roman), std::nullopt);
    const std::uint64_t grown = support::peakMemory() - before;
    // Peak growth must stay under 16 MiB (16 << 20 bytes); the message reports it in MiB via >>
    // 20.
    EXPECT_LT(grown, std::uint64_t{16} << 20) << "the peak grew by " << (grown >> 20) << " MB";

    // The Roman command from the table is given the same text and must report one failed
    // completion with no text.
    const auto madeCommand = commandcases::fromTable("ZAddLineNumbersRomanNumerals")();
    scrivloom::Command& command = *madeCommand;
    command.text = lines;
    const support::CommandResult result = support::runCommand(command);
    EXPECT_EQ(result.calls, 1);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.text, std::nullopt);
}

// One instance of the parameterized suite: `label` names it, `make` builds a fresh command,
// `title` is the expected name, and `expected` is the result for `"a\n\nb"`.
struct FixedSeparatorCase {
    const char* label;
    commandcases::Make make;
    QString title;
    QString expected;
};

template <typename T>
commandcases::Make maker() {
    return [] { return std::make_unique<T>(); };
}

// Inherits `LineNumbering`, so every parameter gets the reset setting and the pinned locale.
class LineNumberCommand : public LineNumbering, public ::testing::WithParamInterface<FixedSeparatorCase> {};

// The result is read straight after the run starts, so the completion must already have happened.
// `wait()` must not bring a second call.
TEST_P(LineNumberCommand, CompletesAtOnceWithNumberedText) {
    const FixedSeparatorCase& c = GetParam();
    const auto command = c.make();
    EXPECT_EQ(command->name(), c.title);
    command->text = "a\n\nb";
    const support::PendingRun run(*command);
    const support::CommandResult result = run.result();
    EXPECT_EQ(result.calls, 1);
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.text, c.expected);
    EXPECT_EQ(run.wait().calls, 1);
}

// The lambda names each instance by its label.
INSTANTIATE_TEST_SUITE_P(
    Commands, LineNumberCommand,
    ::testing::Values(FixedSeparatorCase{"Plain", commandcases::fromTable("ZAddLineNumbersPlain"),
                                         "Add Line Numbers", "1 a\n2 \n3 b"},
                      FixedSeparatorCase{"Period", commandcases::fromTable("ZAddLineNumbersPeriod"),
                                         "Add Line Numbers 1.", "1. a\n2. \n3. b"},
                      FixedSeparatorCase{"Parenthesis", commandcases::fromTable("ZAddLineNumbersParenthesis"),
                                         "Add Line Numbers 1)", "1) a\n2) \n3) b"},
                      FixedSeparatorCase{"Dash", commandcases::fromTable("ZAddLineNumbersDash"),
                                         "Add Line Numbers 1 -", "1 - a\n2 - \n3 - b"},
                      FixedSeparatorCase{"Colon", commandcases::fromTable("ZAddLineNumbersColon"),
                                         "Add Line Numbers 1:", "1: a\n2: \n3: b"},
                      FixedSeparatorCase{"Ordinal", commandcases::fromTable("ZAddLineNumbersOrdinal"),
                                         "Add Line Numbers Ordinal", "1st a\n2nd \n3rd b"},
                      FixedSeparatorCase{"Roman", commandcases::fromTable("ZAddLineNumbersRomanNumerals"),
                                         "Add Line Numbers Roman Numerals", "I a\nII \nIII b"}),
    [](const auto& info) { return std::string(info.param.label); });

class CustomLineNumbers : public LineNumbering {
protected:
    // A fresh shell per test; it records the sheets the command shows and lets the test answer
    // them.
    support::FakeShell shell;
};

// The sheet is up with an empty default before any completion. Answering `"| "` completes once
// with that separator, and the sheet is gone afterwards.
TEST_F(CustomLineNumbers, AsksForTheSeparatorWithAnEmptyField) {
    scrivloom::ZAddLineNumbersCustom command;
    EXPECT_EQ(command.name(), "Add Line Numbers Custom");
    command.text = "a\nb";
    const support::PendingRun run(command);
    ASSERT_NE(shell.lastSheet(), nullptr);
    EXPECT_EQ(shell.lastSheet()->title, "Enter a separator string:");
    EXPECT_EQ(shell.lastSheet()->defaultInput, "");
    EXPECT_EQ(run.result().calls, 0);

    shell.answerOK("| ");
    const support::CommandResult result = run.wait();
    EXPECT_EQ(result.calls, 1);
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.text, "1| a\n2| b");
    EXPECT_FALSE(shell.isShowing(shell.lastSheet()));
}

// The text is changed after the run starts but before the answer; the result still numbers
// `"a\nb"`. An empty answer gives numbers with no separator.
TEST_F(CustomLineNumbers, NumbersTheTextTheRunWasGiven) {
    scrivloom::ZAddLineNumbersCustom command;
    command.text = "a\nb";
    const support::PendingRun run(command);
    command.text = "changed while the sheet was open";
    shell.answerOK("");
    EXPECT_EQ(run.wait().text, "1a\n2b");
}

TEST_F(CustomLineNumbers, SheetWithoutTextNumbersWithNoSeparator) {
    scrivloom::ZAddLineNumbersCustom command;
    command.text = "a";
    const support::PendingRun run(command);
    // OK with no text numbers as an empty separator would.
    shell.answerOK(std::nullopt);
    EXPECT_EQ(run.wait().text, "1a");
}

TEST_F(CustomLineNumbers, CancelCallsTheRunOff) {
    scrivloom::ZAddLineNumbersCustom command;
    // The helper runs the command on `"a"` and cancels the sheet; afterwards the sheet must no
    // longer show.
    commandcases::expectCancelledRun(shell, command, "a");
    EXPECT_FALSE(shell.isShowing(shell.lastSheet()));
}

TEST_F(CustomLineNumbers, WithoutEditorWindowEndsAsCancelWould) {
    // With no editor window no sheet can be shown, and the run must end the way a cancel does.
    shell.editor().setHasWindow(false);
    scrivloom::ZAddLineNumbersCustom command;
    commandcases::expectNoSheetEndsAsCancelled(shell, command, "a");
}

TEST(ShellCommandCancelPrompt, ReportsNoTextWithTheGivenFlag) {
    // Both flag values are tried. `success` starts at the opposite of the flag and `text` as a
    // non-null value, so the assertions only pass if the callback really set them.
    for (const bool flag : {true, false}) {
        int calls = 0;
        std::optional<QString> text = "unset";
        bool success = !flag;
        scrivloom::ZRunShellCommand::cancelPrompt(
            [&](std::optional<QString> t, bool s) {
                ++calls;
                text = std::move(t);
                success = s;
            },
            flag);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(text, std::nullopt);
        EXPECT_EQ(success, flag);
    }
    // A null completion is passed too; the test only requires the call to return.
    scrivloom::ZRunShellCommand::cancelPrompt(nullptr, true);
}

}  // namespace
