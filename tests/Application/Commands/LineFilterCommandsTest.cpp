/*
 * Tests filteringLinesContaining, which keeps or removes the lines that contain a search text up
 * to canonical equivalence, and removingBlankLines. It also tests the three line filter commands.
 * Parameterised tables pin exact outputs. Random and multi-megabyte texts compare both functions
 * with a reference that splits the text with platform::lineViews, tests each line alone and joins
 * the kept ones. The command tests drive a fake shell that shows and answers the search sheet, and
 * they clear the defaultKeepText user default both filters share.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Application/Commands/LineFilterCommands.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Text/CanonicalText.h"
#include "Platform/Text/CharacterSet.h"
#include "Platform/Text/LineViews.h"
#include "tests/Application/Commands/CommandCases.h"
#include "tests/Application/Commands/RandomText.h"
#include "tests/support/CommandRunner.h"
#include "tests/support/FakeShell.h"

namespace {

using scrivloom::LineFilter;

// label becomes the name of the instantiated case.
struct FilterCase {
    const char* label;
    QString input;
    QString searchText;
    LineFilter filter;
    QString expected;
};

class FilteringLinesContaining : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilteringLinesContaining, KeepsOrDropsMatchingLines) {
    const FilterCase& c = GetParam();
    EXPECT_EQ(scrivloom::filteringLinesContaining(c.input, c.searchText, c.filter), c.expected);
}

// The empty line after a final LF counts as a line, so Remove keeps it and Keep drops it. Matching
// is case sensitive and blanks are searched as typed. In "xa\r\nb", removing "xa" leaves an empty
// line before "b". A precomposed é matches e followed by U+0301, but plain "cafe" does not match
// "café".
INSTANTIATE_TEST_SUITE_P(
    Cases, FilteringLinesContaining,
    ::testing::Values(
        FilterCase{"RemoveKeepsEmptyLastLine", "a\nxb\n", "x", LineFilter::Remove, "a\n"},
        FilterCase{"KeepDropsEmptyLastLine", "a\nxb\n", "a", LineFilter::Keep, "a"},
        FilterCase{"CaseSensitive", "apple pie\nApple pie", "apple", LineFilter::Keep, "apple pie"},
        FilterCase{"BlankIsSearchedAsTyped", " a\nb\nc d\ne", " ", LineFilter::Keep, " a\nc d"},
        FilterCase{"NothingKept", "a\nb", "z", LineFilter::Keep, ""},
        FilterCase{"EverythingRemoved", "za\nzb", "z", LineFilter::Remove, ""},
        FilterCase{"CarriageReturnLineFeedLeavesEmptyLine", "xa\r\nb", "x", LineFilter::Remove, "\nb"},
        FilterCase{"CanonicallyEquivalentMatch", QStringLiteral("caf\u00e9\ncafe"),
                   QStringLiteral("cafe\u0301"), LineFilter::Keep, QStringLiteral("caf\u00e9")},
        FilterCase{"BaseLetterDoesNotMatchAccentedLetter", QStringLiteral("caf\u00e9\ncafe"), "cafe",
                   LineFilter::Keep, "cafe"}),
    [](const auto& info) { return std::string(info.param.label); });

// The filters search and copy each line in the pass that finds it; they must
// answer what testing the split lines of `text` one by one and joining the
// kept ones answers.
void expectWhatFilteringTheSplitLinesAnswers(const QString& text, const std::vector<QString>& needles) {
    // A line is blank when every unit is in CharacterSet::whitespaces.
    const platform::CharacterSet& blanks = platform::CharacterSet::whitespaces();
    // The text is split once, and the same views serve every needle and both filters.
    const std::vector<QStringView> lines = platform::lineViews(text);
    for (const QString& needle : needles) {
        for (const LineFilter filter : {LineFilter::Keep, LineFilter::Remove}) {
            std::vector<QStringView> kept;
            for (const QStringView line : lines) {
                // A line is kept when containing the needle agrees with choosing Keep, so Remove
                // keeps exactly the lines Keep drops.
                if (platform::containsCanonically(line, needle) == (filter == LineFilter::Keep)) {
                    kept.push_back(line);
                }
            }
            // ASSERT_TRUE on == is used instead of ASSERT_EQ so multi-megabyte texts never get
            // printed. The message prints only texts under 1000 units.
            ASSERT_TRUE(scrivloom::filteringLinesContaining(text, needle, filter) ==
                        platform::joinLineViews(kept))
                << needle.toStdString() << " in "
                << (text.size() < 1000 ? text.toStdString() : "a long text");
        }
    }
    // The reference for removingBlankLines puts a LF after every non-blank line, the last one
    // included.
    QString unblank;
    for (const QStringView line : lines) {
        if (!blanks.containsAll(line)) {
            unblank += line;
            unblank += u'\n';
        }
    }
    ASSERT_TRUE(scrivloom::removingBlankLines(text) == unblank)
        << (text.size() < 1000 ? text.toStdString() : "a long text");
}

TEST(FilteringLinesOnRandomText, AnswersWhatFilteringTheSplitLinesAnswers) {
    // The empty needle is included, so whatever the filter does with it must agree with
    // containsCanonically line by line.
    const std::vector<QString> needles = {QStringLiteral("fox"),     QStringLiteral("a"),
                                          QStringLiteral(" "),       QStringLiteral("caf\u00e9"),
                                          QStringLiteral("e\u0301"), QString()};
    std::mt19937 random(7);
    for (int round = 0; round < 1000; ++round) {
        expectWhatFilteringTheSplitLinesAnswers(randomtext::text(random, 30), needles);
    }
}

// Lines that hold a plain needle only once decomposed: the Kelvin sign is
// "K" and U+037E is ";", alone or beside what the needle continues with, in
// lines among others that hold the needle unit for unit or not at all.
TEST(FilteringLinesOnRandomText, FindsPlainNeedlesThatOnlyDecomposingMakes) {
    // The Kelvin sign decomposes to K and U+037E to ";". A line can therefore contain "Key" or
    // "x;" only after decomposition, mixed with lines that hold the needle plainly or not at all.
    std::vector<QString> pieces = randomtext::fragments();
    for (const char16_t* piece :
         {u"\u212A", u"\u212Aey", u"\u037E", u"x\u037E", u"Key", u"; ", u"\u212A\u0301"}) {
        pieces.push_back(QString::fromUtf16(piece));
    }
    const std::vector<QString> needles = {QStringLiteral("K"), QStringLiteral("Key"), QStringLiteral(";"),
                                          QStringLiteral("x;"), QStringLiteral("fox")};
    std::mt19937 random(37);
    for (int round = 0; round < 1000; ++round) {
        expectWhatFilteringTheSplitLinesAnswers(randomtext::joined(random, pieces, 40), needles);
    }
}

// Lines kept one after another, searched or passed over, end with a line feed
// whatever break ended them in the text: texts dense with every kind of
// break among lines with and without the needle.
TEST(FilteringLinesOnRandomText, EndKeptLinesWithALineFeedWhateverBreakEndedThem) {
    // The breaks are LF, CR, CRLF, NEL (U+0085), the line and paragraph separators, vertical tab
    // and form feed.
    const std::vector<QString> pieces = {
        QStringLiteral("fox"),    QStringLiteral("word"),   QStringLiteral(" "),
        QStringLiteral("\n"),     QStringLiteral("\r"),     QStringLiteral("\r\n"),
        QStringLiteral("\u0085"), QStringLiteral("\u2028"), QStringLiteral("\u2029"),
        QStringLiteral("\u000B"), QStringLiteral("\u000C")};
    // A fixed text comes first: its lines end in CR, U+2028, CRLF and LF, and the last line has no
    // break.
    expectWhatFilteringTheSplitLinesAnswers(QString::fromUtf16(u"x\ry\u2028z\r\nw fox\nlast"),
                                            {QStringLiteral("fox")});
    std::mt19937 random(2028);
    for (int round = 0; round < 500; ++round) {
        expectWhatFilteringTheSplitLinesAnswers(randomtext::joined(random, pieces, 60),
                                                {QStringLiteral("fox"), QStringLiteral("word")});
    }
}

// Texts of a few million units are filtered in parts on several threads, each
// part ending at a line break, and the parts' results moved together.
TEST(FilteringLinesOnRandomText, FiltersLongTextsInPartsAsFilteringTheSplitLinesDoes) {
    // Three texts of at least 3 << 20 = 3,145,728 units each. The first is random mixed text. The
    // second is one long blank line followed by short blank lines ending in CRLF and tab. The
    // third is a single line with "fox" only at its start and no break anywhere.
    std::mt19937 random(1213);
    QString mixed;
    while (mixed.size() < (qsizetype(3) << 20)) {
        mixed += randomtext::text(random, 40);
    }
    const QString blankLines = QString(qsizetype(3) << 20, u' ') + QStringLiteral("\n \r\n\t");
    const QString oneLine = QStringLiteral("fox ") + QString(qsizetype(3) << 20, u'x');
    for (const QString* text : std::initializer_list<const QString*>{&mixed, &blankLines, &oneLine}) {
        expectWhatFilteringTheSplitLinesAnswers(*text, {QStringLiteral("fox"), QStringLiteral("caf\u00e9")});
    }
}

struct BlankLinesCase {
    const char* label;
    QString input;
    QString expected;
};

class RemovingBlankLines : public ::testing::TestWithParam<BlankLinesCase> {};

// Lines made only of blanks, the no-break and ideographic spaces included, are dropped. Blanks
// inside kept lines stay, and each kept line, the last too, ends with LF.
TEST_P(RemovingBlankLines, DropsLinesOfBlanksAndEndsEveryKeptLine) {
    const BlankLinesCase& c = GetParam();
    EXPECT_EQ(scrivloom::removingBlankLines(c.input), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RemovingBlankLines,
    ::testing::Values(BlankLinesCase{"BlanksAndTabs", "a\n  \t\nb", "a\nb\n"},
                      BlankLinesCase{"OnlyBlankLines", " \n\t\n\n", ""}, BlankLinesCase{"EmptyText", "", ""},
                      BlankLinesCase{"NoBreakSpaceIsBlank", QStringLiteral("a\n\u00a0\u3000\nb"), "a\nb\n"},
                      BlankLinesCase{"LinesKeepTheirBlanks", " a \r\n\r\nb", " a \nb\n"}),
    [](const auto& info) { return std::string(info.param.label); });

// Both filters read and write defaultKeepText, so it is removed before and after each test.
class LineFilterCommand : public ::testing::Test {
protected:
    void SetUp() override {
        support::resetCommandState();
        platform::UserDefaults::standard().removeObject("defaultKeepText");
    }
    void TearDown() override { platform::UserDefaults::standard().removeObject("defaultKeepText"); }

    // Records the sheets commands show and answers them in place of a user.
    support::FakeShell shell;
};

TEST_F(LineFilterCommand, TitlesAreExact) {
    EXPECT_EQ(scrivloom::ZKeepLinesContaining().name(), "Keep Lines Containing...");
    EXPECT_EQ(scrivloom::ZRemoveLinesContaining().name(), "Remove Lines Containing...");
    EXPECT_EQ(commandcases::fromTable("ZRemoveBlankLines")()->name(), "Remove Blank Lines");
}

// The run waits on the sheet, so there is no completion until answerOK. Then there is one call
// with the filtered text, the answer is stored as the next default and the sheet is dismissed.
TEST_F(LineFilterCommand, KeepAsksAndStoresTheSearchText) {
    scrivloom::ZKeepLinesContaining command;
    command.text = "apple pie\nApple pie\nno";
    const support::PendingRun run(command);
    ASSERT_NE(shell.lastSheet(), nullptr);
    EXPECT_EQ(shell.lastSheet()->title, "Enter search text:");
    EXPECT_EQ(shell.lastSheet()->defaultInput, "");
    EXPECT_EQ(run.result().calls, 0);

    shell.answerOK("apple");
    const support::CommandResult result = run.wait();
    EXPECT_EQ(result.calls, 1);
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.text, "apple pie");
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey("defaultKeepText"), "apple");
    EXPECT_FALSE(shell.isShowing(shell.lastSheet()));
}

// Keep stores "x", and Remove then offers it as its default, so both commands share one stored
// search text.
TEST_F(LineFilterCommand, BothFiltersShareTheStoredSearchText) {
    scrivloom::ZKeepLinesContaining keep;
    keep.text = "a\nxb\n";
    const support::PendingRun first(keep);
    shell.answerOK("x");
    EXPECT_EQ(first.wait().text, "xb");

    scrivloom::ZRemoveLinesContaining remove;
    remove.text = "a\nxb\n";
    const support::PendingRun second(remove);
    EXPECT_EQ(shell.lastSheet()->defaultInput, "x");
    shell.answerOK("x");
    const support::CommandResult result = second.wait();
    EXPECT_EQ(result.calls, 1);
    EXPECT_EQ(result.text, "a\n");
}

// An empty answer returns the text unchanged with success and leaves the earlier stored value in
// place.
TEST_F(LineFilterCommand, EmptyAnswerReturnsInputAndStoresNothing) {
    platform::UserDefaults::standard().setString("kept", "defaultKeepText");
    scrivloom::ZRemoveLinesContaining command;
    command.text = "a\nb";
    const support::PendingRun run(command);
    shell.answerOK("");
    const support::CommandResult result = run.wait();
    EXPECT_EQ(result.calls, 1);
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.text, "a\nb");
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey("defaultKeepText"), "kept");
}

TEST_F(LineFilterCommand, CancelCallsTheRunOffAndStoresNothing) {
    scrivloom::ZKeepLinesContaining command;
    commandcases::expectCancelledRun(shell, command, "a\nb");
    EXPECT_FALSE(shell.isShowing(shell.lastSheet()));
    // Cancelling stores no search text at all.
    EXPECT_FALSE(platform::UserDefaults::standard().stringForKey("defaultKeepText").has_value());
}

// With no editor window there is nowhere to show the sheet, so the run ends as cancelled.
TEST_F(LineFilterCommand, WithoutEditorWindowTheRunIsCalledOff) {
    shell.editor().setHasWindow(false);
    scrivloom::ZKeepLinesContaining command;
    commandcases::expectNoSheetEndsAsCancelled(shell, command, "a\nb");
}

// Remove Blank Lines asks for nothing. It completes inside the PendingRun constructor, before
// wait, and shows no sheet.
TEST_F(LineFilterCommand, RemoveBlankLinesCompletesAtOnce) {
    const auto madeCommand = commandcases::fromTable("ZRemoveBlankLines")();
    scrivloom::Command& command = *madeCommand;
    command.text = "a\n \t\nb";
    const support::PendingRun run(command);
    EXPECT_EQ(run.result().calls, 1);
    const support::CommandResult result = run.wait();
    EXPECT_TRUE(shell.sheets().empty());
    EXPECT_EQ(result.calls, 1);
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.text, "a\nb\n");
}

}  // namespace
