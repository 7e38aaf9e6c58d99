/*
 * Pins down the text helpers case by case: membership in character sets, in-order matching, first
 * and last characters, dropping and capitalizing, number parsing under an English locale, Roman
 * numerals, time-of-day strings, word counts, text statistics, wrapping and line ranges. Most
 * tests are tables run under SCOPED_TRACE, so a failing row names its input. A character here is a
 * whole user-perceived character, as the flag, keycap and combining-mark rows show, while
 * firstScalarValue works on single scalars. The TextStatisticsCounter tests feed the same text
 * whole, cut at every offset and in small parts, with several batch sizes, and require identical
 * figures each time.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "Application/Transforms/NumberText.h"
#include "Application/Transforms/StringExtensions.h"
#include "Application/Transforms/TextStatistics.h"
#include "Application/Transforms/TextWrapping.h"
#include "Platform/Text/Locale.h"

namespace {

using namespace scrivloom;
using platform::CharacterSet;

QString u(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// ---- Characters and sets ----------------------------------------------------

TEST(CharacterMembership, EmptyTextIsMadeOnlyOfAnySet) {
    // An empty text has no character outside any set, so containsOnly holds even for the empty
    // set, and keeping or removing both give the empty text.
    EXPECT_TRUE(containsOnly(u(""), CharacterSet()));
    EXPECT_TRUE(containsOnly(u(""), CharacterSet::decimalDigits()));
    EXPECT_EQ(keepingCharacters(u(""), CharacterSet::decimalDigits()), u(""));
    EXPECT_EQ(removingCharacters(u(""), CharacterSet::decimalDigits()), u(""));
}

TEST(CharacterMembership, KeepAndRemoveJudgeEachCharacterByAllItsScalars) {
    struct Case {
        const char* text;
        const char* kept;
        const char* removed;
    };
    // "1\u20E3" is a keycap: a digit and a combining mark, one character that
    // is not made only of digits.
    const Case cases[] = {
        {"ab12c3", "123", "abc"},
        {"a1\u20E3 2", "2", "a1\u20E3 "},
        {"\u0661\u0662x", "\u0661\u0662", "x"},
        {"no digits", "", "no digits"},
    };
    // Each row must split the text exactly: kept plus removed together hold every character of the
    // text, in order, with none in both.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(keepingCharacters(u(c.text), CharacterSet::decimalDigits()), u(c.kept));
        EXPECT_EQ(removingCharacters(u(c.text), CharacterSet::decimalDigits()), u(c.removed));
    }
    EXPECT_TRUE(containsOnly(u("0123"), CharacterSet::decimalDigits()));
    // The space between the digit groups is enough to make the answer false.
    EXPECT_FALSE(containsOnly(u("01 23"), CharacterSet::decimalDigits()));
}

// The needle must appear as a subsequence: case matters, and each repeated needle character needs
// its own occurrence in the text, as "aab" against "ab" shows.
TEST(ContainsInOrder, NeedleCharactersInTheSameOrder) {
    struct Case {
        const char* text;
        const char* needle;
        bool expected;
    };
    const Case cases[] = {
        {"abcde", "ace", true},
        {"abcde", "aec", false},
        {"a", "A", false},
        {"anything", "", true},
        {"", "", true},
        {"", "a", false},
        {"aab", "ab", true},
        {"ab", "aab", false},
        {"abc", "abc", true},
        {"Trim Whitespace", "twh", false},
        {"trim whitespace", "twh", true},
        // Canonically equivalent characters match: decomposed text, precomposed needle.
        {"cafe\u0301 au lait", "\u00e9l", true},
        // "é" is one character, so a bare "e" does not match inside it.
        {"e\u0301", "e", false},
        {"\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7", "\U0001F1EB\U0001F1F7", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.needle);
        EXPECT_EQ(containsInOrder(u(c.text), u(c.needle)), c.expected);
    }
}

TEST(FirstAndLastCharacters, ScalarsAndWholeCharacters) {
    // For a decomposed "é" only the "e" comes back, without its mark; a character outside the
    // basic plane comes back as the whole scalar, not a surrogate.
    EXPECT_EQ(firstScalarValue(u("")), std::nullopt);
    EXPECT_EQ(firstScalarValue(u("A")), char32_t{0x41});
    EXPECT_EQ(firstScalarValue(u("\U0001F600x")), char32_t{0x1F600});
    EXPECT_EQ(firstScalarValue(u("e\u0301")), char32_t{0x65});

    // Returns a whole character: both regional indicators of a flag, CR LF together, and "e" with
    // its combining mark.
    EXPECT_EQ(lastCharacter(u("")), std::nullopt);
    EXPECT_EQ(lastCharacter(u("abc")), u("c"));
    EXPECT_EQ(lastCharacter(u("ab\U0001F1E9\U0001F1EA")), u("\U0001F1E9\U0001F1EA"));
    EXPECT_EQ(lastCharacter(u("x\r\n")), u("\r\n"));
    EXPECT_EQ(lastCharacter(u("cafe\u0301")), u("e\u0301"));
}

TEST(DroppingLastCharacters, CountsWholeCharacters) {
    struct Case {
        const char* text;
        qsizetype count;
        const char* expected;
    };
    // A count past the length gives the empty text instead of failing; a flag and a CR LF are each
    // dropped as one character.
    const Case cases[] = {
        {"abc", 0, "abc"},
        {"abc", 1, "ab"},
        {"abc", 3, ""},
        {"abc", 5, ""},
        {"", 1, ""},
        {"line\n", 1, "line"},
        {"a\U0001F1E9\U0001F1EA", 1, "a"},
        {"a\r\n", 1, "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(droppingLastCharacters(u(c.text), c.count), u(c.expected));
    }
}

TEST(DroppingLastCharactersDeathTest, NegativeCountIsAProgrammingError) {
    // The threadsafe style re-runs the test binary for the death case, and a negative count must
    // abort with a message containing the given text.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(droppingLastCharacters(u("abc"), -1), "must not be negative");
}

TEST(CapitalizingFirstLetter, UppercasesTheFirstCharacterAfterLeadingWhitespace) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // "ß" uppercases to "SS", so the result can be longer than the input; a digit as the first
    // non-whitespace character leaves the text unchanged, and for a decomposed "e" only the base
    // letter changes while the mark stays.
    const Case cases[] = {
        {"  hello", "  Hello"},
        {"", ""},
        {"   ", "   "},
        {"hello world", "Hello world"},
        {"\n\t\u00e9clair", "\n\t\u00c9clair"},
        {"\u00dfa", "SSa"},
        {"1abc", "1abc"},
        {"e\u0301t\u00e9", "E\u0301t\u00e9"},
        {"Already", "Already"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(capitalizingFirstLetter(u(c.text)), u(c.expected));
    }
}

// ---- Numbers ----------------------------------------------------------------

class NumbersInEnglish : public ::testing::Test {
protected:
    void SetUp() override {
        // The current locale is saved before en_US is set and put back in TearDown, so later tests
        // see the locale they started with.
        previous_ = platform::currentLocale();
        platform::setCurrentLocale("en_US");
    }
    void TearDown() override { platform::setCurrentLocale(previous_); }

private:
    std::string previous_;
};

TEST_F(NumbersInEnglish, IntegerValueAcceptsOnlyWholeNumbers) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> expected;
    };
    // "1,234" passes with the en_US grouping separator, and "12.00" passes because its value is
    // whole, while "12.5" and "1e30" are refused.
    const Case cases[] = {
        {"42", 42},
        {"-7", -7},
        {"1,234", 1234},
        {"12.00", 12},
        {"12.5", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"12abc", std::nullopt},
        {"1e30", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(integerValue(u(c.text)), c.expected);
    }
}

TEST_F(NumbersInEnglish, NumberValueTakesACurrencyAmountOrAPlainNumber) {
    struct Case {
        const char* text;
        std::optional<double> expected;
    };
    // Surrounding whitespace, newlines included, is ignored, and a currency sign with grouping is
    // accepted; trailing words such as "apples" make the whole text fail.
    const Case cases[] = {
        {"$1,234.50", 1234.5}, {"12.5", 12.5},        {"-3", -3.0},       {"  \n 12.5 \t", 12.5},
        {"\n$7.25\n", 7.25},   {"abc", std::nullopt}, {"", std::nullopt}, {"12 apples", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(numberValue(u(c.text)), c.expected);
    }
}

TEST(RomanNumeral, LargestNumeralsFirstWithSubtractivePairs) {
    struct Case {
        std::int64_t value;
        const char* expected;
    };
    // Zero and negative values give the empty text; 4000 becomes "MMMM", with M simply repeated.
    const Case cases[] = {
        {1994, "MCMXCIV"}, {0, ""},     {4000, "MMMM"}, {3999, "MMMCMXCIX"}, {1, "I"},    {4, "IV"},
        {9, "IX"},         {14, "XIV"}, {40, "XL"},     {90, "XC"},          {400, "CD"}, {900, "CM"},
        {2024, "MMXXIV"},  {-5, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(romanNumeral(c.value), u(c.expected));
    }
}

TEST(RomanNumeral, LengthIsCountedWithoutMakingTheNumeral) {
    // Length and numeral must agree for every value from -2 to 5000, covering the empty cases and
    // values past 3999.
    for (std::int64_t value = -2; value <= 5000; ++value) {
        ASSERT_EQ(romanNumeralLength(value), romanNumeral(value).size()) << value;
    }
    // 1,003,888 is 1003 M's followed by "DCCCLXXXVIII", 12 letters, so 1015 in all, counted
    // without building the string.
    EXPECT_EQ(romanNumeralLength(1'003'888), 1003 + 12);
}

TEST(HmsString, TimeOfDayInUtc) {
    struct Case {
        double seconds;
        const char* plain;
        const char* withMilliseconds;
    };
    // Times wrap around a day: 86400 gives midnight, -1 gives 23:59:59 and 90061.25 gives
    // 01:01:01.250. Milliseconds are cut, not rounded (59.9999 shows .999, 0.0019 shows .001), yet
    // 2.01, 8.11 and 16.06 must still show .010, .110 and .060; NaN and infinity show midnight.
    const Case cases[] = {
        {3661.5, "01:01:01", "01:01:01.500"},
        {0, "00:00:00", "00:00:00.000"},
        {59.9999, "00:00:59", "00:00:59.999"},
        {86399.5, "23:59:59", "23:59:59.500"},
        {86400, "00:00:00", "00:00:00.000"},
        {90061.25, "01:01:01", "01:01:01.250"},
        {-1, "23:59:59", "23:59:59.000"},
        {2.01, "00:00:02", "00:00:02.010"},
        {8.11, "00:00:08", "00:00:08.110"},
        {16.06, "00:00:16", "00:00:16.060"},
        {0.0019, "00:00:00", "00:00:00.001"},
        {std::numeric_limits<double>::quiet_NaN(), "00:00:00", "00:00:00.000"},
        {std::numeric_limits<double>::infinity(), "00:00:00", "00:00:00.000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(hmsString(c.seconds, false), u(c.plain));
        EXPECT_EQ(hmsString(c.seconds, true), u(c.withMilliseconds));
    }
}

// ---- Words, statistics and wrapping -----------------------------------------

TEST(WordCount, NonEmptyPiecesBetweenWhitespaceAndNewlines) {
    struct Case {
        const char* text;
        qsizetype expected;
    };
    // Whitespace includes the no-break space, the ideographic space and U+2028, U+2029 and U+0085,
    // while apostrophes and hyphens stay inside words.
    const Case cases[] = {
        {"", 0},
        {"  \n\t ", 0},
        {"one", 1},
        {" one  two\tthree\nfour\r\n", 4},
        {"a\u00a0b\u3000c", 3},
        {"don't stop-me now", 3},
        {"\u2028x\u2029y\u0085z", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(wordCount(u(c.text)), c.expected);
    }
}

TEST(TextStatistics, EmptyTextHasOneLineAndNothingElse) {
    // Even the empty text counts one line.
    EXPECT_EQ(textStatistics(u("")), (TextStatistics{0, 0, 0, 0, 1, 0.0, 0.0}));
}

TEST(TextStatistics, FiguresOfAShortText) {
    // 33 characters: 24 in "Hello world. this is it.", 1 for CR LF as one character and 8 in "New
    // line"; 27 without whitespace and 7 words.
    const TextStatistics stats = textStatistics(u("Hello world. this is it.\r\nNew line"));
    EXPECT_EQ(stats.characters, 33);
    EXPECT_EQ(stats.nonWhitespaceCharacters, 27);
    EXPECT_EQ(stats.words, 7);
    // "this" starts a sentence although it is lowercase.
    EXPECT_EQ(stats.sentences, 3);
    EXPECT_EQ(stats.lines, 3);
    // Both times scale with the 7 words counted above.
    EXPECT_DOUBLE_EQ(stats.averageReadingTime, 7.0 / 238.0 * 60.0);
    EXPECT_DOUBLE_EQ(stats.readingAloudTime, 7.0 / 125.0 * 60.0);
}

TEST(TextStatistics, CountsCharactersNotCodeUnits) {
    // Two flags, a decomposed "é", and a combining mark on a space, which
    // joins the "x" before it once the space is taken out.
    const TextStatistics stats =
        textStatistics(u("\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7 e\u0301 x \u0301"));
    // Seven characters: two flags, three spaces, "é", "x" and the space carrying the combining
    // mark, which counts as one.
    EXPECT_EQ(stats.characters, 7);
    EXPECT_EQ(stats.nonWhitespaceCharacters, 4);
    EXPECT_EQ(stats.words, 4);
    EXPECT_EQ(stats.lines, 1);
}

TEST(TextStatistics, WhitespaceOnlyTextHasNoSentences) {
    const TextStatistics stats = textStatistics(u(" \n\n "));
    EXPECT_EQ(stats.sentences, 0);
    EXPECT_EQ(stats.words, 0);
    EXPECT_EQ(stats.characters, 4);
    EXPECT_EQ(stats.nonWhitespaceCharacters, 0);
    // Two newlines make three lines, and all four characters are whitespace.
    EXPECT_EQ(stats.lines, 3);
}

// The figures of `text` taken in one piece, as the break rules see it whole.
TextStatistics figuresInOnePiece(const QString& text) {
    // A batch one unit longer than the text lets the counter take it all in a single batch.
    TextStatisticsCounter counter(text.size() + 1);
    counter.add(text);
    return counter.figures();
}

// The figures of `text` handed to a counter that works on `batch` units at a
// time, in parts of `size` units.
TextStatistics figuresInParts(const QString& text, qsizetype batch, qsizetype size) {
    TextStatisticsCounter counter(batch);
    // The last part may be shorter; min keeps each slice inside the text.
    for (qsizetype from = 0; from < text.size(); from += size) {
        counter.add(QStringView(text).sliced(from, std::min(size, text.size() - from)));
    }
    return counter.figures();
}

// A text handed over in parts counts as the text they join to, wherever a
// part ends: inside a word, a surrogate pair, a CR LF, a character of several
// scalars (a combining mark, flags, emoji sequences, Hangul jamo, an Indic
// conjunct), a run of whitespace, or a sentence whose end the break rules
// find only further on.
TEST(TextStatistics, PartsCountAsTheTextTheyJoinWhereverTheyAreCut) {
    const char* const cases[] = {
        "two words",
        "a\r\nb\r\n\r\nc",
        "line\rnext\r",
        "\U0001F600 grin \U0001F600\U0001F600",
        "e\u0301 x \u0301 \u0301\n\u0301",
        "\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7\U0001F1EC",
        "\U0001F469\u200D\U0001F469\u200D\U0001F467 family \U0001F44D\U0001F3FB",
        "\u1100\u1161\u11A8 \uAC00\u11A8",
        "\u0915\u094D\u0937 \u0915\u093F",
        "Mr. smith went. to 5 places. etc.\nNew paragraph here. and here",
        "Is it? Yes!\u2029Next\u2028line\u0085end. \u201CQuoted.\u201D Then.",
        "  \n\n  ",
        "tab\tand\u00a0no-break\u3000wide",
    };
    for (const char* utf8 : cases) {
        const QString text = u(utf8);
        const TextStatistics whole = figuresInOnePiece(text);
        EXPECT_EQ(textStatistics(text), whole) << utf8;
        for (const qsizetype batch : {1, 2, 5}) {
            // Cuts run from 0 to the full size, so an empty first part and an empty second part
            // are both covered.
            for (qsizetype cut = 0; cut <= text.size(); ++cut) {
                TextStatisticsCounter counter(batch);
                counter.add(QStringView(text).first(cut));
                counter.add(QStringView(text).sliced(cut));
                EXPECT_EQ(counter.figures(), whole) << utf8 << ": cut at " << cut << ", batch " << batch;
            }
            // Parts of 1, 2 and 3 units split surrogate pairs, CR LF and multi-scalar characters
            // many times over in one text.
            for (const qsizetype size : {1, 2, 3}) {
                EXPECT_EQ(figuresInParts(text, batch, size), whole)
                    << utf8 << ": parts of " << size << ", batch " << batch;
            }
        }
    }
}

// A long text is counted a batch at a time, never whole: lines far longer
// than a batch and parts that end anywhere in them give the figures of the
// text in one piece.
TEST(TextStatistics, ALongTextCountsTheSameInBatchesAsInOnePiece) {
    QString text;
    // Every 500th line, 8 in all, repeats "long line. " 9000 times, far past any batch; every
    // third line ends in CR LF.
    for (int line = 0; line < 4000; ++line) {
        text +=
            line % 500 == 499
                ? u("long line. ").repeated(9000)
                : u("caf\u00e9 \u65e5\u672c. \U0001F44D\U0001F3FB e\u0301 sentence. and more %1").arg(line);
        text += line % 3 == 0 ? u("\r\n") : u("\n");
    }
    const TextStatistics whole = figuresInOnePiece(text);
    EXPECT_EQ(textStatistics(text), whole);
    // Parts of 32767 units against kBatchUnits, and parts of 1000 against a batch of 4096, so
    // parts and batches end at different places.
    EXPECT_EQ(figuresInParts(text, TextStatisticsCounter::kBatchUnits, 32767), whole);
    EXPECT_EQ(figuresInParts(text, 4096, 1000), whole);
    // A CR LF is two breaks.
    EXPECT_EQ(whole.lines, 1 + 4000 + 1334);
    // 3992 ordinary lines give 8 words each (café, 日本., the thumbs-up, é, sentence., and, more,
    // the number), and the 8 long lines give 2 words per repetition.
    EXPECT_EQ(whole.words, 3992 * 8 + 8 * 2 * 9000);
}

TEST(WordWrapped, GreedyWrap) {
    struct Case {
        const char* name;
        const char* text;
        int width;
        const char* expected;
    };
    // Widths count characters, so two flags fit in width 2; a width of 0 acts as 1 and puts each
    // letter on its own line, with the space at each break dropped.
    const Case cases[] = {
        {"break at the last space", "aaaa bbbb cccc", 10, "aaaa bbbb\ncccc"},
        {"long word is cut", "aaaaaaaaaaaaaaaaaaaaaaaaa", 10, "aaaaaaaaaa\naaaaaaaaaa\naaaaa"},
        {"short text only trims its last line", "  hi there  ", 80, "hi there"},
        {"input line breaks keep their spaces", "  ab  \n  cd  ", 80, "  ab  \ncd"},
        {"continuation drops the space it broke at", "aaa bbb\n", 5, "aaa\nbbb\n"},
        {"a last line ended by the text's own break", "Capture this text please\n", 20,
         "Capture this text\nplease\n"},
        {"a last line ended by the end of the text", "Capture this text please", 20,
         "Capture this text\nplease"},
        {"a broken line's width starts at its first letter", "aa bbbbbb\n", 6, "aa\nbbbbbb\n"},
        {"several spaces at a break all go", "aa  bbbb\n", 5, "aa\nbbbb\n"},
        {"spaces between words that stay together are kept", "aaa   bbb ccc", 5, "aaa\nbbb\nccc"},
        {"a tab at a break goes like a space", "aaa\tbbbb\n", 5, "aaa\nbbbb\n"},
        {"a long word after a break is cut at the width", "a bbbbbbbbbbbb\n", 5, "a\nbbbbb\nbbbbb\nbb\n"},
        {"each input line wraps on its own", "one two\nthree four five\n", 9, "one two\nthree\nfour five\n"},
        {"an indented first line ended by a break keeps its indent", "    first\nsecond line here", 10,
         "    first\nsecond\nline here"},
        {"overflow on a space drops the following whitespace", "aaaaa bbb", 5, "aaaaa\nbbb"},
        {"that includes following line breaks", "aaaaa \n\n  bbb", 5, "aaaaa\nbbb"},
        {"exactly the width stays on one line", "aaaaa", 5, "aaaaa"},
        {"carriage return and line feed are one break", "ab\r\ncd", 10, "ab\r\ncd"},
        {"flags are single characters", "\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7\U0001F1EE\U0001F1F9", 2,
         "\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7\n\U0001F1EE\U0001F1F9"},
        {"word after a short one is cut at the width", "a bbbbbbbbbbbb", 5, "a\nbbbbb\nbbbbb\nbb"},
        {"empty text", "", 10, ""},
        {"width below one counts as one", "ab c", 0, "a\nb\nc"},
        {"tabs count as whitespace", "aaa\tbbb", 5, "aaa\nbbb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(wordWrapped(u(c.text), c.width), u(c.expected));
    }
}

TEST(CharacterWrapped, LineBreakAfterEveryNCharacters) {
    struct Case {
        const char* text;
        int every;
        const char* expected;
    };
    // A break is added after every n characters, and an existing newline counts as one of them, so
    // "ab\ncd" at 2 gives "ab\n\nc\nd"; CR LF counts as one character, a text that ends on a full
    // group gets a final break, and 0 acts as 1.
    const Case cases[] = {
        {"abcdef", 3, "abc\ndef\n"},
        {"abcdefg", 3, "abc\ndef\ng"},
        {"ab\ncd", 2, "ab\n\nc\nd"},
        {"a\r\nb", 2, "a\r\n\nb"},
        {"e\u0301e\u0301e\u0301", 2, "e\u0301e\u0301\ne\u0301"},
        {"", 3, ""},
        {"abc", 0, "a\nb\nc\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(characterWrapped(u(c.text), c.every), u(c.expected));
    }
}

// ---- Lines ------------------------------------------------------------------

TEST(LineRange, TheLineAroundACharacterOffset) {
    struct Case {
        const char* text;
        qsizetype offset;
        CharacterRange expected;
    };
    // "ab\ncd\r\nef": a0 b1 LF2 c3 d4 CRLF5 e6 f7.
    const Case cases[] = {
        {"ab\ncd\r\nef", 0, {0, 2}},  {"ab\ncd\r\nef", 1, {0, 2}}, {"ab\ncd\r\nef", 2, {0, 2}},
        {"ab\ncd\r\nef", 3, {3, 2}},  {"ab\ncd\r\nef", 5, {3, 2}}, {"ab\ncd\r\nef", 6, {6, 2}},
        {"ab\ncd\r\nef", 7, {6, 2}},  {"ab\ncd\r\nef", 8, {6, 2}}, {"ab\ncd\r\nef", 100, {6, 2}},
        {"ab\ncd\r\nef", -3, {0, 2}}, {"\nabc", 0, {0, 0}},        {"", 0, {0, 0}},
        {"abc\n", 4, {4, 0}},         {"a\u2028b", 2, {2, 1}},     {"\U0001F1E9\U0001F1EA\nx", 0, {0, 1}},
    };
    // The range is a start and a length in characters: an offset on a line's break belongs to that
    // line, offsets past the end give the last line and negative ones the first, an offset after a
    // final break gives an empty line, U+2028 ends a line, and a flag is one character.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " @ " + std::to_string(c.offset));
        EXPECT_EQ(lineRange(u(c.text), c.offset), c.expected);
    }
}

}  // namespace
