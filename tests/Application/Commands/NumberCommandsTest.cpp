/*
 * Tests how numbers in text are read, written and rewritten, and the commands built on that.
 * `shortestDoubleText` fixes how every result is printed, and `scanNumbers` splits a text into
 * numbers and the pieces between them. The summing, currency and padding tests check results built
 * on those reads. `replacingWords` and the word styles rewrite whole words under a locale pinned
 * by the `NumberFormatting` fixture. The command tests check titles, when completions arrive and
 * on which thread, and how the zero-count sheet accepts or rejects answers.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <thread>

#include "Application/Commands/NumberCommands.h"
#include "Application/Transforms/DoubleText.h"
#include "Application/Transforms/NumberScanner.h"
#include "Platform/Foundation/Dispatch.h"
#include "tests/Application/Commands/CommandCases.h"
#include "tests/support/CommandRunner.h"
#include "tests/support/FakeShell.h"
#include "tests/support/PinnedLocale.h"
#include "tests/support/ResultText.h"

namespace {

using namespace scrivloom;
using commandcases::q;
using support::shown;

// Whole values keep a trailing `".0"` and non-finite values print as `inf`, `-inf` and `nan`.
// Small magnitudes switch to exponent form with a signed two-digit exponent: `0.0001` stays fixed
// while `0.00001` becomes `1e-05`.
TEST(ShortestDoubleText, WritesTheShortestRoundTripFormOfTheDouble) {
    struct Case {
        double value;
        const char* expected;
    };
    const Case cases[] = {
        {6.0, "6.0"},
        {0.5, "0.5"},
        {1e16, "1e+16"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {-3.0, "-3.0"},
        {123.456, "123.456"},
        {0.1 + 0.2, "0.30000000000000004"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {-2.5e-7, "-2.5e-07"},
        {1e300, "1e+300"},
        {1.5e-300, "1.5e-300"},
        {5e-324, "5e-324"},
        {100.0, "100.0"},
        {9007199254740992.0, "9007199254740992.0"},
        {9007199254740994.0, "9.007199254740994e+15"},
        {1e15, "1000000000000000.0"},
        {12345678.9, "12345678.9"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shortestDoubleText(c.value).toStdString(), c.expected);
    }
}

TEST(ShortestDoubleText, ReadsBackAsTheSameValue) {
    // Values with long or repeating expansions, and the subnormal `5e-310`, must read back through
    // `strtod` to the identical double.
    for (const double value : {1.0 / 3.0, 2.0 / 3.0 * 1e20, 1e-7 / 3.0, 4.35, 0.1, 1e23, 5e-310}) {
        EXPECT_EQ(std::strtod(shortestDoubleText(value).toLatin1().constData(), nullptr), value);
    }
}

// The numbers and passed-over pieces of a scan, as "[number]" and "<piece>".
std::string scanned(const char* text) {
    std::string pieces;
    const QString input = q(text);
    scanNumbers(
        input, [&](double number) { pieces += "[" + shortestDoubleText(number).toStdString() + "]"; },
        [&](QStringView piece) { pieces += "<" + piece.toString().toStdString() + ">"; });
    return pieces;
}

// A minus right after a number is passed over (`"1-2"`) while one after a space signs the next
// number (`"3 -2"`). A comma ends a number. An exponent without digits leaves the mantissa and
// passes the `"e"`, and exponents out of range give ±inf or 0. Non-ASCII text passes over as
// pieces.
TEST(NumberScan, ReadsNumbersWhereverOneStartsAndPassesOverEverythingElse) {
    struct Case {
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        {"1-2", "[1.0]<->[2.0]"},
        {"3 -2", "[3.0]< >[-2.0]"},
        {"a1-b", "<a>[1.0]<-><b>"},
        {"x 1.5e3 and .5", "<x >[1500.0]< and >[0.5]"},
        {"1,000", "[1.0]<,>[0.0]"},
        {"+5 and 5.", "[5.0]< and >[5.0]"},
        {"1e 1e+ 2E-1", "[1.0]<e >[1.0]<e><+>< >[0.2]"},
        {"-.+", "<-><.><+>"},
        {"-.5", "[-0.5]"},
        {"--", "<-><->"},
        {".", "<.>"},
        {"1e400 -1e400 1e-400", "[inf]< >[-inf]< >[0.0]"},
        {"12€ ✓3", "[12.0]<€ ✓>[3.0]"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scanned(c.input), c.expected) << c.input;
    }
}

TEST(NumberScan, ReadsTheDecimalPointAsDotWhateverTheLocale) {
    // Under a German locale the comma still ends a number instead of acting as a decimal point.
    const support::PinnedLocale german("de_DE");
    EXPECT_EQ(scanned("1.5 2,5"), "[1.5]< >[2.0]<,>[5.0]");
}

TEST(NumberScan, CopesWithAMegabyteOfDigits) {
    const QString digits(1024 * 1024, u'7');
    // A million 7s overflow to `inf`; after `"0."` they round to the nearest double, and under
    // half a million minus signs only the last one signs the result, giving `-inf`.
    EXPECT_EQ(combiningNumbers(digits, NumberCombination::Sum), QStringLiteral("inf"));
    EXPECT_EQ(combiningNumbers(QStringLiteral("0.") + digits, NumberCombination::Sum),
              QStringLiteral("0.7777777777777778"));
    const QString withSigns = QString(512 * 1024, u'-') + digits;
    EXPECT_EQ(combiningNumbers(withSigns, NumberCombination::Sum), QStringLiteral("-inf"));
}

using NumberFormatting = commandcases::PinnedLocaleTest;

// The difference subtracts every later number from the first: 10 − 3 − 2 = 5 and −3 − (−4) = 1.
// With no numbers either combination is 0.0.
TEST_F(NumberFormatting, AddsAndSubtractsTheScannedNumbers) {
    struct Case {
        const char* input;
        NumberCombination combination;
        const char* expected;
    };
    const Case cases[] = {
        {"1-2", NumberCombination::Sum, "3.0"},
        {"3 -2", NumberCombination::Sum, "1.0"},
        {"", NumberCombination::Sum, "0.0"},
        {"no numbers", NumberCombination::Difference, "0.0"},
        {"10 3 2", NumberCombination::Difference, "5.0"},
        {"-3 -4", NumberCombination::Difference, "1.0"},
        {"0.1 0.2", NumberCombination::Sum, "0.30000000000000004"},
        {"5000000000000000 5000000000000000", NumberCombination::Sum, "1e+16"},
        {"total: 1.25\n2.25\n", NumberCombination::Sum, "3.5"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(combiningNumbers(q(c.input), c.combination).toStdString(), c.expected) << c.input;
    }
}

// Only the scanned numbers change; `"well-known"` has no digits and stays. In `"x-1"` the minus
// signs the amount and is written before the `"$"`.
TEST_F(NumberFormatting, CurrencyKeepsEverythingBetweenTheNumbers) {
    EXPECT_EQ(formattingNumbersAsCurrency(q("Price 5 and 10.5, well-known x-1")).toStdString(),
              "Price $5.00 and $10.50, well-known x-$1.00");
    EXPECT_EQ(formattingNumbersAsCurrency(q("-3\n")).toStdString(), "-$3.00\n");
    EXPECT_EQ(formattingNumbersAsCurrency(q("none")).toStdString(), "none");
    EXPECT_EQ(formattingNumbersAsCurrency(q("")).toStdString(), "");
}

TEST_F(NumberFormatting, TheWordWalkRewritesWholeWordsAndKeepsAllWhiteSpace) {
    const auto bracketed = [](const QString& word) { return u'<' + word + u'>'; };
    EXPECT_EQ(replacingWords(q("  a bc\t\r\nd "), bracketed).toStdString(), "  <a> <bc>\t\r\n<d> <>");
    EXPECT_EQ(replacingWords(q("last"), bracketed).toStdString(), "<last>");
    EXPECT_EQ(replacingWords(q(""), bracketed).toStdString(), "<>");
    EXPECT_EQ(replacingWords(q("e\u0301\u2003x"), bracketed).toStdString(), "<e\u0301>\u2003<x>");
}

TEST_F(NumberFormatting, RewritesNumberWordsInEachStyle) {
    struct Case {
        const char* input;
        NumberWordStyle style;
        const char* expected;
    };
    const Case cases[] = {
        {"1234 apples and 0.5", NumberWordStyle::Scientific, "1.234E3 apples and 5E-1"},
        {"I have 42", NumberWordStyle::SpellOut, "I have forty-two"},
        {"2.5 cups", NumberWordStyle::SpellOut, "two point five cups"},
        // A word in the locale's currency form is read as its amount.
        {"$5.00 each", NumberWordStyle::SpellOut, "five each"},
        {"1 2.5 3\n11 x22", NumberWordStyle::Ordinal, "1st 2.5 3rd\n11th x22"},
        // Ordinals take the locale's grouped whole numbers; scientific and
        // spelled-out words only plain numbers and currency amounts.
        {"1,000 items", NumberWordStyle::Ordinal, "1,000th items"},
        {"1,000 items", NumberWordStyle::SpellOut, "1,000 items"},
        {"1,234 and 5", NumberWordStyle::Scientific, "1,234 and 5E0"},
        {"$1,000.50", NumberWordStyle::SpellOut, "one thousand point five"},
        {"no numbers", NumberWordStyle::Scientific, "no numbers"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formattingNumberWords(q(c.input), c.style).toStdString(), c.expected) << c.input;
    }
}

// The count is the minimum number of integer digits: 1.5 becomes 001.5, and 12345 is left as it
// is. Grouping commas are dropped (`"1,234"` → `"001234"`), and a minus stays in front of the
// zeros.
TEST_F(NumberFormatting, PadsNumberWordsWithLeadingZeros) {
    struct Case {
        const char* input;
        int count;
        const char* expected;
    };
    const Case cases[] = {
        {"7 and 42", 3, "007 and 042"}, {"7 42", 0, "7 42"}, {"1.5 x", 3, "001.5 x"}, {"12345", 2, "12345"},
        {"1,234", 6, "001234"},         {"-7", 3, "-007"},   {"abc 7", 2, "abc 07"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(addingLeadingZeros(q(c.input), c.count).toStdString(), c.expected) << c.input;
    }
}

TEST_F(NumberFormatting, WholeNumbersBeyondTwoToThe53KeepTheirExactValue) {
    // A double holds whole numbers exactly only up to 2^53; past the 64-bit
    // range no exact value is left, and the word stays as written.
    const char* const beyond = "123456789012345678901234567890";
    struct Case {
        std::function<QString(const QString&)> format;
        const char* input;
        const char* expected;
    };
    const auto style = [](NumberWordStyle s) {
        return [s](const QString& text) { return formattingNumberWords(text, s); };
    };
    const auto zeros = [](int count) {
        return [count](const QString& text) { return addingLeadingZeros(text, count); };
    };
    const Case cases[] = {
        {zeros(20), "9007199254740993", "00009007199254740993"},
        {zeros(20), "18014398509481985 36028797018963971", "00018014398509481985 00036028797018963971"},
        {zeros(20), "-9223372036854775808", "-09223372036854775808"},
        {zeros(20), beyond, beyond},
        {zeros(3), "9223372036854775808", "9223372036854775808"},
        {style(NumberWordStyle::Ordinal), beyond, beyond},
        {style(NumberWordStyle::SpellOut), "18014398509481985",
         "eighteen quadrillion fourteen trillion three hundred ninety-eight billion five hundred nine "
         "million four hundred eighty-one thousand nine hundred eighty-five"},
        {style(NumberWordStyle::SpellOut), beyond, beyond},
        {style(NumberWordStyle::SpellOut), "1e30 x", "1e30 x"},
        {style(NumberWordStyle::Scientific), "9007199254740993", "9.007199254740993E15"},
        {style(NumberWordStyle::Scientific), beyond, beyond},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.format(q(c.input)).toStdString(), c.expected) << c.input;
    }
    // The locale's suffix past 2^31 is the formatting library's affair; the digits are ours.
    for (const char* digits : {"9,007,199,254,740,993", "9,223,372,036,854,775,807"}) {
        QString plain = q(digits);
        plain.remove(u',');
        EXPECT_THAT(formattingNumberWords(plain, NumberWordStyle::Ordinal).toStdString(),
                    ::testing::MatchesRegex(std::string(digits) + "[a-z]+"));
    }
}

TEST_F(NumberFormatting, WordStylesRunOnTheGlobalQueueAndCompleteOnTheMainThread) {
    for (const auto& make :
         {commandcases::fromTable("ZSpellOutNumbers"), commandcases::fromTable("ZFormatAsOrdinal"),
          commandcases::fromTable("ZFormatAsScientific")}) {
        const auto command = make();
        command->text = q("1 2 3");
        std::thread::id completedOn;
        // The completion records its thread id; if it is still default-constructed after `run()`
        // returns, the completion did not happen inside `run()`.
        command->run([&](std::optional<QString>, bool) { completedOn = std::this_thread::get_id(); });
        EXPECT_EQ(completedOn, std::thread::id()) << "completed inside run()";
        // Pumps the main loop for up to 30 seconds until the completion has run, then requires it
        // on the test's own thread.
        ASSERT_TRUE(platform::MainLoop::runUntil([&] { return completedOn != std::thread::id(); }, 30.0));
        EXPECT_EQ(completedOn, std::this_thread::get_id());
    }
}

// Accepted answers may carry a plus sign or leading zeros, and `"-0"` reads as 0. Whitespace,
// fractions, values past 999, overflow and the non-ASCII digit are refused with `nullopt`.
TEST(LeadingZerosCount, AcceptsBaseTenIntegersFromZeroTo999) {
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"3", 3},
        {"+3", 3},
        {"003", 3},
        {"0", 0},
        {"-0", 0},
        {"999", 999},
        {"1000", std::nullopt},
        {"-1", std::nullopt},
        {"x", std::nullopt},
        {"", std::nullopt},
        {" 3", std::nullopt},
        {"3 ", std::nullopt},
        {"3.0", std::nullopt},
        {"+", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"٣", std::nullopt},
    };
    for (const auto& [answer, expected] : cases) {
        EXPECT_EQ(leadingZerosCount(q(answer)), expected) << answer;
    }
}

// Each table entry gives a factory, the expected title, the input and the expected result; the
// three helpers cover the three ways these commands are expected to complete.
TEST_F(NumberFormatting, EachCommandHasItsTitleAndCompletesOnce) {
    using commandcases::maker;
    commandcases::expectInMemoryRun(
        {commandcases::fromTable("ZFormatAsCurrency"), "Format as Currency", "4 and 3", "$4.00 and $3.00"});
    // The word styles take seconds on a large text: they complete later, from a global queue.
    const commandcases::Case formatting[] = {
        {commandcases::fromTable("ZFormatAsScientific"), "Scientific Format", "4 and 3", "4E0 and 3E0"},
        {commandcases::fromTable("ZFormatAsOrdinal"), "Format as Ordinal", "4 and 3", "4th and 3rd"},
        {commandcases::fromTable("ZSpellOutNumbers"), "Spell Out Numbers", "4 and 3", "four and three"},
    };
    for (const auto& c : formatting) {
        commandcases::expectBackgroundRun(c);
    }
    // The sum and the difference are numbers even for an empty text.
    const commandcases::Case combining[] = {
        {commandcases::fromTable("ZAddNumbers"), "Add Numbers", "4 and 3", "7.0"},
        {commandcases::fromTable("ZAddNumbers"), "Add Numbers", "", "0.0"},
        {commandcases::fromTable("ZSubtractNumbers"), "Subtract Numbers", "4 and 3", "1.0"},
        {commandcases::fromTable("ZSubtractNumbers"), "Subtract Numbers", "", "0.0"},
    };
    for (const auto& c : combining) {
        commandcases::expectImmediateRun(c);
    }
}

TEST_F(NumberFormatting, AddLeadingZerosAsksForTheCount) {
    // Only `"3"` gives a result. The other answers must end with one failed call and no text,
    // which `shown` reports as `"(nothing)"`.
    const std::pair<const char*, const char*> answers[] = {
        {"3", "007 and 042"}, {"x", nullptr}, {"", nullptr}, {"1000", nullptr}};
    for (const auto& [answer, expected] : answers) {
        // A new shell per answer keeps `sheets()` at exactly one entry for each run.
        support::FakeShell shell;
        ZAddLeadingZeros command;
        EXPECT_EQ(command.name(), QStringLiteral("Add Leading Zeros"));
        command.text = q("7 and 42");
        support::PendingRun run(command);
        ASSERT_EQ(shell.sheets().size(), 1u);
        EXPECT_EQ(shell.lastSheet()->title, QStringLiteral("How many zeroes?"));
        EXPECT_EQ(shell.lastSheet()->defaultInput, QString());
        EXPECT_FALSE(shell.lastSheet()->isSecure);
        // No completion may arrive while the sheet is still waiting for an answer.
        EXPECT_EQ(run.result().calls, 0);
        shell.answerOK(answer);
        const auto result = run.wait();
        EXPECT_EQ(result.calls, 1);
        EXPECT_EQ(result.success, expected != nullptr) << answer;
        EXPECT_EQ(shown(result.text), expected ? expected : "(nothing)");
    }
}

TEST_F(NumberFormatting, AddLeadingZerosCancelledIsCalledOff) {
    support::FakeShell shell;
    ZAddLeadingZeros command;
    // The helper runs on `"7"` and cancels the sheet; the command must end as called off.
    commandcases::expectCancelledRun(shell, command, q("7"));
}

TEST_F(NumberFormatting, AddLeadingZerosWithoutAWindowShowsNothingAndEndsAsCancelled) {
    support::FakeShell shell;
    // With no editor the sheet cannot be shown, and the run must end as a cancel would.
    shell.setHasEditor(false);
    ZAddLeadingZeros command;
    commandcases::expectNoSheetEndsAsCancelled(shell, command, q("7"));
}

}  // namespace
