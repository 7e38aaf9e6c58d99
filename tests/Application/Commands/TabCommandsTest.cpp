#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>

#include "Application/Commands/TabCommands.h"
#include "Platform/Foundation/Process.h"
#include "tests/Application/Commands/CommandCases.h"
#include "tests/support/CommandRunner.h"

namespace {

using namespace scrivloom;
using commandcases::q;
using commandcases::Row;

class TabCommands : public ::testing::Test {
protected:
    void SetUp() override { support::resetCommandState(); }
};

TEST_F(TabCommands, TabsToSpacesExpandsEachTabToTheNextMultipleOfFour) {
    EXPECT_EQ(ZTabsToSpaces().name(), QStringLiteral("Tabs to Spaces"));
    const Row rows[] = {
        {"a\tb", "a   b"},
        {"abcd\te", "abcd    e"},
        {"\tx\n\t\ty", "    x\n        y"},
        {"no tabs\n", "no tabs\n"},
        {"", ""},
    };
    for (const Row& row : rows) {
        ZTabsToSpaces command;
        commandcases::expectToolRun(command, q(row.input), q(row.expected));
    }
}

TEST_F(TabCommands, SpacesToTabsTurnsRunsOfSpacesUpToAStopIntoTabs) {
    EXPECT_EQ(ZSpacesToTabs().name(), QStringLiteral("Spaces to Tabs"));
    const Row rows[] = {
        {"    a", "\ta"},
        {"a       b", "a\t\tb"},
        {"        x  y\n", "\t\tx  y\n"},
        {"", ""},
    };
    for (const Row& row : rows) {
        ZSpacesToTabs command;
        commandcases::expectToolRun(command, q(row.input), q(row.expected));
    }
}

TEST_F(TabCommands, RoundTripGivesTheTabbedTextBack) {
    const QString tabbed = QStringLiteral("\tone\n\t\ttwo\nthree\tfour\n");
    ZTabsToSpaces toSpaces;
    toSpaces.text = tabbed;
    const auto spaced = support::runCommand(toSpaces);
    ASSERT_TRUE(spaced.text.has_value());
    EXPECT_FALSE(spaced.text->contains(u'\t'));

    ZSpacesToTabs toTabs;
    toTabs.text = *spaced.text;
    EXPECT_EQ(support::runCommand(toTabs).text, tabbed);
}

// Columns are user-perceived characters, however many bytes or UTF-16 units
// they take; a wide East-Asian character is one column as well.
TEST_F(TabCommands, TabsToSpacesCountsCharactersNotBytes) {
    const Row rows[] = {
        {"é\tx", "é   x"},
        {"日本\tx", "日本  x"},
        {"e\u0301\tx", "e\u0301   x"},
        {"\U0001F469\u200D\U0001F4BB\tx", "\U0001F469\u200D\U0001F4BB   x"},
        {"ab\u00E9\tx\n\u00E9\u00E9\u00E9\u00E9\ty", "ab\u00E9 x\n\u00E9\u00E9\u00E9\u00E9    y"},
        {"\u00E9\t", "\u00E9   "},
    };
    for (const Row& row : rows) {
        ZTabsToSpaces command;
        commandcases::expectToolRun(command, q(row.input), q(row.expected));
    }
}

TEST_F(TabCommands, SpacesToTabsCountsCharactersNotBytes) {
    const Row rows[] = {
        {"é   x", "é\tx"},
        {"日本  x", "日本\tx"},
        {"e\u0301   x", "e\u0301\tx"},
        {"\U0001F469\u200D\U0001F4BB   x", "\U0001F469\u200D\U0001F4BB\tx"},
        // A single space just before a stop stays a space.
        {"\u00E9\u00E9\u00E9 x", "\u00E9\u00E9\u00E9 x"},
        // Two spaces short of the stop stay as they are.
        {"e\u0301  x", "e\u0301  x"},
    };
    for (const Row& row : rows) {
        ZSpacesToTabs command;
        commandcases::expectToolRun(command, q(row.input), q(row.expected));
    }
}

TEST_F(TabCommands, SpacesToTabsConvertsEveryBlankLikeTheClassicTool) {
    const Row rows[] = {
        // Blanks inside the line are converted too, not only leading ones.
        {"a b c d  e", "a b c d\t e"},
        // A single space reaching a stop after a non-blank stays a space...
        {"abc d", "abc d"},
        // ...but turns into a tab of its own when more blanks follow it.
        {"abc  d", "abc\t d"},
        {"abc     x", "abc\t\tx"},
        {"abc \t", "abc\t\t"},
        // Spaces before a tab that ends at the same stop vanish into it.
        {"a  \tb", "a\tb"},
        {"ab \t ", "ab\t "},
        // Trailing blanks that do not reach a stop stay.
        {"ab ", "ab "},
        {"ab  ", "ab\t"},
        // A carriage return is a column; a backspace steps one back.
        {"ab\r   c", "ab\r\t  c"},
        {"a\b   c", "a\b   c"},
    };
    for (const Row& row : rows) {
        ZSpacesToTabs command;
        commandcases::expectToolRun(command, q(row.input), q(row.expected));
    }
}

// On ASCII text the commands give exactly what the system's expand and
// unexpand give with "-t4", checked on many random lines at once.
TEST_F(TabCommands, AsciiResultsEqualTheSystemTools) {
    struct Alphabet {
        const char* name;
        std::string characters;
    };
    const Alphabet alphabets[] = {
        {"letters, spaces and tabs", "abcxyz      \t\t\t"},
        {"with control characters", std::string("ab.    \t\t\r\b\f\v\x01\x1b\x7f")},
    };
    std::mt19937 random(20240611);
    for (const Alphabet& alphabet : alphabets) {
        SCOPED_TRACE(alphabet.name);
        std::string input;
        for (int line = 0; line < 400; ++line) {
            const int length = std::uniform_int_distribution<int>(0, 40)(random);
            for (int i = 0; i < length; ++i) {
                input += alphabet.characters[std::uniform_int_distribution<std::size_t>(
                    0, alphabet.characters.size() - 1)(random)];
            }
            input += '\n';
        }
        input += "  tail without a newline \t  ";

        const struct {
            const char* tool;
            std::function<std::unique_ptr<Command>()> make;
        } tools[] = {
            {"/usr/bin/expand", [] { return std::make_unique<ZTabsToSpaces>(); }},
            {"/usr/bin/unexpand", [] { return std::make_unique<ZSpacesToTabs>(); }},
        };
        for (const auto& tool : tools) {
            SCOPED_TRACE(tool.tool);
            const auto expected = platform::runProcess(tool.tool, {"-t4"}, input);
            ASSERT_TRUE(expected.has_value());
            ASSERT_EQ(expected->status, 0);

            const auto command = tool.make();
            command->text = QString::fromStdString(input);
            const auto result = support::runCommand(*command);
            EXPECT_EQ(result.calls, 1);
            EXPECT_TRUE(result.success);
            ASSERT_TRUE(result.text.has_value());
            EXPECT_EQ(result.text->toStdString(), expected->output);
        }
    }
}

}  // namespace
