#include <gtest/gtest.h>

#include "Application/Commands/TabCommands.h"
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

}  // namespace
