/*
 * Tests the wrap commands and the text helpers behind them. WrapSettings resets command state and
 * removes both stored width keys before and after each test, because the standard defaults are
 * shared by the whole process. Parameterized suites cover decimalIntegerValue, the width setters,
 * the stored-width readers, comment-aware wrapping, word wrapping and unwrapping. The WrapCommand
 * tests drive a command through FakeShell in a fixed order. PendingRun starts the run and the
 * shell shows a sheet. answerOK supplies the width, which is stored before the wrap runs, and
 * wait() collects the single completion.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "Application/Commands/Constants.h"
#include "Application/Commands/WrapCommands.h"
#include "Application/Commands/WrapWidth.h"
#include "Application/Transforms/TextWrapping.h"
#include "Platform/Foundation/UserDefaults.h"
#include "tests/Application/Commands/CommandCases.h"
#include "tests/support/CommandRunner.h"
#include "tests/support/FakeShell.h"

namespace {

// The stored names, which users' settings files already hold.
constexpr const char* kWrapLengthKey = "defaultWrapLength";
constexpr const char* kCodeCommentWrapLengthKey = "defaultCodeCommentWrapLength";

platform::UserDefaults& defaults() {
    return platform::UserDefaults::standard();
}

// Every test starts and ends with both width settings unset.
class WrapSettings : public ::testing::Test {
protected:
    void SetUp() override {
        support::resetCommandState();
        clear();
    }
    void TearDown() override { clear(); }
    static void clear() {
        defaults().removeObject(kWrapLengthKey);
        defaults().removeObject(kCodeCommentWrapLengthKey);
    }
};

struct DecimalCase {
    const char* label;
    QString text;
    std::optional<std::int64_t> expected;
};

class DecimalIntegerValue : public ::testing::TestWithParam<DecimalCase> {};

// Accepts only ASCII digits with at most one leading sign, within int64. "9223372036854775808" is
// one past INT64_MAX and gives nullopt. Blanks, units, fractions and Arabic-Indic digits are all
// rejected.
TEST_P(DecimalIntegerValue, AcceptsOnlySignAndDigits) {
    EXPECT_EQ(scrivloom::decimalIntegerValue(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DecimalIntegerValue,
    ::testing::Values(
        DecimalCase{"Digits", "12", 12}, DecimalCase{"Plus", "+12", 12}, DecimalCase{"Minus", "-3", -3},
        DecimalCase{"LeadingZeros", "007", 7}, DecimalCase{"Largest", "9223372036854775807", INT64_MAX},
        DecimalCase{"Smallest", "-9223372036854775808", INT64_MIN},
        DecimalCase{"Overflow", "9223372036854775808", std::nullopt}, DecimalCase{"Empty", "", std::nullopt},
        DecimalCase{"SignOnly", "-", std::nullopt}, DecimalCase{"TwoSigns", "+-1", std::nullopt},
        DecimalCase{"TrailingBlank", "12 ", std::nullopt}, DecimalCase{"LeadingBlank", " 12", std::nullopt},
        DecimalCase{"Unit", "12px", std::nullopt}, DecimalCase{"Fraction", "1.5", std::nullopt},
        DecimalCase{"NonAsciiDigits", QStringLiteral("\u0661\u0662"), std::nullopt}),
    [](const auto& info) { return std::string(info.param.label); });

struct SetterCase {
    const char* label;
    std::optional<QString> answer;
    std::string wrapLength;
    std::string codeCommentWrapLength;
};

class WrapLengthSetters : public WrapSettings, public ::testing::WithParamInterface<SetterCase> {};

// The same answer goes to both setters to show their different floors. Plain wrapping is raised to
// at least 1 and comment wrapping to at least 5, so "3" stores "3" and "5", and "0" stores "1" and
// "5". An unparsable, empty, missing or overflowing answer stores "80" in both.
TEST_P(WrapLengthSetters, StoreTheTypedWidthWithinLimits) {
    const SetterCase& c = GetParam();
    scrivloom::Constants::setDefaultWrapLength(c.answer);
    scrivloom::Constants::setDefaultCodeCommentWrapLength(c.answer);
    EXPECT_EQ(defaults().stringForKey(kWrapLengthKey), c.wrapLength);
    EXPECT_EQ(defaults().stringForKey(kCodeCommentWrapLengthKey), c.codeCommentWrapLength);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WrapLengthSetters,
    ::testing::Values(SetterCase{"Plain", "12", "12", "12"}, SetterCase{"PlusSign", "+12", "12", "12"},
                      SetterCase{"TrailingBlank", "12 ", "80", "80"}, SetterCase{"Unit", "12px", "80", "80"},
                      SetterCase{"Zero", "0", "1", "5"}, SetterCase{"Negative", "-3", "1", "5"},
                      SetterCase{"BetweenFloors", "3", "3", "5"}, SetterCase{"Empty", "", "80", "80"},
                      SetterCase{"NoAnswer", std::nullopt, "80", "80"},
                      SetterCase{"Overflow", "99999999999999999999", "80", "80"}),
    [](const auto& info) { return std::string(info.param.label); });

// With nothing stored, both readers give 80. The readers differ on text that does not parse. The
// comment key turns "" and "wide" into its floor of 5, while the plain key turns "wide" into 80.
TEST_F(WrapSettings, StoredWidthsFallBackAndRiseToTheirFloors) {
    EXPECT_EQ(scrivloom::storedWrapLength(), 80);
    EXPECT_EQ(scrivloom::storedCodeCommentWrapLength(), 80);

    defaults().setString("", kCodeCommentWrapLengthKey);
    EXPECT_EQ(scrivloom::storedCodeCommentWrapLength(), 5);
    defaults().setString("wide", kCodeCommentWrapLengthKey);
    EXPECT_EQ(scrivloom::storedCodeCommentWrapLength(), 5);
    defaults().setString("2", kCodeCommentWrapLengthKey);
    EXPECT_EQ(scrivloom::storedCodeCommentWrapLength(), 5);
    // An integer stored directly is read the same way as a digit string.
    defaults().setInteger(33, kCodeCommentWrapLengthKey);
    EXPECT_EQ(scrivloom::storedCodeCommentWrapLength(), 33);

    defaults().setString("wide", kWrapLengthKey);
    EXPECT_EQ(scrivloom::storedWrapLength(), 80);
    defaults().setString("-4", kWrapLengthKey);
    EXPECT_EQ(scrivloom::storedWrapLength(), 1);
    // A value past int32 is clamped to INT32_MAX rather than falling back to 80.
    defaults().setString("99999999999", kWrapLengthKey);
    EXPECT_EQ(scrivloom::storedWrapLength(), INT32_MAX);
}

struct CommentWrapCase {
    const char* label;
    const char* width;
    QString input;
    QString expected;
};

class WrapRespectingCodeComments : public WrapSettings,
                                   public ::testing::WithParamInterface<CommentWrapCase> {};

TEST_P(WrapRespectingCodeComments, RepeatsTheMarkerOnContinuationLines) {
    const CommentWrapCase& c = GetParam();
    // wrapRespectingCodeComments takes no width argument, so the width reaches it through the
    // stored comment setting.
    defaults().setString(c.width, kCodeCommentWrapLengthKey);
    EXPECT_EQ(scrivloom::wrapRespectingCodeComments(c.input), c.expected);
}

// In SlashComment, "// over the lazy dog" is exactly 20 characters and still fits. In
// HashRunKeepsItsLength, "### bbb ccc" is exactly 11 and fits. A marker must start the line: an
// indented "//" and a lowercase "rem" are not repeated. Every output line ends with a break, so
// empty input gives "\n". A marker as wide as the width or wider makes the continuations carry no
// marker.
INSTANTIATE_TEST_SUITE_P(
    Cases, WrapRespectingCodeComments,
    ::testing::Values(
        CommentWrapCase{"SlashComment", "20", "// The quick brown fox jumps over the lazy dog",
                        "// The quick\n// brown fox jumps\n// over the lazy dog\n"},
        CommentWrapCase{"RemarkMarkerCountsTowardWidth", "12", "REM remark text goes here",
                        "REM\nREM remark\nREM text\nREM goes\nREM here\n"},
        CommentWrapCase{"HashRunKeepsItsLength", "11", "### aaa bbb ccc", "### aaa\n### bbb ccc\n"},
        CommentWrapCase{"MarkerWithoutSpaceGetsOne", "8", "#aaa bbb", "#aaa\n# bbb\n"},
        CommentWrapCase{"IndentedCommentHasNoMarker", "10", "  // aaa bbb ccc", "// aaa\nbbb ccc\n"},
        CommentWrapCase{"LowercaseRemIsNoMarker", "8", "rem aaa bbb", "rem aaa\nbbb\n"},
        CommentWrapCase{"EveryLineEndsWithBreak", "80", "// a\nb\n", "// a\nb\n\n"},
        CommentWrapCase{"MarkerAsWideAsWidthWrapsWithoutMarker", "5", "//// ab cd", "////\nab cd\n"},
        CommentWrapCase{"MarkerWiderThanWidthWrapsWithoutMarker", "5", "////////", "/////\n///\n"},
        CommentWrapCase{"EmptyText", "80", "", "\n"}),
    [](const auto& info) { return std::string(info.param.label); });

struct WordWrapCase {
    const char* label;
    QString input;
    int width;
    QString expected;
};

class WordWrapAtTheTypedWidth : public ::testing::TestWithParam<WordWrapCase> {};

// The width is passed directly, and unlike comment wrapping no final break is added. A word longer
// than the width is cut, so "abcdefghij" at 4 gives "abcd", "efgh", "ij". Leading blanks count
// toward the width but do not appear in the output. When a line overflows right before an existing
// break, the inserted break takes its place instead of adding an empty line.
TEST_P(WordWrapAtTheTypedWidth, BreaksBetweenWordsAndCutsLongOnes) {
    const WordWrapCase& c = GetParam();
    EXPECT_EQ(scrivloom::wordWrapped(c.input, c.width), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WordWrapAtTheTypedWidth,
    ::testing::Values(WordWrapCase{"Sentence", "The quick brown fox jumps over the lazy dog", 10,
                                   "The quick\nbrown fox\njumps over\nthe lazy\ndog"},
                      WordWrapCase{"ContinuationEndedByAnExistingBreakStartsAtItsWord", "abc defgh\nX", 6,
                                   "abc\ndefgh\nX"},
                      WordWrapCase{"OverflowSwallowsTheExistingBreak", "aaaa \nb", 4, "aaaa\nb"},
                      WordWrapCase{"LongWordIsCutAtTheWidth", "abcdefghij", 4, "abcd\nefgh\nij"},
                      WordWrapCase{"LeadingBlanksTakeRoom", "  lead", 3, "le\nad"}),
    [](const auto& info) { return std::string(info.param.label); });

struct UnwrapCase {
    const char* label;
    QString input;
    QString unwrapped;
    QString keepingBlankLines;
};

class Unwrapping : public ::testing::TestWithParam<UnwrapCase> {};

// unwrappingLines turns each break into a space, except after a line that already ends in a blank
// or tab. So "a\n\nb" becomes "a  b", and "\r" and "\n" of a CRLF each count, giving "a  b" too.
// The keeping variant instead keeps runs of empty lines as breaks. It counts a line of blanks as
// empty, but not a blank followed by a combining mark. Empty input gives "\n\n".
TEST_P(Unwrapping, JoinsLinesWithSpaces) {
    const UnwrapCase& c = GetParam();
    EXPECT_EQ(scrivloom::unwrappingLines(c.input), c.unwrapped);
    EXPECT_EQ(scrivloom::unwrappingLinesKeepingBlankLines(c.input), c.keepingBlankLines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Unwrapping,
    ::testing::Values(UnwrapCase{"TrailingBreak", "a\nb\n", "a b ", "a b \n\n"},
                      UnwrapCase{"OneEmptyLine", "a\n\nb", "a  b", "a \n\nb"},
                      UnwrapCase{"TwoEmptyLines", "a\n\n\nb", "a   b", "a \n\n\nb"},
                      UnwrapCase{"LineOfBlanksIsBlank", "a\n \t\nb", "a  \tb", "a \n\nb"},
                      UnwrapCase{"LineEndingWithBlankGetsNoSpace", "a \nb\t\nc", "a b\tc", "a b\tc"},
                      UnwrapCase{"BlankWithCombiningMarkIsNoBlank", QStringLiteral("a \u0301\nb"),
                                 QStringLiteral("a \u0301 b"), QStringLiteral("a \u0301 b")},
                      UnwrapCase{"CarriageReturnLineFeed", "a\r\nb", "a  b", "a \n\nb"},
                      UnwrapCase{"Empty", "", "", "\n\n"}),
    [](const auto& info) { return std::string(info.param.label); });

class WrapCommand : public WrapSettings {
protected:
    support::FakeShell shell;
};

// The titles are compared exactly. The two unwrap commands are built through
// commandcases::fromTable by their table names.
TEST_F(WrapCommand, TitlesAreExact) {
    EXPECT_EQ(scrivloom::ZWordWrap().name(), "Word Wrap");
    EXPECT_EQ(scrivloom::ZCharacterWrap().name(), "Character Wrap");
    EXPECT_EQ(scrivloom::ZWordWrapRespectingCodeComments().name(), "Word Wrap and Respect Code Comments");
    EXPECT_EQ(commandcases::fromTable("ZUnwrapLines")()->name(), "Unwrap Lines");
    EXPECT_EQ(commandcases::fromTable("ZUnwrapLinesKeepBlankLines")()->name(), "Unwrap and Keep Blank Lines");
}

// With no stored width the sheet offers "80". Answering closes the sheet and stores "10" before
// the completion. The completion has not been called yet right after the answer, and wait()
// delivers it exactly once.
TEST_F(WrapCommand, WordWrapAsksStoresAndCompletesOnTheMainQueue) {
    scrivloom::ZWordWrap command;
    command.text = "The quick brown fox jumps over the lazy dog";
    const support::PendingRun run(command);
    ASSERT_NE(shell.lastSheet(), nullptr);
    EXPECT_EQ(shell.lastSheet()->title, "Wrap at how many characters?");
    EXPECT_EQ(shell.lastSheet()->defaultInput, "80");

    shell.answerOK("10");
    EXPECT_FALSE(shell.isShowing(shell.lastSheet()));
    EXPECT_EQ(defaults().stringForKey(kWrapLengthKey), "10");
    // The wrap runs on a global queue; the completion waits for the main queue.
    EXPECT_EQ(run.result().calls, 0);
    const support::CommandResult result = run.wait();
    EXPECT_EQ(result.calls, 1);
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.text, "The quick\nbrown fox\njumps over\nthe lazy\ndog");
}

// The sheet offers the stored width. At width 80 nothing wraps, and the "\r\n" in the text comes
// back unchanged.
TEST_F(WrapCommand, WordWrapOffersTheStoredWidthAndKeepsLineBreakKinds) {
    defaults().setString("6", kWrapLengthKey);
    scrivloom::ZWordWrap command;
    command.text = "ab cd\r\nef";
    const support::PendingRun run(command);
    ASSERT_NE(shell.lastSheet(), nullptr);
    EXPECT_EQ(shell.lastSheet()->defaultInput, "6");
    shell.answerOK("80");
    EXPECT_EQ(run.wait().text, "ab cd\r\nef");
}

// An answer of "0" is stored as the floor "1", and width 1 splits "ab" into "a\nb".
TEST_F(WrapCommand, WidthBelowTheFloorIsRaised) {
    scrivloom::ZWordWrap command;
    command.text = "ab";
    const support::PendingRun run(command);
    shell.answerOK("0");
    EXPECT_EQ(defaults().stringForKey(kWrapLengthKey), "1");
    EXPECT_EQ(run.wait().text, "a\nb");
}

// Unlike word wrap, character wrap has already completed when answerOK returns, and its output
// ends with a break.
TEST_F(WrapCommand, CharacterWrapCompletesWhenAnswered) {
    scrivloom::ZCharacterWrap command;
    command.text = "abcdefgh";
    const support::PendingRun run(command);
    ASSERT_NE(shell.lastSheet(), nullptr);
    EXPECT_EQ(shell.lastSheet()->title, "Wrap at how many characters?");
    shell.answerOK("4");
    EXPECT_EQ(run.result().calls, 1);
    const support::CommandResult result = run.wait();
    EXPECT_EQ(result.calls, 1);
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.text, "abcd\nefgh\n");
    EXPECT_EQ(defaults().stringForKey(kWrapLengthKey), "4");
}

// Comment wrap offers its own default of 80 even though the plain width is 33. It stores the
// answer only under its own key and leaves the plain width at 33.
TEST_F(WrapCommand, CommentWrapUsesItsOwnSetting) {
    defaults().setString("33", kWrapLengthKey);
    scrivloom::ZWordWrapRespectingCodeComments command;
    command.text = "// The quick brown fox jumps over the lazy dog";
    const support::PendingRun run(command);
    ASSERT_NE(shell.lastSheet(), nullptr);
    EXPECT_EQ(shell.lastSheet()->defaultInput, "80");
    shell.answerOK("20");
    EXPECT_EQ(defaults().stringForKey(kCodeCommentWrapLengthKey), "20");
    EXPECT_EQ(defaults().stringForKey(kWrapLengthKey), "33");
    const support::CommandResult result = run.wait();
    EXPECT_EQ(result.calls, 1);
    EXPECT_TRUE(result.success);
    // A continuation starts at its word, so a line of exactly the width fits.
    EXPECT_EQ(result.text, "// The quick\n// brown fox jumps\n// over the lazy dog\n");
}

// The command object is destroyed after the answer but before the completion. The result still
// arrives exactly once and is correct.
TEST_F(WrapCommand, CommentWrapOfAReplacedCommandStillCompletesOnce) {
    auto command = std::make_unique<scrivloom::ZWordWrapRespectingCodeComments>();
    command->text = "# a b";
    const support::PendingRun run(*command);
    shell.answerOK("80");
    command.reset();
    const support::CommandResult result = run.wait();
    EXPECT_EQ(result.calls, 1);
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.text, "# a b\n");
}

// Cancelling any of the three commands leaves both width keys unset.
TEST_F(WrapCommand, CancelCallsTheRunOff) {
    const std::unique_ptr<scrivloom::Command> commands[] = {
        std::make_unique<scrivloom::ZWordWrap>(), std::make_unique<scrivloom::ZCharacterWrap>(),
        std::make_unique<scrivloom::ZWordWrapRespectingCodeComments>()};
    for (const auto& command : commands) {
        commandcases::expectCancelledRun(shell, *command, "some text");
    }
    EXPECT_FALSE(defaults().stringForKey(kWrapLengthKey).has_value());
    EXPECT_FALSE(defaults().stringForKey(kCodeCommentWrapLengthKey).has_value());
}

TEST_F(WrapCommand, WithoutEditorWindowTheRunIsCalledOff) {
    // With no editor window there is nowhere to show a sheet, so the run must end as cancelled.
    shell.editor().setHasWindow(false);
    scrivloom::ZWordWrap command;
    commandcases::expectNoSheetEndsAsCancelled(shell, command, "a b");
}

// The unwrap commands ask nothing. Their result is already there once PendingRun is constructed,
// and no sheet is ever shown.
TEST_F(WrapCommand, UnwrapCommandsCompleteAtOnce) {
    const auto unwrapCommand = commandcases::fromTable("ZUnwrapLines")();
    scrivloom::Command& unwrap = *unwrapCommand;
    unwrap.text = "a\nb\n";
    const support::PendingRun unwrapRun(unwrap);
    EXPECT_EQ(unwrapRun.result().calls, 1);
    EXPECT_TRUE(unwrapRun.result().success);
    EXPECT_EQ(unwrapRun.result().text, "a b ");

    const auto keepCommand = commandcases::fromTable("ZUnwrapLinesKeepBlankLines")();
    scrivloom::Command& keep = *keepCommand;
    keep.text = "a\n\nb";
    const support::PendingRun keepRun(keep);
    EXPECT_EQ(keepRun.result().calls, 1);
    EXPECT_TRUE(keepRun.result().success);
    EXPECT_EQ(keepRun.result().text, "a \n\nb");
    EXPECT_TRUE(shell.sheets().empty());
}

}  // namespace
