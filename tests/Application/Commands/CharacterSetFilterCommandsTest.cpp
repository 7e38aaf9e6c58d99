/*
 * Tests the character-set filter commands and filteringCharacters, which they rely on. A shared
 * table gives each set a Keep command and a Remove command fed the same input, so the two outputs
 * divide that input between them. Each row is run through expectInMemoryRun under a fixture that
 * resets command state first. A further test takes four platform sets and checks that Keep and
 * Remove split a mixed text with nothing lost or doubled, and that filtering either half again
 * with the opposite mode leaves nothing.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Application/Transforms/CharacterSetFiltering.h"
#include "tests/Application/Commands/CommandCases.h"
#include "tests/support/CommandRunner.h"

namespace {

using namespace scrivloom;

using commandcases::Case;
using commandcases::maker;

// One row per command: its title and a text that shows what its set holds.
const std::vector<Case>& cases() {
    // Built once, on the first call to cases(). fromTable looks up a row only when a case makes
    // its command, so building this list does not need the action table. The rows show where each
    // set draws its edges. ǅ counts as uppercase but not as lowercase. ² is alphanumeric but not a
    // digit, while ٣ is a digit. U+200B falls in the control set. Remove Whitespace drops the
    // no-break space but keeps "\n".
    static const std::vector<Case> rows = {
        // A letter with a combining mark is a letter: marks are in the letter set.
        {commandcases::fromTable("ZKeepLetters"), "Keep Letters", "Ab1 e\u0301ß!", "Abe\u0301ß"},
        {commandcases::fromTable("ZRemoveLetters"), "Remove Letters", "Ab1 e\u0301ß!", "1 !"},
        // The mark is not a lowercase letter, so "e + mark" is not one either.
        {commandcases::fromTable("ZKeepLowercaseLetters"), "Keep Lowercase Letters", "aBc e\u0301 ǅ", "ac"},
        {commandcases::fromTable("ZRemoveLowercaseLetters"), "Remove Lowercase Letters", "aBc e\u0301 ǅ",
         "B e\u0301 ǅ"},
        {commandcases::fromTable("ZKeepUppercaseLetters"), "Keep Uppercase Letters", "aBc ǅ Ω", "BǅΩ"},
        {commandcases::fromTable("ZRemoveUppercaseLetters"), "Remove Uppercase Letters", "aBc ǅ Ω", "ac  "},
        {commandcases::fromTable("ZKeepDigits"), "Keep Digits", "a1b2 ٣²", "12٣"},
        {commandcases::fromTable("ZRemoveDigits"), "Remove Digits", "a1b2 ٣²", "ab ²"},
        {commandcases::fromTable("ZKeepAlphaNumerics"), "Keep Alphanumerics", "x1 ٣²-é!", "x1٣²é"},
        {commandcases::fromTable("ZRemoveAlphaNumerics"), "Remove Alphanumerics", "x1 ٣²-é!", " -!"},
        {commandcases::fromTable("ZKeepPunctuation"), "Keep Punctuation", "a,b-c!(d)_«e» +$", ",-!()_«»"},
        {commandcases::fromTable("ZRemovePunctuation"), "Remove Punctuation", "a,b-c!(d)_«e» +$", "abcde +$"},
        {commandcases::fromTable("ZKeepSymbols"), "Keep Symbols", "a+b$c©€^ -!", "+$©€^"},
        {commandcases::fromTable("ZRemoveSymbols"), "Remove Symbols", "a+b$c©€^ -!", "abc -!"},
        // Line breaks are control characters; carriage return plus line feed is one character of two.
        {commandcases::fromTable("ZKeepControlCharacters"), "Keep Control Characters", "a\u0007b\u200bc\r\nd",
         "\u0007\u200b\r\n"},
        {commandcases::fromTable("ZRemoveControlCharacters"), "Remove Control Characters",
         "a\u0007b\u200bc\r\nd", "abcd"},
        {commandcases::fromTable("ZKeepIllegalCharacters"), "Keep Illegal Characters", "a\u0378b\U000E0080",
         "\u0378\U000E0080"},
        {commandcases::fromTable("ZRemoveIllegalCharacters"), "Remove Illegal Characters",
         "a\u0378b\U000E0080", "ab"},
        {commandcases::fromTable("ZKeepWhitespace"), "Keep Whitespace", "a b\nc", " "},
        {commandcases::fromTable("ZRemoveWhitespace"), "Remove Whitespace", "a b\tc\u00a0d\ne", "abcd\ne"},
        {commandcases::fromTable("ZKeepNewlines"), "Keep Newlines", "a b\nc\r\nd\u2028", "\n\r\n\u2028"},
        {commandcases::fromTable("ZRemoveNewlines"), "Remove Newlines", "a b\nc\r\nd\u2028", "a bcd"},
        {commandcases::fromTable("ZKeepWhitespaceNewlines"), "Keep Whitespace and Newlines", "a b\nc", " \n"},
        {commandcases::fromTable("ZRemoveWhitespaceNewlines"), "Remove Whitespace and Newlines",
         "a b\nc\r\n\td", "abcd"},
    };
    // The reference to the static list stays valid for the whole test run.
    return rows;
}

class CharacterSetFilterCommands : public ::testing::Test {
protected:
    // Each test starts from support::resetCommandState(), as PinnedLocaleTest does, but without
    // pinning a locale.
    void SetUp() override { support::resetCommandState(); }
};

TEST_F(CharacterSetFilterCommands, EachCommandKeepsOrRemovesItsSet) {
    // Every row gets the full in-memory contract: the title, one completion by the time run()
    // returns, the expected text, and empty in gives empty out.
    for (const Case& c : cases()) {
        commandcases::expectInMemoryRun(c);
    }
}

TEST(FilteringCharacters, KeepAndRemoveSplitTheTextBetweenThem) {
    // The text holds a letter with a combining mark and an emoji, so characters of several UTF-16
    // units are split too.
    const QString text = QStringLiteral("Mixed 123 text, with e\u0301 and 🎉!");
    for (const auto* set : {&platform::CharacterSet::letters(), &platform::CharacterSet::decimalDigits(),
                            &platform::CharacterSet::symbols(), &platform::CharacterSet::whitespaces()}) {
        const QString kept = filteringCharacters(text, *set, CharacterFilter::Keep);
        const QString removed = filteringCharacters(text, *set, CharacterFilter::Remove);
        // The lengths are in UTF-16 units and must add up to the input's length, so nothing is
        // dropped or doubled overall.
        EXPECT_EQ(kept.size() + removed.size(), text.size());
        // Removing the set from what Keep kept must leave nothing, so Keep kept only members of
        // the set; the next line checks the mirror case for Remove.
        EXPECT_EQ(filteringCharacters(kept, *set, CharacterFilter::Remove), QString());
        EXPECT_EQ(filteringCharacters(removed, *set, CharacterFilter::Keep), QString());
    }
}

}  // namespace
