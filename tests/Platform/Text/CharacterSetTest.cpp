/*
 * Checks CharacterSet against Unicode general categories: the named sets, sets built from
 * characters and ranges, and sets made with set algebra. A value-parameterised suite runs each
 * MembershipCase, which pairs a named-set accessor with one scalar and the expected answer, and
 * also asks the inverted set for the opposite answer. Sweeps below U+0300 and a seeded random mix
 * of pieces compare contains and containsAll with ICU's category masks. The mixed-text test splits
 * the text into graphemes and checks each one scalar by scalar. A last test reads named sets from
 * a lambda handed to exitWhileReading.
 */
#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "Platform/Text/CharacterSet.h"
#include "Platform/Text/Graphemes.h"
#include "tests/Platform/Text/TextScalars.h"
#include "tests/support/ExitWhileReading.h"

namespace {

using textscalars::scalarsOf;

using platform::CharacterSet;

// One parameter of the membership suite: setName only labels the case, set is called in each test
// to get the named set, and member is what contains must answer for scalar.
struct MembershipCase {
    const char* setName;
    const CharacterSet& (*set)();
    char32_t scalar;
    bool member;
};

std::string describe(const MembershipCase& c) {
    char buffer[64];
    // %04X pads to at least four hex digits, so 0x00A0 prints as whitespaces_U+00A0 while an
    // astral scalar such as 0x1F600 takes five; 64 bytes leave room for the longest set name.
    std::snprintf(buffer, sizeof buffer, "%s_U+%04X", c.setName, unsigned(c.scalar));
    return buffer;
}

// gtest finds this through argument-dependent lookup, so failing and listed cases show the
// readable label instead of the struct's raw bytes.
void PrintTo(const MembershipCase& c, std::ostream* os) {
    *os << describe(c);
}

class CharacterSetMembership : public ::testing::TestWithParam<MembershipCase> {};

TEST_P(CharacterSetMembership, FollowsUnicodeCategories) {
    const MembershipCase& c = GetParam();
    EXPECT_EQ(c.set().contains(c.scalar), c.member) << describe(c);
    // The inverted set answers the opposite for every scalar.
    EXPECT_EQ(c.set().inverted().contains(c.scalar), !c.member) << describe(c);
}

// Expands to the first two fields of a MembershipCase, the stringised name for the label and the
// address of the static accessor, so SET(letters) gives "letters", &CharacterSet::letters.
#define SET(name) #name, &CharacterSet::name

// whitespaces holds tab and the space separators (Zs) but no line breaks; newlines holds LF, VT,
// FF, CR, NEL and the line and paragraph separators; the union holds both, and format characters
// such as zero width space are in none of them.
INSTANTIATE_TEST_SUITE_P(
    Whitespace, CharacterSetMembership,
    ::testing::Values(
        MembershipCase{SET(whitespaces), U' ', true}, MembershipCase{SET(whitespaces), U'\t', true},
        MembershipCase{SET(whitespaces), 0x00A0, true},  // no-break space (Zs)
        MembershipCase{SET(whitespaces), 0x3000, true},  // ideographic space
        MembershipCase{SET(whitespaces), 0x202F, true},  // narrow no-break space
        MembershipCase{SET(whitespaces), U'\n', false}, MembershipCase{SET(whitespaces), U'\r', false},
        MembershipCase{SET(whitespaces), 0x2028, false},
        MembershipCase{SET(whitespaces), 0x200B, false},  // zero width space is Cf
        MembershipCase{SET(whitespaces), U'a', false}, MembershipCase{SET(newlines), U'\n', true},
        MembershipCase{SET(newlines), 0x000B, true}, MembershipCase{SET(newlines), 0x000C, true},
        MembershipCase{SET(newlines), U'\r', true}, MembershipCase{SET(newlines), 0x0085, true},
        MembershipCase{SET(newlines), 0x2028, true}, MembershipCase{SET(newlines), 0x2029, true},
        MembershipCase{SET(newlines), U'\t', false}, MembershipCase{SET(newlines), U' ', false},
        MembershipCase{SET(newlines), 0x0009, false}, MembershipCase{SET(whitespacesAndNewlines), U' ', true},
        MembershipCase{SET(whitespacesAndNewlines), U'\t', true},
        MembershipCase{SET(whitespacesAndNewlines), U'\n', true},
        MembershipCase{SET(whitespacesAndNewlines), 0x2029, true},
        MembershipCase{SET(whitespacesAndNewlines), 0x00A0, true},
        MembershipCase{SET(whitespacesAndNewlines), U'x', false},
        MembershipCase{SET(whitespacesAndNewlines), 0x200B, false}));

// letters covers the L and M categories, so combining and spacing marks count as letters;
// titlecase (Lt) belongs to uppercaseLetters and capitalizedLetters but not lowercaseLetters;
// nonBaseCharacters holds marks, enclosing ones included.
INSTANTIATE_TEST_SUITE_P(
    Letters, CharacterSetMembership,
    ::testing::Values(MembershipCase{SET(letters), U'a', true}, MembershipCase{SET(letters), 0x00E9, true},
                      MembershipCase{SET(letters), 0x0301, true},   // combining acute (Mn)
                      MembershipCase{SET(letters), 0x0903, true},   // Devanagari visarga (Mc)
                      MembershipCase{SET(letters), 0x65E5, true},   // 日
                      MembershipCase{SET(letters), 0x1D400, true},  // mathematical bold A
                      MembershipCase{SET(letters), U'1', false}, MembershipCase{SET(letters), U'_', false},
                      MembershipCase{SET(uppercaseLetters), U'A', true},
                      MembershipCase{SET(uppercaseLetters), 0x01C5, true},  // Dž (Lt)
                      MembershipCase{SET(uppercaseLetters), U'a', false},
                      MembershipCase{SET(lowercaseLetters), U'a', true},
                      MembershipCase{SET(lowercaseLetters), 0x00DF, true},  // ß
                      MembershipCase{SET(lowercaseLetters), 0x01C5, false},
                      MembershipCase{SET(lowercaseLetters), U'A', false},
                      MembershipCase{SET(capitalizedLetters), 0x01C5, true},
                      MembershipCase{SET(capitalizedLetters), U'A', false},
                      MembershipCase{SET(nonBaseCharacters), 0x0301, true},
                      MembershipCase{SET(nonBaseCharacters), 0x20DD, true},  // enclosing circle (Me)
                      MembershipCase{SET(nonBaseCharacters), U'e', false}));

// decimalDigits is only Nd, in any script, while alphanumerics also takes No, Nl and marks;
// punctuation includes dash and low line but not + or $, which are symbols; controlCharacters
// joins Cc and Cf; illegalCharacters holds unassigned code points and noncharacters but not
// private use; ascii ends at U+007F.
INSTANTIATE_TEST_SUITE_P(
    DigitsAndOthers, CharacterSetMembership,
    ::testing::Values(
        MembershipCase{SET(decimalDigits), U'7', true},
        MembershipCase{SET(decimalDigits), 0x0663, true},   // Arabic-Indic three
        MembershipCase{SET(decimalDigits), 0x0969, true},   // Devanagari three
        MembershipCase{SET(decimalDigits), 0xFF15, true},   // fullwidth five
        MembershipCase{SET(decimalDigits), 0x00B2, false},  // superscript two (No)
        MembershipCase{SET(decimalDigits), 0x2167, false},  // Roman numeral eight (Nl)
        MembershipCase{SET(alphanumerics), 0x00B2, true}, MembershipCase{SET(alphanumerics), 0x2167, true},
        MembershipCase{SET(alphanumerics), U'z', true}, MembershipCase{SET(alphanumerics), 0x0301, true},
        MembershipCase{SET(alphanumerics), U'-', false}, MembershipCase{SET(alphanumerics), U' ', false},
        MembershipCase{SET(punctuationCharacters), U'.', true},
        MembershipCase{SET(punctuationCharacters), U'-', true},
        MembershipCase{SET(punctuationCharacters), U'_', true},
        MembershipCase{SET(punctuationCharacters), 0x00BF, true},  // ¿
        MembershipCase{SET(punctuationCharacters), 0x3002, true},  // ideographic full stop
        MembershipCase{SET(punctuationCharacters), U'+', false},
        MembershipCase{SET(punctuationCharacters), U'$', false}, MembershipCase{SET(symbols), U'+', true},
        MembershipCase{SET(symbols), U'$', true}, MembershipCase{SET(symbols), U'^', true},
        MembershipCase{SET(symbols), 0x20AC, true},   // €
        MembershipCase{SET(symbols), 0x1F600, true},  // 😀
        MembershipCase{SET(symbols), U'.', false}, MembershipCase{SET(controlCharacters), 0x0000, true},
        MembershipCase{SET(controlCharacters), U'\n', true},
        MembershipCase{SET(controlCharacters), 0x007F, true},
        MembershipCase{SET(controlCharacters), 0x200B, true},  // zero width space (Cf)
        MembershipCase{SET(controlCharacters), 0x00AD, true},  // soft hyphen (Cf)
        MembershipCase{SET(controlCharacters), U' ', false},
        MembershipCase{SET(illegalCharacters), 0x0378, true},  // unassigned
        MembershipCase{SET(illegalCharacters), 0xFDD0, true},  // noncharacter
        MembershipCase{SET(illegalCharacters), U'a', false},
        MembershipCase{SET(illegalCharacters), 0xE000, false},  // private use is assigned
        MembershipCase{SET(ascii), 0x0000, true}, MembershipCase{SET(ascii), 0x007F, true},
        MembershipCase{SET(ascii), 0x0080, false}, MembershipCase{SET(ascii), 0x00E9, false}));

#undef SET

// A default-constructed set holds nothing, not even U+10FFFF, yet its containsAll of empty text is
// true, because no scalar is there to fail.
TEST(CharacterSet, EmptySetContainsNothing) {
    const CharacterSet empty;
    EXPECT_FALSE(empty.contains(U'a'));
    EXPECT_FALSE(empty.contains(0x10FFFF));
    EXPECT_TRUE(empty.inverted().contains(U'a'));
    EXPECT_TRUE(empty.containsAll(QString()));
    EXPECT_FALSE(empty.containsAll(u"a"));
}

TEST(CharacterSet, FromCharactersHoldsExactlyThoseScalars) {
    // fromCharacters takes scalars, not UTF-16 units: U+1F600 arrives as a surrogate pair, and
    // only the whole scalar becomes a member.
    const CharacterSet set = CharacterSet::fromCharacters(QString::fromUtf16(u"a-\U0001F600\u00E9"));
    for (char32_t member : {U'a', U'-', char32_t(0x1F600), char32_t(0x00E9)}) {
        EXPECT_TRUE(set.contains(member)) << unsigned(member);
    }
    // Neither the high half of that pair, the next emoji, the other case of a letter, nor the
    // combining acute from é's decomposition is added, so membership is exactly the given scalars.
    for (char32_t other : {U'b', U'A', U'e', char32_t(0xD83D), char32_t(0x1F601), char32_t(0x0301)}) {
        EXPECT_FALSE(set.contains(other)) << unsigned(other);
    }
}

// Both bounds are included; with reversed bounds, d before b, c is not a member; the full astral
// range reaches U+10FFFF, but 0x110000 lies past the last scalar.
TEST(CharacterSet, FromRangeIncludesBothEnds) {
    const CharacterSet set = CharacterSet::fromRange(U'b', U'd');
    EXPECT_FALSE(set.contains(U'a'));
    EXPECT_TRUE(set.contains(U'b'));
    EXPECT_TRUE(set.contains(U'd'));
    EXPECT_FALSE(set.contains(U'e'));
    EXPECT_FALSE(CharacterSet::fromRange(U'd', U'b').contains(U'c'));
    EXPECT_TRUE(CharacterSet::fromRange(0x10000, 0x10FFFF).contains(0x1F600));
    EXPECT_FALSE(CharacterSet::fromRange(0x10000, 0x10FFFF).contains(0x110000));
}

TEST(CharacterSet, ContainsAllChecksEveryScalar) {
    const CharacterSet& letters = CharacterSet::letters();
    EXPECT_TRUE(letters.containsAll(QString()));
    // Cafe followed by a combining acute passes because letters includes marks, while the space in
    // "two words" fails.
    EXPECT_TRUE(letters.containsAll(QString::fromUtf16(u"Cafe\u0301")));
    EXPECT_FALSE(letters.containsAll(u"two words"));
    // The emoji counts as one scalar made from its surrogate pair, and + is a math symbol, so both
    // pass.
    EXPECT_TRUE(CharacterSet::symbols().containsAll(QString::fromUtf16(u"\U0001F600+")));
    // Half of a surrogate pair is not the scalar it belongs to.
    const QChar highOnly[] = {QChar(0xD83D)};
    EXPECT_FALSE(CharacterSet::symbols().containsAll(QStringView(highOnly, 1)));
}

// united, intersected and subtracting each return a new set: from {a,b} and {b,c} they give
// {a,b,c}, {b} and {a}.
TEST(CharacterSet, SetAlgebra) {
    const CharacterSet ab = CharacterSet::fromCharacters(u"ab");
    const CharacterSet bc = CharacterSet::fromCharacters(u"bc");
    const CharacterSet united = ab.united(bc);
    const CharacterSet common = ab.intersected(bc);
    const CharacterSet onlyA = ab.subtracting(bc);
    for (char32_t c : {U'a', U'b', U'c'}) {
        EXPECT_TRUE(united.contains(c));
    }
    EXPECT_FALSE(united.contains(U'd'));
    EXPECT_TRUE(common.contains(U'b'));
    EXPECT_FALSE(common.contains(U'a'));
    EXPECT_FALSE(common.contains(U'c'));
    EXPECT_TRUE(onlyA.contains(U'a'));
    EXPECT_FALSE(onlyA.contains(U'b'));
    // The operands are left as they were.
    EXPECT_TRUE(ab.contains(U'b'));
    EXPECT_FALSE(ab.contains(U'c'));
}

// inverted returns a new set, so a second inversion restores the digit and the shared named set
// still holds it.
TEST(CharacterSet, InvertingANamedSetLeavesItUnchanged) {
    const CharacterSet notDigits = CharacterSet::decimalDigits().inverted();
    EXPECT_TRUE(notDigits.contains(U'x'));
    EXPECT_FALSE(notDigits.contains(U'5'));
    EXPECT_TRUE(notDigits.inverted().contains(U'5'));
    EXPECT_TRUE(CharacterSet::decimalDigits().contains(U'5'));
}

TEST(CharacterSet, AgreesWithGeneralCategoriesAcrossLatinScripts) {
    // Every scalar below U+0300 (ASCII and beyond), against ICU's own
    // category of it, so both the ASCII mask and the set behind it are checked.
    struct Expectation {
        const CharacterSet& set;
        uint32_t categories;
    };
    // Each named set is paired with the union of ICU category masks it must match: letters and
    // alphanumerics include marks (M), uppercase includes titlecase, and controls include format
    // characters.
    const Expectation expectations[] = {
        {CharacterSet::letters(), U_GC_L_MASK | U_GC_M_MASK},
        {CharacterSet::uppercaseLetters(), U_GC_LU_MASK | U_GC_LT_MASK},
        {CharacterSet::lowercaseLetters(), U_GC_LL_MASK},
        {CharacterSet::decimalDigits(), U_GC_ND_MASK},
        {CharacterSet::alphanumerics(), U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK},
        {CharacterSet::punctuationCharacters(), U_GC_P_MASK},
        {CharacterSet::symbols(), U_GC_S_MASK},
        {CharacterSet::controlCharacters(), U_GC_CC_MASK | U_GC_CF_MASK},
    };
    for (const Expectation& expectation : expectations) {
        for (char32_t c = 0; c < 0x300; ++c) {
            // U_GET_GC_MASK gives a one-bit mask for the scalar's category, so the AND tests
            // membership in any listed category; for U+0301 the Mn bit meets U_GC_M_MASK.
            const bool inCategories = (U_GET_GC_MASK(UChar32(c)) & expectation.categories) != 0;
            EXPECT_EQ(expectation.set.contains(c), inCategories) << unsigned(c);
        }
    }
    for (char32_t c = 0; c < 0x300; ++c) {
        // whitespaces is checked on its own because it is not a set of whole categories: tab (Cc)
        // joins the space separators (Zs).
        const bool space = c == U'\t' || u_charType(UChar32(c)) == U_SPACE_SEPARATOR;
        EXPECT_EQ(CharacterSet::whitespaces().contains(c), space) << unsigned(c);
    }
}

TEST(CharacterSet, AsciiAnswersMatchTheFullSetOnMixedText) {
    // ASCII next to combining marks, CR LF, emoji joiner sequences, astral
    // scalars and lone surrogate halves; every character of it asked of named,
    // built and derived sets, against ICU's own answer for each scalar.
    const char16_t* const pieces[] = {u"a",
                                      u"Z",
                                      u"7",
                                      u"-",
                                      u".",
                                      u" ",
                                      u"\t",
                                      u"\r\n",
                                      u"\n",
                                      u"\x7f",
                                      u"e\u0301",
                                      u"\u0301",
                                      u"\u00e9",
                                      u"\u00a0",
                                      u"\u2028",
                                      u"\u0663",
                                      u"\U0001F469\u200d\U0001F469\u200d\U0001F467",
                                      u"\U0001F44D\U0001F3FD",
                                      u"\U0001D7D8",
                                      u"\U000E0041",
                                      u"\u00ad",
                                      u"\ufeff",
                                      u"\u0378"};
    // One high and one low surrogate unit standing alone, mixed in so the text contains ill-formed
    // UTF-16.
    const std::u16string loneHalves[] = {std::u16string(1, char16_t(0xD83D)),
                                         std::u16string(1, char16_t(0xDC00))};
    // Expected answer for the union of decimalDigits and punctuation: true when ICU puts the
    // scalar in Nd or any P category. It is held in std::function so the inverted case can negate
    // it.
    const std::function<bool(char32_t)> icuCategories = [](char32_t c) {
        return (U_GET_GC_MASK(UChar32(c)) & (U_GC_ND_MASK | U_GC_P_MASK)) != 0;
    };
    const CharacterSet digitsAndPunctuation =
        CharacterSet::decimalDigits().united(CharacterSet::punctuationCharacters());
    // A set built from characters, checked beside the named and derived sets against the
    // hand-written predicate below.
    const CharacterSet numberCharacters = CharacterSet::fromCharacters(u"0123456789-.");
    const auto inNumberCharacters = [](char32_t c) {
        return (c >= U'0' && c <= U'9') || c == U'-' || c == U'.';
    };
    struct Case {
        const char* name;
        // Held by value, so the sets from united and inverted stay alive in the array.
        CharacterSet set;
        std::function<bool(char32_t)> member;
    };
    const Case cases[] = {
        {"whitespacesAndNewlines", CharacterSet::whitespacesAndNewlines(),
         textscalars::isWhitespaceOrNewline},
        {"letters", CharacterSet::letters(),
         [](char32_t c) { return (U_GET_GC_MASK(UChar32(c)) & (U_GC_L_MASK | U_GC_M_MASK)) != 0; }},
        {"digitsAndPunctuation", digitsAndPunctuation, icuCategories},
        {"notDigitsAndPunctuation", digitsAndPunctuation.inverted(),
         [&](char32_t c) { return !icuCategories(c); }},
        {"numberCharacters", numberCharacters, inNumberCharacters},
        {"notNumberCharacters", numberCharacters.inverted(),
         [&](char32_t c) { return !inNumberCharacters(c); }},
    };
    std::mt19937 random(29);
    // The upper bound lies two past the last index. With 23 pieces, a draw of 23 gives the high
    // unit 0xD83D and 24 gives the low unit 0xDC00.
    std::uniform_int_distribution<int> piece(0, int(std::size(pieces)) + 1);
    // 300 rounds of 30 pieces each, from a fixed seed, so every run tests the same texts.
    for (int round = 0; round < 300; ++round) {
        QString text;
        for (int i = 0; i < 30; ++i) {
            const int chosen = piece(random);
            text += chosen < int(std::size(pieces))
                        ? QString::fromUtf16(pieces[chosen])
                        : QString::fromStdU16String(loneHalves[chosen - std::size(pieces)]);
        }
        // containsAll of a whole grapheme must equal the AND of its scalars' expected answers.
        // ASSERT stops the test at the first mismatch, so one fault does not flood the log.
        for (const QString& character : platform::graphemes(text)) {
            for (const Case& c : cases) {
                bool everyScalar = true;
                for (const char32_t scalar : scalarsOf(character)) {
                    ASSERT_EQ(c.set.contains(scalar), c.member(scalar))
                        << c.name << " U+" << std::hex << unsigned(scalar);
                    everyScalar = everyScalar && c.member(scalar);
                }
                ASSERT_EQ(c.set.containsAll(character), everyScalar)
                    << c.name << " " << character.toStdString();
            }
        }
    }
}

TEST(CharacterSet, CopiesShareMembership) {
    // Assigning a named set replaces all of the copy's membership: after taking whitespaces it no
    // longer answers for newline, though it first held newlines.
    CharacterSet copy = CharacterSet::newlines();
    EXPECT_TRUE(copy.contains(U'\n'));
    copy = CharacterSet::whitespaces();
    EXPECT_FALSE(copy.contains(U'\n'));
    EXPECT_TRUE(copy.contains(U'\t'));
}

// Work on a background thread may still read a named set while the process
// exits (statistics of a long note when the person quits); the sets must
// outlive the exit, or the quit ends in a crash the next start reports.
TEST(CharacterSet, NamedSetsStayReadableWhileTheProcessExits) {
    const auto read = [] {
        // Beyond ASCII, so that the Unicode tables are read, and allocating,
        // so that freed tables would be reused.
        const bool member = CharacterSet::whitespacesAndNewlines().contains(U'\u3000') &&
                            CharacterSet::letters().contains(U'\u00e9');
        // The size depends on the lookups' result, so the allocation follows the lookups and rests
        // on their answer.
        const std::vector<char> churn(member ? 256 : 512, 'x');
        return churn.back() == 'x';
    };
    EXPECT_EQ(support::exitWhileReading(read, 40), "");
}

}  // namespace
