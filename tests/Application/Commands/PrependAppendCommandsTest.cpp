/*
 * Checks the transform that puts an affix on every line, and the two commands built on it. Fixed
 * cases and random texts compare affixingLines with a reference that splits the text with
 * lineViews, affixes each line and joins the lines again; this includes long texts that the
 * transform works on in parts. The command tests drive the prompt through FakeShell. A run shows a
 * sheet offering the stored last answer, and an OK answer is stored and applied. An empty answer
 * leaves the text alone, and Cancel or a missing editor calls the run off, neither of which stores
 * an answer.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "Application/Commands/PrependAppendCommands.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Text/LineViews.h"
#include "tests/Application/Commands/CommandCases.h"
#include "tests/Application/Commands/RandomText.h"
#include "tests/support/CommandRunner.h"
#include "tests/support/FakeShell.h"

namespace {

using scrivloom::AffixPosition;

struct AffixCase {
    const char* label;
    QString input;
    QString affix;
    AffixPosition position;
    QString expected;
};

class AffixingLines : public ::testing::TestWithParam<AffixCase> {};

TEST_P(AffixingLines, PutsTheAffixOnEveryLine) {
    const AffixCase& c = GetParam();
    EXPECT_EQ(scrivloom::affixingLines(c.input, c.affix, c.position), c.expected);
}

// The label names each generated test; the CR LF case gets an empty middle line, and the empty
// text is still one line that receives the affix.
INSTANTIATE_TEST_SUITE_P(
    Cases, AffixingLines,
    ::testing::Values(AffixCase{"Prepend", "a\nb", "> ", AffixPosition::Prepend, "> a\n> b"},
                      AffixCase{"PrependOnEmptyLastLine", "a\n", "> ", AffixPosition::Prepend, "> a\n> "},
                      AffixCase{"Append", "a\nb", ";", AffixPosition::Append, "a;\nb;"},
                      AffixCase{"AppendOnCarriageReturnLineFeed", "a\r\nb", ";", AffixPosition::Append,
                                "a;\n;\nb;"},
                      AffixCase{"EmptyTextIsOneLine", "", "-", AffixPosition::Prepend, "-"}),
    [](const auto& info) { return std::string(info.param.label); });

// The lines split and joined back one by one, the affix put on each.
QString affixedLineByLine(const QString& text, const QString& affix, AffixPosition position) {
    // Each line is copied into an owned QString, so the views later built from this vector point
    // into strings that are still alive when joinLineViews reads them.
    std::vector<QString> lines;
    for (const QStringView line : platform::lineViews(text)) {
        lines.push_back(position == AffixPosition::Prepend ? affix + line.toString()
                                                           : line.toString() + affix);
    }
    return platform::joinLineViews(std::vector<QStringView>(lines.begin(), lines.end()));
}

// Long texts are affixed in parts on several threads, each part ending at a
// line break; short ones whole. Either way the result is the one of affixing
// the split lines one by one, whatever break a part ends at and whatever
// kind of break it is.
TEST(AffixingLinesOnRandomText, MatchesAffixingEachSplitLine) {
    // A fixed seed makes every failing text reproducible.
    std::mt19937 random(2212);
    for (int round = 0; round < 300; ++round) {
        const QString text = randomtext::text(random, 40);
        for (const auto position : {AffixPosition::Prepend, AffixPosition::Append}) {
            // ASSERT ends the test at the first mismatching text, whose content is printed.
            ASSERT_EQ(scrivloom::affixingLines(text, "\u00e9> ", position),
                      affixedLineByLine(text, "\u00e9> ", position))
                << text.toStdString();
        }
    }
    for (const QString& text : randomtext::longTexts(random)) {
        for (const auto position : {AffixPosition::Prepend, AffixPosition::Append}) {
            // An empty affix, a one-unit affix, and an affix that starts with a surrogate pair.
            for (const QString& affix : {QString(), QStringLiteral(";"), QStringLiteral("\U0001F600 ")}) {
                // EXPECT_TRUE on == keeps gtest from printing texts of millions of units; only the
                // size is streamed.
                EXPECT_TRUE(scrivloom::affixingLines(text, affix, position) ==
                            affixedLineByLine(text, affix, position))
                    << text.size();
            }
        }
    }
}

struct AffixCommandCase {
    const char* label;
    // Builds a fresh command for each use, so one run's state cannot carry over into the next.
    std::function<std::unique_ptr<scrivloom::Command>()> make;
    QString title;
    QString promptTitle;
    // The user default under which the command keeps its last answer.
    std::string key;
    QString answer;
    QString expected;
};

class AffixCommand : public ::testing::TestWithParam<AffixCommandCase> {
protected:
    void SetUp() override {
        // Clears the stored answer, so each case starts with an empty default input.
        support::resetCommandState();
        platform::UserDefaults::standard().removeObject(GetParam().key);
    }
    void TearDown() override { platform::UserDefaults::standard().removeObject(GetParam().key); }

    // Each test gets its own FakeShell, whose sheets and answers take the place of a real prompt
    // window.
    support::FakeShell shell;
};

TEST_P(AffixCommand, AsksStoresAndAffixes) {
    const AffixCommandCase& c = GetParam();
    const auto command = c.make();
    EXPECT_EQ(command->name(), c.title);
    command->text = "a\nb";
    // Starting the run shows the sheet, but nothing completes until the sheet is answered.
    const support::PendingRun run(*command);
    ASSERT_NE(shell.lastSheet(), nullptr);
    EXPECT_EQ(shell.lastSheet()->title, c.promptTitle);
    EXPECT_EQ(shell.lastSheet()->defaultInput, "");
    EXPECT_EQ(run.result().calls, 0);

    shell.answerOK(c.answer);
    const support::CommandResult result = run.wait();
    EXPECT_EQ(result.calls, 1);
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.text, c.expected);
    // The answer is stored under the key exactly as typed.
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey(c.key), c.answer.toStdString());
    EXPECT_FALSE(shell.isShowing(shell.lastSheet()));
}

TEST_P(AffixCommand, OffersTheLastAnswer) {
    const AffixCommandCase& c = GetParam();
    // setString takes the value first and the key second.
    platform::UserDefaults::standard().setString("earlier", c.key);
    const auto command = c.make();
    const support::PendingRun run(*command);
    ASSERT_NE(shell.lastSheet(), nullptr);
    EXPECT_EQ(shell.lastSheet()->defaultInput, "earlier");
    // Cancel still completes the run, once.
    shell.answerCancel();
    EXPECT_EQ(run.wait().calls, 1);
}

// An empty answer is a run that leaves the text as it was; a Cancel calls
// the run off. Neither stores an answer.
TEST_P(AffixCommand, EmptyAnswerLeavesTheTextAndCancelCallsTheRunOff) {
    const AffixCommandCase& c = GetParam();
    platform::UserDefaults::standard().setString("earlier", c.key);
    const auto answered = c.make();
    answered->text = "a\nb";
    const support::PendingRun run(*answered);
    // An empty answer succeeds with the text unchanged and leaves the earlier stored answer in
    // place.
    shell.answerOK("");
    const support::CommandResult result = run.wait();
    EXPECT_EQ(result.calls, 1);
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.text, "a\nb");
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey(c.key), "earlier");

    const auto cancelled = c.make();
    commandcases::expectCancelledRun(shell, *cancelled, "a\nb");
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey(c.key), "earlier");
}

TEST_P(AffixCommand, WithoutEditorTheRunIsCalledOff) {
    // Without an editor no sheet can be shown, so the run has to end as cancelled.
    shell.setHasEditor(false);
    const auto command = GetParam().make();
    commandcases::expectNoSheetEndsAsCancelled(shell, *command, "a");
}

INSTANTIATE_TEST_SUITE_P(
    Commands, AffixCommand,
    ::testing::Values(AffixCommandCase{"Prepend",
                                       [] { return std::make_unique<scrivloom::ZPrependLinesWith>(); },
                                       "Prepend Lines With...",
                                       "Enter text to prepend:", "defaultPrependText", "> ", "> a\n> b"},
                      AffixCommandCase{"Append",
                                       [] { return std::make_unique<scrivloom::ZAppendLinesWith>(); },
                                       "Append Lines With...", "Enter text to append:", "defaultAppendText",
                                       ";", "a;\nb;"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
