#include <gtest/gtest.h>

#include "Application/Commands/CleanupCommands.h"
#include "Platform/Text/Locale.h"
#include "tests/Application/Commands/CommandCases.h"

namespace {

using namespace scrivloom;
using commandcases::q;
using commandcases::Row;

using CleanupCommands = commandcases::PinnedLocaleTest;

TEST_F(CleanupCommands, KeepOnlyNumbersKeepsDigitsMinusTheDecimalSeparatorAndSpacing) {
    const Row rows[] = {
        {"Total: -1,234.50 EUR", " -1234.50 "},
        {"+1e5\n2\t3", "15\n2\t3"},
        {"a\r\nb", "\r\n"},
        {"٣ 4", " 4"},
        {"", ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(keepingNumbers(q(row.input)), q(row.expected)) << row.input;
    }
}

TEST_F(CleanupCommands, KeepOnlyNumbersUsesTheCurrentLocalesDecimalSeparator) {
    platform::setCurrentLocale("de_DE");
    EXPECT_EQ(keepingNumbers(q("Summe: -1.234,50 €")), q(" -1234,50 "));
}

TEST_F(CleanupCommands, RemoveConsecutiveWhitespaceKeepsTheFirstOfEachRun) {
    const Row rows[] = {
        {"a \n b", "a b"},
        {"a\n  b", "a\nb"},
        {"a b\nc", "a b\nc"},
        {"a\r\n\r\nb", "a\r\nb"},
        {"\t\t x  ", "\tx "},
        {"a\u00a0\u2003b", "a\u00a0b"},
        {"", ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(removingConsecutiveWhitespace(q(row.input)), q(row.expected)) << row.input;
    }
}

TEST_F(CleanupCommands, SlugifyMakesALowercaseAsciiSlug) {
    const Row rows[] = {
        {"  Hello, World!  ", "hello-world"},
        {"a+b & c", "a+b-c"},
        {"Café au lait", "caf-au-lait"},
        {"snake_case-word", "snakecaseword"},
        {"$<=>^`|~ x", "$<=>^`|~-x"},
        {"One\r\nTwo\t\tThree", "one-two-three"},
        {"Ünïcödé ÖNLY", "ncd-nly"},
        // Skipped characters between spaces leave one separator, not two.
        {"a é b", "a-b"},
        {"x – y , z", "x-y-z"},
        {" \n ", ""},
        {"", ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(slugified(q(row.input)), q(row.expected)) << row.input;
    }
}

TEST_F(CleanupCommands, CommandsCompleteAtOnceWithTheirTitles) {
    using commandcases::maker;
    const commandcases::Case cases[] = {
        {maker<ZKeepNumbers>(), "Keep Only Numbers", "Item   A:\t1.5", "   \t1.5"},
        {maker<ZRemoveConsecutiveWhitespace>(), "Remove Consecutive Whitespace", "Item   A:\t1.5",
         "Item A:\t1.5"},
        {maker<ZSlugify>(), "Slugify", "Item   A:\t1.5", "item-a-15"},
    };
    for (const auto& c : cases) {
        commandcases::expectInMemoryRun(c);
    }
}

}  // namespace
