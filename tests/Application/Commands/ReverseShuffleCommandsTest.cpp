/*
 * Checks the reversing and shuffling of lines and of whole characters, first as plain functions
 * and then as the commands built on them. Shuffles take a random source that is called with an
 * upper bound. ScriptedRandom replays fixed draws and records each bound asked for, so a shuffle's
 * output can be predicted exactly. Tests on random texts and on texts of millions of units compare
 * each one-pass result with splitting into line views, reordering them and joining them, using a
 * forward Fisher-Yates that the test does itself. The system random source is checked only for
 * keeping every line or character once and for staying below its bound.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>
#include <vector>

#include "Application/Transforms/ReverseAndShuffle.h"
#include "Platform/Text/Graphemes.h"
#include "Platform/Text/LineViews.h"
#include "Platform/Text/Lines.h"
#include "tests/Application/Commands/CommandCases.h"
#include "tests/Application/Commands/RandomText.h"
#include "tests/support/CommandRunner.h"

namespace {

// One table row. The name generator turns label into the test name, so it must stay letters and
// digits only.
struct ReverseCase {
    const char* label;
    QString input;
    QString expected;
};

class ReversingLines : public ::testing::TestWithParam<ReverseCase> {};

TEST_P(ReversingLines, ReversesLineOrder) {
    EXPECT_EQ(scrivloom::reversingLines(GetParam().input), GetParam().expected);
}

// CR LF counts as two breaks here: "a\r\nb" splits into a, an empty line and b, which reversed and
// joined with \n gives "b\n\na". A trailing break likewise adds an empty last line, which moves to
// the front.
INSTANTIATE_TEST_SUITE_P(Cases, ReversingLines,
                         ::testing::Values(ReverseCase{"ThreeLines", "a\nb\nc", "c\nb\na"},
                                           ReverseCase{"EmptyLastLineComesFirst", "a\nb\n", "\nb\na"},
                                           ReverseCase{"CarriageReturnLineFeed", "a\r\nb", "b\n\na"},
                                           ReverseCase{"OneLine", "abc", "abc"},
                                           ReverseCase{"Empty", "", ""}),
                         [](const auto& info) { return std::string(info.param.label); });

class ReversingCharacters : public ::testing::TestWithParam<ReverseCase> {};

TEST_P(ReversingCharacters, ReversesWholeCharacters) {
    EXPECT_EQ(scrivloom::reversingCharacters(GetParam().input), GetParam().expected);
}

// Characters here are grapheme clusters: a letter with its combining mark, a joined emoji sequence
// and CR LF each move as one unit. A lone surrogate joins nothing, so it moves on its own, as the
// surrogate case shows.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReversingCharacters,
    ::testing::Values(ReverseCase{"Ascii", "abc", "cba"},
                      ReverseCase{"CombiningMarkStaysOnItsLetter", QStringLiteral("ae\u0301b"),
                                  QStringLiteral("be\u0301a")},
                      ReverseCase{"EmojiSequenceStaysWhole", QStringLiteral("x\U0001F469\u200D\U0001F4BBy"),
                                  QStringLiteral("y\U0001F469\u200D\U0001F4BBx")},
                      ReverseCase{"CarriageReturnLineFeedStaysWhole", "a\r\nb", "b\r\na"},
                      ReverseCase{"LoneSurrogatesAreKept",
                                  QStringView(u"a\xD800"
                                              u"b\xDC00")
                                      .toString(),
                                  QStringView(u"\xDC00"
                                              u"b\xD800"
                                              u"a")
                                      .toString()},
                      ReverseCase{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.label); });

// Draws the given positions in turn, and records every upper bound asked for.
struct ScriptedRandom {
    // draws is taken by value and moved in, so callers may pass a temporary list.
    explicit ScriptedRandom(std::vector<std::uint32_t> scripted = {}) : draws(std::move(scripted)) {}

    std::vector<std::uint32_t> draws;
    std::vector<std::uint32_t> bounds;
    // Index of the next draw to hand out. draws.at throws std::out_of_range once the script runs
    // out, so a shuffle that asks for more draws than were scripted fails the test instead of
    // reading past the end.
    std::size_t next = 0;

    // The returned source captures this, so the ScriptedRandom must outlive every call of it. Each
    // call records its bound before drawing, so bounds also lists a request whose draw then
    // throws.
    scrivloom::RandomSource source() {
        return [this](std::uint32_t upperBound) {
            bounds.push_back(upperBound);
            return draws.at(next++);
        };
    }
};

TEST(ShufflingLines, IsForwardFisherYates) {
    // Positions 0..3: swap 0 with 0+2, 1 with 1+0, 2 with 2+1.
    ScriptedRandom random({2, 0, 1});
    // Trace: a b c d; i=0 swaps 0 and 2, giving c b a d; i=1 swaps 1 with itself; i=2 swaps 2 and
    // 3, giving c b d a. The bounds shrink from the line count 4 down to 2: there is one draw per
    // position except the last.
    EXPECT_EQ(scrivloom::shufflingLines("a\nb\nc\nd", random.source()), "c\nb\nd\na");
    EXPECT_EQ(random.bounds, (std::vector<std::uint32_t>{4, 3, 2}));
}

TEST(ShufflingLines, SingleLineIsOnlySplitAndJoined) {
    ScriptedRandom random;
    EXPECT_EQ(scrivloom::shufflingLines("abc", random.source()), "abc");
    EXPECT_EQ(scrivloom::shufflingLines("", random.source()), "");
    // No draws are scripted, so any draw would throw. Empty bounds also shows that a text of fewer
    // than two lines never asks for a draw.
    EXPECT_TRUE(random.bounds.empty());
}

TEST(ShufflingLines, CarriageReturnLineFeedBecomesTwoLines) {
    ScriptedRandom random({1, 0});
    // CR LF gives the lines a, empty and b. Draw 1 swaps a with the empty line and draw 0 leaves
    // the rest in place, giving "\na\nb".
    EXPECT_EQ(scrivloom::shufflingLines("a\r\nb", random.source()), "\na\nb");
}

TEST(ShufflingCharacters, ShufflesWholeCharacters) {
    ScriptedRandom random({2, 0});
    // The three clusters are e with its mark, x and y. Draw 2 swaps the first cluster with y, and
    // draw 0 keeps x in place, so the mark never parts from its e.
    EXPECT_EQ(scrivloom::shufflingCharacters(QStringLiteral("e\u0301xy"), random.source()),
              QStringLiteral("yxe\u0301"));
    EXPECT_EQ(random.bounds, (std::vector<std::uint32_t>{3, 2}));
}

// Both line commands copy lines straight into the result in one pass; on
// random text they must answer what reordering the split lines and joining
// them answers.
TEST(ReorderingLinesOnRandomText, AnswersWhatSplittingAndJoiningAnswers) {
    // The seed is fixed, so any failure repeats with the same texts.
    std::mt19937 random(2026);
    for (int round = 0; round < 2000; ++round) {
        const QString text = randomtext::text(random, 40);
        std::vector<QStringView> lines = platform::lineViews(text);
        std::vector<QStringView> reversed(lines.rbegin(), lines.rend());
        ASSERT_EQ(scrivloom::reversingLines(text), platform::joinLineViews(reversed)) << text.toStdString();

        std::vector<std::uint32_t> draws;
        // The test shuffles its own split views while recording the draws, so replaying those
        // draws through ScriptedRandom must give the same order. Writing i + 1 < size avoids the
        // underflow of size - 1 when there are no lines. random() % (size - i) stays below the
        // bound the shuffle will ask for at that step.
        for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
            draws.push_back(std::uint32_t(random() % (lines.size() - i)));
            std::swap(lines[i], lines[i + draws.back()]);
        }
        ScriptedRandom scripted(draws);
        ASSERT_EQ(scrivloom::shufflingLines(text, scripted.source()), platform::joinLineViews(lines))
            << text.toStdString();
    }
}

// Texts of a few million units are reversed in parts, on several threads,
// each part ending at a line break; the result must be the one of reversing
// the split lines, whatever break a part ends at.
TEST(ReorderingLinesOnRandomText, ReversesLongTextsInPartsAsSplittingAndJoiningDoes) {
    std::mt19937 random(1213);
    for (const QString& text : randomtext::longTexts(random)) {
        const std::vector<QStringView> lines = platform::lineViews(text);
        const std::vector<QStringView> reversed(lines.rbegin(), lines.rend());
        // EXPECT_TRUE on == is used instead of EXPECT_EQ so that a failure does not print texts of
        // millions of units; only the size is streamed.
        EXPECT_TRUE(scrivloom::reversingLines(text) == platform::joinLineViews(reversed)) << text.size();
    }
}

// Shuffled lines of texts of a few million units are written in runs on
// several threads; the result must be the one of reordering the split lines
// by the same draws and joining them.
TEST(ReorderingLinesOnRandomText, ShufflesLongTextsAsSplittingAndJoiningDoes) {
    std::mt19937 random(1314);
    for (const QString& text : randomtext::longTexts(random)) {
        std::vector<QStringView> lines = platform::lineViews(text);
        std::vector<std::uint32_t> draws;
        for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
            draws.push_back(std::uint32_t(random() % (lines.size() - i)));
            std::swap(lines[i], lines[i + draws.back()]);
        }
        ScriptedRandom scripted(draws);
        EXPECT_TRUE(scrivloom::shufflingLines(text, scripted.source()) == platform::joinLineViews(lines))
            << text.size();
    }
}

// Takes its argument by value and sorts that copy, so comparing two sorted lists compares their
// contents in any order, duplicates included.
QStringList sorted(QStringList items) {
    std::sort(items.begin(), items.end());
    return items;
}

TEST(ShufflingLines, SystemRandomKeepsEveryLineOnce) {
    QStringList lines;
    for (int i = 0; i < 500; ++i) {
        lines.append(QString::number(i));
    }
    const QString text = platform::joinLines(lines);
    // Called without a source, so the system random source is used and only the content of the
    // result can be checked.
    const QStringList shuffled = platform::splitAtNewlines(scrivloom::shufflingLines(text));
    EXPECT_EQ(sorted(shuffled), sorted(lines));
    // 500! orders: the input order coming back means the shuffle did nothing.
    EXPECT_NE(shuffled, lines);
}

TEST(ShufflingCharacters, SystemRandomKeepsEveryCharacterOnce) {
    // Holds a precomposed and a decomposed e-acute, an emoji outside the basic plane and CR LF;
    // each must come back as one grapheme.
    const QString text = QStringLiteral("abcdefghijklmnopqrstuvwxyz\u00e9e\u0301\U0001F600\r\n");
    const QString shuffled = scrivloom::shufflingCharacters(text);
    EXPECT_EQ(sorted(platform::graphemes(shuffled)), sorted(platform::graphemes(text)));
}

TEST(SystemRandom, StaysBelowTheBound) {
    // Bound 1 leaves 0 as the only draw allowed.
    for (std::uint32_t bound : {1u, 2u, 3u, 1000u}) {
        for (int i = 0; i < 100; ++i) {
            ASSERT_LT(scrivloom::systemRandom(bound), bound);
        }
    }
}

class ReverseShuffleCommand : public ::testing::Test {
protected:
    // Resets the shared command state before every test, so each result depends only on that
    // test's runs.
    void SetUp() override { support::resetCommandState(); }
};

TEST_F(ReverseShuffleCommand, ReverseCommandsCompleteAtOnce) {
    const auto linesCommand = commandcases::fromTable("ZReverseLines")();
    scrivloom::Command& lines = *linesCommand;
    EXPECT_EQ(lines.name(), "Reverse Lines");
    lines.text = "a\nb\nc";
    // PendingRun starts the run without waiting for it. calls is already 1 right after
    // construction, which shows the reverse command completes during the start itself.
    const support::PendingRun linesRun(lines);
    EXPECT_EQ(linesRun.result().calls, 1);
    EXPECT_TRUE(linesRun.result().success);
    EXPECT_EQ(linesRun.result().text, "c\nb\na");

    const auto charactersCommand = commandcases::fromTable("ZReverseCharacters")();
    scrivloom::Command& characters = *charactersCommand;
    EXPECT_EQ(characters.name(), "Reverse Characters");
    characters.text = "abc";
    const support::CommandResult result = support::runCommand(characters);
    EXPECT_EQ(result.calls, 1);
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.text, "cba");
}

TEST_F(ReverseShuffleCommand, ShuffleCommandsKeepTheirContent) {
    const auto linesCommand = commandcases::fromTable("ZShuffleLines")();
    scrivloom::Command& lines = *linesCommand;
    EXPECT_EQ(lines.name(), "Shuffle Lines");
    lines.text = "x\ny\nz";
    const support::CommandResult lineResult = support::runCommand(lines);
    EXPECT_EQ(lineResult.calls, 1);
    EXPECT_TRUE(lineResult.success);
    // ASSERT comes before dereferencing the optional text. The order is random, so only the sorted
    // lines are compared.
    ASSERT_TRUE(lineResult.text.has_value());
    EXPECT_EQ(sorted(platform::splitAtNewlines(*lineResult.text)), (QStringList{"x", "y", "z"}));

    const auto charactersCommand = commandcases::fromTable("ZShuffleCharacters")();
    scrivloom::Command& characters = *charactersCommand;
    EXPECT_EQ(characters.name(), "Shuffle Characters");
    characters.text = "abc";
    const support::CommandResult characterResult = support::runCommand(characters);
    EXPECT_EQ(characterResult.calls, 1);
    EXPECT_TRUE(characterResult.success);
    ASSERT_TRUE(characterResult.text.has_value());
    EXPECT_EQ(sorted(platform::graphemes(*characterResult.text)), (QStringList{"a", "b", "c"}));
}

// The input is one letter repeated, so every shuffle gives the same text and the expected result
// is known.
TEST_F(ReverseShuffleCommand, ShuffleCharactersWorksOnTheGlobalQueue) {
    // Shuffling a large text takes seconds; the window must not wait for it.
    commandcases::expectBackgroundRun(
        {commandcases::fromTable("ZShuffleCharacters"), "Shuffle Characters", "aaa", "aaa"});
}

}  // namespace
