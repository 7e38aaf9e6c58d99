/*
 * Tests the case transforms under a fixture that pins the locale to en_US and puts the earlier one
 * back afterwards. Lowercase and uppercase are run in both en_US and tr_TR against one set of
 * expectations, so neither may depend on the locale. Title case is expected to change with the
 * locale. Capitalize Sentences is checked on letters whose uppercase form is longer, and the
 * sentences after them must still be found. The last test runs the four commands taken from the
 * action table.
 */
#include <gtest/gtest.h>

#include "Application/Transforms/CaseConversion.h"
#include "Platform/Text/Locale.h"
#include "tests/Application/Commands/CommandCases.h"

namespace {

using namespace scrivloom;
using commandcases::q;
using commandcases::Row;

using CaseCommands = commandcases::PinnedLocaleTest;

TEST_F(CaseCommands, LowercaseAndUppercaseUseFullMappingInEveryLocale) {
    struct Case {
        const char* input;
        const char* lower;
        const char* upper;
    };
    // Full mappings show here: ß uppercases to "SS", and the titlecase letter ǅ lowercases to ǆ
    // and uppercases to Ǆ. İ lowercases to i plus a combining dot in both locales.
    const Case cases[] = {
        {"Hello World", "hello world", "HELLO WORLD"},
        {"straße", "straße", "STRASSE"},
        {"ǅemal", "ǆemal", "ǄEMAL"},
        {"İstanbul", "i̇stanbul", "İSTANBUL"},
        {"ΟΔΟΣ", "οδος", "ΟΔΟΣ"},
        {"123 !?", "123 !?", "123 !?"},
        {"", "", ""},
    };
    // The expectations are the same in both locales, so any locale-sensitive conversion fails the
    // tr_TR pass.
    for (const std::string locale : {"en_US", "tr_TR"}) {
        platform::setCurrentLocale(locale);
        for (const Case& c : cases) {
            // The locale is part of the failure message, so a break that happens only under tr_TR
            // can be told apart.
            EXPECT_EQ(convertingCase(q(c.input), LetterCase::Lower), q(c.lower)) << c.input << " " << locale;
            EXPECT_EQ(convertingCase(q(c.input), LetterCase::Upper), q(c.upper)) << c.input << " " << locale;
        }
    }
}

TEST_F(CaseCommands, TitleCaseCapitalisesEveryWord) {
    // Tabs and newlines separate words just as spaces do. The rest of each word is lowercased, so
    // "hELLO" becomes "Hello".
    for (const Row& row : {Row{"hELLO wORLD", "Hello World"}, Row{"one\ttwo\nthree", "One\tTwo\nThree"},
                           Row{"ÉCOLE été", "École Été"}, Row{"", ""}}) {
        EXPECT_EQ(titleCased(q(row.input)), q(row.expected)) << row.input;
    }
}

TEST_F(CaseCommands, TitleCaseFollowsTheCurrentLocale) {
    struct Case {
        const char* locale;
        const char* expected;
    };
    // Turkish keeps the dot of a capital i and lowercases a plain I to a dotless one.
    for (const Case& c : {Case{"en_US", "Istanbul Kirmizi"}, Case{"tr_TR", "İstanbul Kırmızı"}}) {
        // The locale stays set for the rest of the test; the fixture restores the earlier one
        // afterwards.
        platform::setCurrentLocale(c.locale);
        EXPECT_EQ(titleCased(q("istanbul KIRMIZI")), q(c.expected)) << c.locale;
    }
}

TEST_F(CaseCommands, CapitalizeSentencesUppercasesOnlyEachSentencesFirstLetter) {
    // The rows end sentences with ".", "?" and "!". The first letter of each sentence is
    // uppercased and every other letter is lowercased.
    const Row rows[] = {
        {"hELLO wORLD. hOW ARE YOU? fINE!", "Hello world. How are you? Fine!"},
        // Leading spaces and line breaks stay before the capital.
        {"  \n first one.  second one.", "  \n First one.  Second one."},
        // Blank lines between paragraphs are kept.
        {"one.\n\ntwo.\n", "One.\n\nTwo.\n"},
        {"x.\r\n\r\ny", "X.\r\n\r\nY"},
        // "ß" grows when uppercased; the sentences after it stay in place.
        {"ßig. next one. last", "SSig. Next one. Last"},
        {"ßßßß ßß. second. third", "SSßßß ßß. Second. Third"},
        {"ŉ. ǰ. x", "ʼN. J̌. X"},
        {"ÉTÉ. ÉCOLE.", "Été. École."},
        {"   ", "   "},
        {"", ""},
    };
    // The ß rows check that "SS" takes the place of a one-unit letter without moving where the
    // next sentence is found.
    for (const Row& row : rows) {
        EXPECT_EQ(capitalizingSentences(q(row.input)), q(row.expected)) << row.input;
    }
}

TEST_F(CaseCommands, CommandsCompleteAtOnceWithTheirTitles) {
    using commandcases::maker;
    // All four commands take the same input. Title case and sentence case agree here because each
    // word opens a sentence.
    const commandcases::Case cases[] = {
        {commandcases::fromTable("ZLowercase"), "Convert to Lowercase", "hELLO. wORLD", "hello. world"},
        {commandcases::fromTable("ZUppercase"), "Convert to Uppercase", "hELLO. wORLD", "HELLO. WORLD"},
        {commandcases::fromTable("ZTitleCase"), "Convert to Title Case", "hELLO. wORLD", "Hello. World"},
        {commandcases::fromTable("ZCapitalizeSentences"), "Capitalize Sentences", "hELLO. wORLD",
         "Hello. World"},
    };
    for (const auto& c : cases) {
        commandcases::expectInMemoryRun(c);
    }
}

}  // namespace
