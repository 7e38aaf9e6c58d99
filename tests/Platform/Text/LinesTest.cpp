/*
 * Table-driven checks of the line helpers: splitting at newline characters, splitting at
 * whitespace or newlines, joining with line feeds, classifying a code point as a newline, and
 * trimming two different character sets from both ends. Each parameterised suite reads a case
 * struct whose PrintTo shows only the escaped input text, so a failing row is named by its text.
 * The joinLines test also feeds splitAtNewlines output back in, checking that the two round-trip
 * when the text ends in a line feed.
 */
#include <gtest/gtest.h>

#include "Platform/Text/Lines.h"
#include "tests/Platform/Text/TextEscaping.h"

namespace {

using textescaping::escaped;

// One row of the split table: the input as a UTF-16 literal and the exact list of pieces expected,
// empty pieces included.
struct SplitCase {
    const char16_t* text;
    QStringList pieces;
};

// gtest calls this to name a parameter; escaping keeps control characters and line separators
// readable in failure output.
void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << escaped(c.text);
}

class SplitAtNewlines : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitAtNewlines, BreaksAtEveryNewlineCharacter) {
    // QString::fromUtf16 turns the literal into a QString, so non-BMP characters such as the emoji
    // arrive as surrogate pairs.
    EXPECT_EQ(platform::splitAtNewlines(QString::fromUtf16(GetParam().text)), GetParam().pieces);
}

// Each newline character gives one break, so "\r\n" leaves an empty piece between its two
// characters. An empty input gives one empty piece, and a trailing newline gives a trailing empty
// piece. Tab and space never split.
INSTANTIATE_TEST_SUITE_P(
    Table, SplitAtNewlines,
    ::testing::Values(SplitCase{u"", {""}}, SplitCase{u"a", {"a"}}, SplitCase{u"a\nb", {"a", "b"}},
                      SplitCase{u"a\r\nb", {"a", "", "b"}}, SplitCase{u"a\n", {"a", ""}},
                      SplitCase{u"\n", {"", ""}}, SplitCase{u"a\rb\u000Bc\u000Cd", {"a", "b", "c", "d"}},
                      SplitCase{u"a\u0085b\u2028c\u2029d", {"a", "b", "c", "d"}},
                      SplitCase{u"a\tb c", {"a\tb c"}},
                      SplitCase{u"\U0001F600\n\U0001F600",
                                {QString::fromUtf16(u"\U0001F600"), QString::fromUtf16(u"\U0001F600")}}));

TEST(SplitAtWhitespaceAndNewlines, KeepsEmptyPieces) {
    // Two adjacent spaces leave one empty piece between them, and no-break space and ideographic
    // space both count as whitespace.
    EXPECT_EQ(platform::splitAtWhitespaceAndNewlines(QString::fromUtf16(u"a  b\tc\nd\u00A0e\u3000f")),
              (QStringList{"a", "", "b", "c", "d", "e", "f"}));
    // Separators at the ends produce empty pieces there, so " a " gives "", "a", "".
    EXPECT_EQ(platform::splitAtWhitespaceAndNewlines(QStringLiteral(" a ")), (QStringList{"", "a", ""}));
    // A null QString still yields one empty piece, not an empty list.
    EXPECT_EQ(platform::splitAtWhitespaceAndNewlines(QString()), (QStringList{""}));
    // A zero-width space is a format character, not whitespace.
    EXPECT_EQ(platform::splitAtWhitespaceAndNewlines(QString::fromUtf16(u"a\u200Bb")).size(), 1);
}

TEST(JoinLines, UsesLineFeedsWithNoneAtTheEnd) {
    // Empty entries become consecutive line feeds.
    EXPECT_EQ(platform::joinLines({"a", "", "b"}), QStringLiteral("a\n\nb"));
    EXPECT_EQ(platform::joinLines({"a"}), QStringLiteral("a"));
    // An empty list joins to an empty string.
    EXPECT_EQ(platform::joinLines({}), QString());
    // "x\ny\n" splits into "x", "y", "", and joining them restores the trailing line feed.
    EXPECT_EQ(platform::joinLines(platform::splitAtNewlines(QStringLiteral("x\ny\n"))),
              QStringLiteral("x\ny\n"));
}

TEST(IsNewlineScalar, MatchesTheNewlineSet) {
    // The seven code points that must count as newlines, the same set splitAtNewlines breaks on.
    for (char32_t c : {0x000Au, 0x000Bu, 0x000Cu, 0x000Du, 0x0085u, 0x2028u, 0x2029u}) {
        EXPECT_TRUE(platform::isNewlineScalar(c)) << unsigned(c);
    }
    // Near misses: tab and space, the neighbours of the newline values, and a code point above the
    // BMP whose low 16 bits equal line feed.
    for (char32_t c : {0x0009u, 0x0020u, 0x000Eu, 0x2027u, 0x202Au, 0x10000Au}) {
        EXPECT_FALSE(platform::isNewlineScalar(c)) << unsigned(c);
    }
}

// An input with its expected result after trimming whitespace only and after trimming whitespace
// and newlines.
struct TrimCase {
    const char16_t* text;
    const char16_t* whitespaceTrimmed;
    const char16_t* allTrimmed;
};

void PrintTo(const TrimCase& c, std::ostream* os) {
    *os << escaped(c.text);
}

class Trimming : public ::testing::TestWithParam<TrimCase> {};

// Both trims run on the same text, so each row contrasts the two sets.
TEST_P(Trimming, RemovesOnlyItsSetFromBothEnds) {
    const QString text = QString::fromUtf16(GetParam().text);
    EXPECT_EQ(platform::trimmingWhitespace(text), QString::fromUtf16(GetParam().whitespaceTrimmed));
    EXPECT_EQ(platform::trimmingWhitespaceAndNewlines(text), QString::fromUtf16(GetParam().allTrimmed));
}

// Newlines survive whitespace-only trimming ("\n a \n" stays whole, "\r\n\t" keeps "\r\n"), and
// neither trim removes a zero-width space.
INSTANTIATE_TEST_SUITE_P(Table, Trimming,
                         ::testing::Values(TrimCase{u"", u"", u""}, TrimCase{u"   ", u"", u""},
                                           TrimCase{u" \ta b\t ", u"a b", u"a b"},
                                           TrimCase{u"\n a \n", u"\n a \n", u"a"},
                                           TrimCase{u"\u00A0x\u3000", u"x", u"x"},
                                           TrimCase{u"\r\n\t", u"\r\n", u""},
                                           TrimCase{u"\u200Bx\u200B", u"\u200Bx\u200B", u"\u200Bx\u200B"}));

}  // namespace
