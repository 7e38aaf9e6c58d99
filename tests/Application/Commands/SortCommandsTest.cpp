/*
 * Tests line sorting by string and by number, the removal of duplicate lines, and the commands
 * built on them. Table-driven cases pin exact outputs for case, canonical equivalence, each kind
 * of line break, C-style float reading and ties. Randomized tests compare each fast routine with
 * plain references that copy every line and key and then use a stable sort or a set. Variants that
 * work in parts or runs must match the one-pass result for any number of parts. The last suite
 * runs each command from the command table and checks its name, its result and its history entry.
 */
#include <gtest/gtest.h>

#include <QMap>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>

#include "Application/Commands/CommandHistory.h"
#include "Application/Transforms/DuplicateLines.h"
#include "Application/Transforms/LineKeySort.h"
#include "Application/Transforms/LineSorting.h"
#include "Application/Transforms/NumericLineSort.h"
#include "Platform/Text/CanonicalText.h"
#include "Platform/Text/CaseMapping.h"
#include "Platform/Text/Lines.h"
#include "tests/Application/Commands/CommandCases.h"
#include "tests/Application/Commands/RandomText.h"
#include "tests/Application/Commands/TextDifference.h"
#include "tests/support/CommandRunner.h"

namespace {

using scrivloom::DuplicateRule;
using scrivloom::StringCompareOptions;

// descending reverses the order only between unequal keys; equal lines keep input order in both
// directions.
struct StringSortCase {
    const char* label;
    QString input;
    StringCompareOptions options;
    bool descending;
    QString expected;
};

class SortLinesByString : public ::testing::TestWithParam<StringSortCase> {};

TEST_P(SortLinesByString, OrdersLinesStably) {
    const StringSortCase& c = GetParam();
    EXPECT_EQ(scrivloom::sortLines(c.input, c.options, c.descending), c.expected);
}

// Shared inputs: kMixedCase holds two case pairs, while kAcute and kCombiningAcute are the
// precomposed and decomposed spellings of one letter and are canonically equivalent.
const QString kMixedCase = QStringLiteral("b\nB\na\nA");
const QString kAcute = QStringLiteral("\u00e9");
const QString kCombiningAcute = QStringLiteral("e\u0301");

// With case not ignored, uppercase sorts before lowercase, and digits compare as characters, so
// "10" < "100" < "9". Canonically equivalent lines compare equal, so they keep input order even
// when descending. With case ignored, ß folds to ss and ties with SS, and both come before st.
INSTANTIATE_TEST_SUITE_P(
    Cases, SortLinesByString,
    ::testing::Values(
        StringSortCase{"UppercaseBeforeLowercase", kMixedCase, StringCompareOptions::None, false,
                       "A\nB\na\nb"},
        StringSortCase{"DescendingCaseSensitive", kMixedCase, StringCompareOptions::None, true, "b\na\nB\nA"},
        StringSortCase{"IgnoreCaseKeepsEqualLinesInInputOrder", kMixedCase,
                       StringCompareOptions::CaseInsensitive, false, "a\nA\nb\nB"},
        StringSortCase{"IgnoreCaseDescendingKeepsEqualLinesInInputOrder", kMixedCase,
                       StringCompareOptions::CaseInsensitive, true, "b\nB\na\nA"},
        StringSortCase{"DigitsCompareAsCharacters", "9\n10\n100", StringCompareOptions::None, false,
                       "10\n100\n9"},
        StringSortCase{"TrailingBreakSortsEmptyLineFirst", "b\na\n", StringCompareOptions::None, false,
                       "\na\nb"},
        StringSortCase{"CarriageReturnLineFeedLeavesEmptyLine", "b\r\na", StringCompareOptions::None, false,
                       "\na\nb"},
        StringSortCase{"EveryNewlineCharacterSplits", QStringLiteral("c\u2028b\u0085a"),
                       StringCompareOptions::None, false, "a\nb\nc"},
        StringSortCase{"CanonicallyEquivalentLinesAreEqual", kAcute + "\n" + kCombiningAcute + "\nf",
                       StringCompareOptions::None, false, kAcute + "\n" + kCombiningAcute + "\nf"},
        StringSortCase{"CanonicallyEquivalentLinesAreEqualDescending",
                       "d\n" + kCombiningAcute + "\n" + kAcute, StringCompareOptions::None, true,
                       kCombiningAcute + "\n" + kAcute + "\nd"},
        StringSortCase{"IgnoreCaseFoldsSharpS", QStringLiteral("st\n\u00df\nSS"),
                       StringCompareOptions::CaseInsensitive, false, QStringLiteral("\u00df\nSS\nst")},
        StringSortCase{"EmptyTextStaysEmpty", "", StringCompareOptions::None, false, ""}),
    [](const auto& info) { return std::string(info.param.label); });

struct NumericValueCase {
    const char* label;
    QString line;
    std::optional<float> expected;
};

class LineNumericValue : public ::testing::TestWithParam<NumericValueCase> {};

// The whole line must read as a C float. Any leading or trailing blank, separator, unit, non-ASCII
// digit or embedded NUL gives no value. Hex floats and infinities are read, and 1e50, which lies
// beyond float range, becomes infinity.
TEST_P(LineNumericValue, ReadsWholeLineAsCFloat) {
    const NumericValueCase& c = GetParam();
    EXPECT_EQ(scrivloom::lineNumericValue(c.line), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineNumericValue,
    ::testing::Values(
        NumericValueCase{"Integer", "10", 10.0f}, NumericValueCase{"Negative", "-1.5", -1.5f},
        NumericValueCase{"PlusSign", "+2", 2.0f}, NumericValueCase{"Exponent", "1e3", 1000.0f},
        NumericValueCase{"HexadecimalFloat", "0x10", 16.0f}, NumericValueCase{"LeadingDot", ".5", 0.5f},
        NumericValueCase{"Infinity", "-inf", -INFINITY},
        NumericValueCase{"BeyondFloatRangeIsInfinite", "1e50", INFINITY},
        NumericValueCase{"Empty", "", std::nullopt}, NumericValueCase{"LeadingSpace", " 1", std::nullopt},
        NumericValueCase{"LeadingTab", "\t1", std::nullopt},
        NumericValueCase{"TrailingSpace", "1 ", std::nullopt},
        NumericValueCase{"ThousandsSeparator", "1,000", std::nullopt},
        NumericValueCase{"Unit", "12px", std::nullopt}, NumericValueCase{"Word", "abc", std::nullopt},
        NumericValueCase{"ArabicIndicDigit", QStringLiteral("\u0661"), std::nullopt},
        NumericValueCase{"EmbeddedNul", QString::fromUtf8("1\0002", 3), std::nullopt}),
    [](const auto& info) { return std::string(info.param.label); });

// NaN is checked on its own, since NaN never compares equal to itself and EXPECT_EQ would fail.
TEST(LineNumericValue, ReadsNotANumber) {
    const auto value = scrivloom::lineNumericValue(u"nan");
    ASSERT_TRUE(value.has_value());
    EXPECT_TRUE(std::isnan(*value));
}

struct NumericSortCase {
    const char* label;
    QString input;
    bool descending;
    QString expected;
};

class SortLinesNumerically : public ::testing::TestWithParam<NumericSortCase> {};

TEST_P(SortLinesNumerically, OrdersNumbersAndKeepsOtherLinesInInputOrder) {
    const NumericSortCase& c = GetParam();
    EXPECT_EQ(scrivloom::sortLinesNumerically(c.input, c.descending), c.expected);
}

// Ascending puts numbers first by value, then the lines that are no number ("abc" and the empty
// line) in input order. Descending puts those lines first, still in input order. 16777217 rounds
// to the same float as 16777216, so those two tie and keep input order both ways. NaN lines form a
// group between numbers and other lines. CR LF adds an empty line, so "2\r\n1" gives 1, 2 and then
// the empty line.
INSTANTIATE_TEST_SUITE_P(
    Cases, SortLinesNumerically,
    ::testing::Values(
        NumericSortCase{"AscendingPutsOtherLinesLast", "10\n9\nabc\n\n-1.5", false, "-1.5\n9\n10\nabc\n"},
        NumericSortCase{"DescendingPutsOtherLinesFirst", "10\n9\nabc\n\n-1.5", true, "abc\n\n10\n9\n-1.5"},
        NumericSortCase{"ExponentAndHexadecimal", "1e3\n0x10\n20", false, "0x10\n20\n1e3"},
        NumericSortCase{"ValuesEqualAsFloatsKeepInputOrder", "16777217\n16777216\n1", false,
                        "1\n16777217\n16777216"},
        NumericSortCase{"ValuesEqualAsFloatsKeepInputOrderDescending", "16777217\n16777216\n1", true,
                        "16777217\n16777216\n1"},
        NumericSortCase{"NegativeZeroEqualsZero", "0\n-0\n-1", false, "-1\n0\n-0"},
        NumericSortCase{"NotANumberBetweenNumbersAndOtherLines", "x\nnan\n2\n-nan\n1", false,
                        "1\n2\nnan\n-nan\nx"},
        NumericSortCase{"NotANumberBetweenOtherLinesAndNumbersDescending", "2\nnan\nx\n1\n-nan", true,
                        "x\nnan\n-nan\n2\n1"},
        NumericSortCase{"InfinitiesAtTheEnds", "inf\n0\n-inf", false, "-inf\n0\ninf"},
        NumericSortCase{"LinesWithBlanksAreNotNumbers", " 1\n2\n3 ", false, "2\n 1\n3 "},
        NumericSortCase{"CarriageReturnLineFeed", "2\r\n1", false, "1\n2\n"},
        NumericSortCase{"EmptyText", "", false, ""}),
    [](const auto& info) { return std::string(info.param.label); });

struct DuplicateCase {
    const char* label;
    QString input;
    DuplicateRule rule;
    QString expected;
};

class RemovingDuplicateLines : public ::testing::TestWithParam<DuplicateCase> {};

// Of each group of duplicates, the first line is kept, in input order.
TEST_P(RemovingDuplicateLines, KeepsFirstOccurrenceInInputOrder) {
    const DuplicateCase& c = GetParam();
    EXPECT_EQ(scrivloom::removingDuplicateLines(c.input, c.rule), c.expected);
}

const QString kPadded = QStringLiteral("  a\na  \nb");

// With whitespace ignored alone, the kept line is written trimmed; with case also ignored, it is
// written as it was. Full lowercase mapping turns İ into i plus a combining dot, so the two lines
// of that case are duplicates. "a\nb\na\n\n" has two empty last lines, so one survives and the
// result ends in a break. Designated initializers must follow declaration order, ignoreWhitespace
// before ignoreCase.
INSTANTIATE_TEST_SUITE_P(
    Cases, RemovingDuplicateLines,
    ::testing::Values(
        DuplicateCase{"ExactLines", "a\nb\na\n\n", {}, "a\nb\n"},
        DuplicateCase{"WhitespaceCountsWhenNotIgnored", kPadded, {}, kPadded},
        DuplicateCase{"IgnoringWhitespaceEmitsTrimmedLine", kPadded, {.ignoreWhitespace = true}, "a\nb"},
        DuplicateCase{"InnerWhitespaceStillCounts", "a b\nab\n a b", {.ignoreWhitespace = true}, "a b\nab"},
        DuplicateCase{"IgnoringWhitespaceAndCaseEmitsLineAsItWas",
                      "  a\nA  \nb",
                      {.ignoreWhitespace = true, .ignoreCase = true},
                      "  a\nb"},
        DuplicateCase{"IgnoringCaseEmitsFirstSpelling", "Apple\napple\nAPPLE", {.ignoreCase = true}, "Apple"},
        DuplicateCase{"CaseCountsWhenNotIgnored", "Apple\napple", {}, "Apple\napple"},
        DuplicateCase{"IgnoringCaseUsesFullLowercaseMapping",
                      QStringLiteral("\u0130\ni\u0307"),
                      {.ignoreCase = true},
                      QStringLiteral("\u0130")},
        DuplicateCase{"CanonicallyEquivalentLinesAreDuplicates", kAcute + "\n" + kCombiningAcute, {}, kAcute},
        DuplicateCase{"CarriageReturnLineFeedGainsEmptyLine", "a\r\na\r\nb", {}, "a\n\nb"},
        DuplicateCase{"EmptyText", "", {}, ""}),
    [](const auto& info) { return std::string(info.param.label); });

// Lines of every kind the numeric and string orders have to place: numbers in
// many spellings, NaN, huge values, blanks, text with marks, case variants.
QStringList randomLines(std::size_t count, std::uint32_t seed) {
    // Pieces that read as numbers in other spellings, NaN, infinity and numbers with blanks sit
    // beside text pieces. Joining one to three of them gives lines of every group.
    static const QStringList pieces = {"0",  "-0",      "1e3", "nan", "-nan", "inf", "0x1p3", "1e50",
                                       " 7", "7 ",      "abc", "ABC", "",     "\t",  "ß",     "SS",
                                       "é",  "e\u0301", "x",   "1,5", "-2.5", "+4",  "Ω",     "🙂",
                                       "z",  "Z",       ".",   "e",   "E"};
    std::mt19937 generator(seed);
    std::uniform_int_distribution<int> piece(0, int(pieces.size()) - 1);
    std::uniform_int_distribution<int> length(1, 3);
    std::uniform_real_distribution<float> number(-1e6f, 1e6f);
    QStringList lines;
    lines.reserve(qsizetype(count));
    for (std::size_t i = 0; i < count; ++i) {
        // Every third line is a float printed by QString::number, so about a third of the lines
        // are numbers.
        if (i % 3 == 0) {
            lines.append(QString::number(number(generator)));
            continue;
        }
        QString line;
        for (int n = length(generator); n > 0; --n) {
            line += pieces[piece(generator)];
        }
        lines.append(line);
    }
    return lines;
}

// Sorts a copy with QString's operator<, so two lists compare equal when they hold the same lines
// the same number of times.
QStringList sortedCopy(QStringList lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Sorting many arbitrary lines must neither crash nor lose or invent lines,
// and every neighbouring pair must be in order.
// De-duplication that copies every line and key and keeps the keys seen in a
// set.
QString referenceDeduplication(const QString& text, DuplicateRule rule) {
    QStringList expected;
    QSet<QString> seen;
    for (const QString& line : platform::splitAtNewlines(text)) {
        // The key is trimmed if whitespace is ignored, lowercased if case is ignored, then put in
        // canonical form. For "  a" and "A  " with both rules on, both keys are "a", so only "  a"
        // is kept.
        const QString compared = rule.ignoreWhitespace ? platform::trimmingWhitespaceAndNewlines(line) : line;
        const QString key =
            platform::canonicalForm(rule.ignoreCase ? platform::lowercased(compared, "") : compared);
        if (!seen.contains(key)) {
            seen.insert(key);
            // The kept line is the trimmed one only when whitespace alone is ignored; otherwise it
            // is the line as read.
            expected.append(rule.ignoreWhitespace && !rule.ignoreCase ? compared : line);
        }
    }
    return platform::joinLines(expected);
}

// De-duplication against a plain reference that copies every line and key,
// on random lines of ASCII and non-ASCII blanks, precomposed and decomposed
// accents, case pairs, surrogate pairs and CR LF.
TEST(RemovingDuplicateLines, MatchesACopyingReferenceOnRandomLines) {
    // The plain line break appears twice, so it is drawn twice as often as any other single piece.
    const char* const pieces[] = {"a",
                                  "A",
                                  "b",
                                  " ",
                                  "\t",
                                  "\xC2\xA0",
                                  "\xE3\x80\x80",
                                  "\xC3\xA9",
                                  "e\xCC\x81",
                                  "\xC3\x89",
                                  "\xF0\x9D\x84\x9E",
                                  "\r\n",
                                  "\n",
                                  "\n",
                                  "\xE2\x80\xA8"};
    std::mt19937 random(41);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    // Each round joins 0 to 60 pieces and checks all four combinations of the two rule flags.
    for (int round = 0; round < 400; ++round) {
        std::string input;
        for (int i = std::uniform_int_distribution<int>(0, 60)(random); i > 0; --i) {
            input += pieces[pick(random)];
        }
        const QString text = QString::fromStdString(input);
        for (const bool ignoreWhitespace : {false, true}) {
            for (const bool ignoreCase : {false, true}) {
                // These positional braces rely on DuplicateRule declaring ignoreWhitespace before
                // ignoreCase.
                ASSERT_EQ(scrivloom::removingDuplicateLines(text, {ignoreWhitespace, ignoreCase}),
                          referenceDeduplication(text, {ignoreWhitespace, ignoreCase}))
                    << ignoreWhitespace << ignoreCase << " " << input;
            }
        }
    }
}

// A text of `lines` lines of random pieces (blanks at either end, case
// pairs, precomposed and decomposed accents, surrogates, U+0000, CR LF),
// about half of them drawn again from a few dozen earlier ones, so that
// the lines of one group fall into different parts of the text.
QString repeatingLines(std::mt19937& random, int lines) {
    const QString pieces[] = {
        QStringLiteral("a"),      QStringLiteral("A"),       QStringLiteral("b"),
        QStringLiteral(" "),      QStringLiteral("\t"),      QStringLiteral("\u00a0"),
        QStringLiteral("\u00e9"), QStringLiteral("e\u0301"), QStringLiteral("\u00c9"),
        QStringLiteral("\u0130"), QStringLiteral("i\u0307"), QStringLiteral("\U0001D11E"),
        QString(QChar(0xD800)),   QString(QChar(0)),         QStringLiteral("\r")};
    std::vector<QString> drawn;
    QString text;
    for (int i = 0; i < lines; ++i) {
        // Once more than four lines are pooled, about half of all lines repeat a pooled one. The
        // pool stops growing at 40, so repeats stay frequent and spread across the text.
        if (drawn.size() > 4 && random() % 2 == 0) {
            text += drawn[random() % drawn.size()];
        } else {
            const QString line = randomtext::joined(random, pieces, 8);
            if (drawn.size() < 40) {
                drawn.push_back(line);
            }
            text += line;
        }
        // Every line, the last one included, ends in a break, so the text ends with an empty last
        // line. A \r piece at the end of a line meets this \n and forms CR LF.
        text += u'\n';
    }
    return text;
}

// De-duplication keyed in several parts and sets of keys must keep the
// lines of the copying reference, whatever the number of parts, on texts
// from a few lines (parts of one line, sets left empty) to thousands.
TEST(RemovingDuplicateLines, InPartsMatchesTheReferenceOnRepeatingLines) {
    std::mt19937 random(17);
    // Every third round uses 3000 lines and the others use 1 to 200, so some texts have fewer
    // lines than parts.
    for (int round = 0; round < 60; ++round) {
        const QString text = repeatingLines(
            random, round % 3 == 0 ? 3000 : std::uniform_int_distribution<int>(1, 200)(random));
        for (const bool ignoreWhitespace : {false, true}) {
            for (const bool ignoreCase : {false, true}) {
                const DuplicateRule rule{ignoreWhitespace, ignoreCase};
                const QString expected = referenceDeduplication(text, rule);
                for (const std::size_t parts : {1, 2, 3, 5, 8, 13}) {
                    // firstDifference returns -1 when the texts match, so a failure reports a
                    // position instead of printing both texts.
                    ASSERT_EQ(textdifference::firstDifference(
                                  scrivloom::removingDuplicateLinesInParts(text, rule, parts), expected),
                              -1)
                        << round << " " << ignoreWhitespace << ignoreCase << " in " << parts;
                }
            }
        }
    }
}

// The command picks its parts by the text's length and the free processors:
// on texts just below and above the length that is keyed in parts, and well
// above it, its result must be that of one part.
TEST(RemovingDuplicateLines, CommandMatchesOnePartAroundTheThreadingLength) {
    std::mt19937 random(23);
    // qsizetype(2) << 18 is 524288 units; the texts are built around that length from blocks of
    // 500 lines.
    for (const QString& text : randomtext::textsAroundLength(
             random, qsizetype(2) << 18, [](std::mt19937& r) { return repeatingLines(r, 500); })) {
        for (const bool ignoreWhitespace : {false, true}) {
            for (const bool ignoreCase : {false, true}) {
                const DuplicateRule rule{ignoreWhitespace, ignoreCase};
                // The result for one part is the reference: however many parts the command picks
                // must not change its result.
                ASSERT_EQ(
                    textdifference::firstDifference(scrivloom::removingDuplicateLines(text, rule),
                                                    scrivloom::removingDuplicateLinesInParts(text, rule, 1)),
                    -1)
                    << text.size() << " " << ignoreWhitespace << ignoreCase;
            }
        }
    }
}

// Sorting against a plain reference that copies every line and key and sorts
// them stably, on random lines with long shared beginnings (so lines differ at
// every offset), non-ASCII, precomposed and decomposed accents, case pairs,
// surrogate pairs, unpaired surrogates, U+0000 and CR LF.
TEST(SortLines, MatchesACopyingStableReferenceOnRandomLines) {
    // abcdefgh appears twice to weight long shared beginnings, so lines often differ only late.
    const QString pieces[] = {QStringLiteral("a"),
                              QStringLiteral("A"),
                              QStringLiteral("b"),
                              QStringLiteral("abcdefgh"),
                              QStringLiteral("abcdefgh"),
                              QStringLiteral(" "),
                              QString::fromUtf8("\xC3\xA9"),
                              QString::fromUtf8("e\xCC\x81"),
                              QString::fromUtf8("\xC3\x9F"),
                              QString::fromUtf8("\xF0\x9D\x84\x9E"),
                              QString::fromUtf8("\xEF\xBF\xBD"),
                              QString(QChar(0xD800)),
                              QString(QChar(0)),
                              QStringLiteral("\r\n"),
                              QStringLiteral("\n"),
                              QStringLiteral("\n")};
    std::mt19937 random(43);
    for (int round = 0; round < 300; ++round) {
        const QString text = randomtext::joined(random, pieces, 80);
        for (const auto options : {StringCompareOptions::None, StringCompareOptions::CaseInsensitive}) {
            // Case-insensitive keys are case-folded canonical forms, so ß sorts with ss; plain
            // keys are canonical forms only.
            const auto keyOf = [options](const QString& line) {
                return options == StringCompareOptions::CaseInsensitive
                           ? platform::caseFoldedCanonicalForm(line)
                           : platform::canonicalForm(line);
            };
            for (const bool descending : {false, true}) {
                QStringList expected = platform::splitAtNewlines(text);
                // stable_sort with a strict comparator keeps equal keys in input order in both
                // directions, as sortLines must; descending reverses only unequal pairs.
                std::stable_sort(expected.begin(), expected.end(), [&](const QString& x, const QString& y) {
                    const int order = keyOf(x).compare(keyOf(y));
                    return descending ? order > 0 : order < 0;
                });
                ASSERT_EQ(scrivloom::sortLines(text, options, descending), platform::joinLines(expected))
                    << round << " " << int(options) << " " << descending;
            }
        }
    }
}

// The sort compares lines by packed prefixes and by their units up to the
// first one with a decomposition, and only then by canonical forms: checked
// against a reference that sorts canonical forms stably, on lines with shared
// beginnings of every length, units on both sides of each bound the quick
// comparisons use (0x80, 0xC0, 0x100), marks that canonical ordering swaps,
// precomposed letters beside their decompositions, surrogates and every break.
TEST(SortLines, CanonicalOrderMatchesACopyingStableReferenceOnRandomLines) {
    const QString pieces[] = {QStringLiteral("x"),
                              QStringLiteral("xxx"),
                              QStringLiteral("xxxxxxx"),
                              QStringLiteral("y"),
                              QString(QChar(0x7F)),
                              QString(QChar(0x80)),
                              QString(QChar(0xBF)),
                              QString(QChar(0xC0)),
                              QStringLiteral("A\u0300"),
                              QString(QChar(0xFF)),
                              QString(QChar(0x100)),
                              QStringLiteral("\u1E0B"),
                              QStringLiteral("d\u0307"),
                              QStringLiteral("\u0323\u0301"),
                              QStringLiteral("\u0301\u0323"),
                              QStringLiteral("\u0416"),
                              QStringLiteral("\U0001D11E"),
                              QString(QChar(0xDC00)),
                              QString(QChar(0xFFFF)),
                              QString(QChar(0)),
                              QStringLiteral("\r\n"),
                              QStringLiteral("\n"),
                              QStringLiteral("\n"),
                              QStringLiteral("\u2029")};
    std::mt19937 random(2612);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    for (int round = 0; round < 400; ++round) {
        QString text = randomtext::joined(random, pieces, 120);
        if (round % 4 == 0) {
            // Hundreds of lines sharing long beginnings, many of them equal:
            // the sort takes them a prefix at a time over several rounds.
            for (int line = 0; line < 300; ++line) {
                // Each extra line is 0 to 40 x's followed by one piece, so many lines share long
                // runs of x and equal lines recur.
                text += QString(std::uniform_int_distribution<int>(0, 40)(random), u'x');
                text += pieces[pick(random)] + u'\n';
            }
        }
        for (const bool descending : {false, true}) {
            QStringList expected = platform::splitAtNewlines(text);
            std::stable_sort(expected.begin(), expected.end(), [&](const QString& x, const QString& y) {
                const int order = platform::canonicalForm(x).compare(platform::canonicalForm(y));
                return descending ? order > 0 : order < 0;
            });
            ASSERT_EQ(scrivloom::sortLines(text, StringCompareOptions::None, descending),
                      platform::joinLines(expected))
                << round << " " << descending;
            // The wide-record key sort must agree with sortLines on the same canonical order.
            ASSERT_EQ(scrivloom::sortLinesByKeyWithWideRecords(text, false, descending, 1),
                      platform::joinLines(expected))
                << round << " " << descending;
        }
    }
}

TEST(SortLines, SortsAMillionArbitraryLines) {
    // The seed is fixed. The multiset check catches lost or invented lines, and the neighbour
    // check catches lines out of order.
    const QStringList lines = randomLines(1'000'000, 20261212);
    const QString text = platform::joinLines(lines);
    const QStringList expectedMultiset = sortedCopy(lines);

    const QStringList byString =
        platform::splitAtNewlines(scrivloom::sortLines(text, StringCompareOptions::None, false));
    EXPECT_EQ(sortedCopy(byString), expectedMultiset);
    for (qsizetype i = 1; i < byString.size(); ++i) {
        // Canonical forms are compared, since the sort treats equivalent spellings as equal.
        ASSERT_LE(platform::canonicalForm(byString[i - 1]).compare(platform::canonicalForm(byString[i])), 0)
            << i;
    }

    const QStringList byNumber = platform::splitAtNewlines(scrivloom::sortLinesNumerically(text, false));
    EXPECT_EQ(sortedCopy(byNumber), expectedMultiset);
    // Numbers first by value, then NaN lines, then the rest.
    const auto group = [](const QString& line) {
        const auto value = scrivloom::lineNumericValue(line);
        // The groups are 0 for numbers, 1 for NaN and 2 for lines that are no number; ascending
        // output must never step back to a lower group.
        return !value ? 2 : (std::isnan(*value) ? 1 : 0);
    };
    for (qsizetype i = 1; i < byNumber.size(); ++i) {
        const int before = group(byNumber[i - 1]);
        const int after = group(byNumber[i]);
        ASSERT_LE(before, after) << i;
        // Values are compared only between two numbers, since NaN has no order.
        if (before == 0 && after == 0) {
            ASSERT_LE(*scrivloom::lineNumericValue(byNumber[i - 1]),
                      *scrivloom::lineNumericValue(byNumber[i]))
                << i;
        }
    }
}

TEST(SortLines, DescendingNumericSortOfArbitraryLinesKeepsEveryLine) {
    const QStringList lines = randomLines(200'000, 7);
    const QString text = platform::joinLines(lines);
    // For the descending sorts, only the content is checked.
    const QStringList sorted = platform::splitAtNewlines(scrivloom::sortLinesNumerically(text, true));
    EXPECT_EQ(sortedCopy(sorted), sortedCopy(lines));
    const QStringList folded =
        platform::splitAtNewlines(scrivloom::sortLines(text, StringCompareOptions::CaseInsensitive, true));
    EXPECT_EQ(sortedCopy(folded), sortedCopy(lines));
}

// Lines that are equal for the sort keep their input order: checked group by
// group on an input large enough that the sort cannot fall back to insertion.
void expectEqualKeysKeepInputOrder(const QStringList& input, const QStringList& output,
                                   const std::function<QString(const QString&)>& keyOf) {
    ASSERT_EQ(sortedCopy(output), sortedCopy(input));
    // Lines are grouped by key in the order they are met. Equal maps mean each key's lines appear
    // in the same relative order before and after, which is what stability requires.
    QMap<QString, QStringList> before;
    QMap<QString, QStringList> after;
    for (const QString& line : input) {
        before[keyOf(line)].append(line);
    }
    for (const QString& line : output) {
        after[keyOf(line)].append(line);
    }
    EXPECT_EQ(before, after);
}

QStringList caseVariants(std::size_t count, std::uint32_t seed) {
    static const QStringList words = {"apple", "Pear", "fig", "KIWI", "date"};
    std::mt19937 generator(seed);
    std::uniform_int_distribution<int> word(0, int(words.size()) - 1);
    std::bernoulli_distribution upper(0.5);
    QStringList lines;
    for (std::size_t i = 0; i < count; ++i) {
        QString line = words[word(generator)];
        for (QChar& c : line) {
            // Each letter's case is drawn on its own, so one word appears in many spellings that
            // tie when case is ignored.
            c = upper(generator) ? c.toUpper() : c.toLower();
        }
        lines.append(line);
    }
    return lines;
}

TEST(SortLines, IgnoringCaseIsStableInBothDirections) {
    const QStringList input = caseVariants(2000, 11);
    const QString text = platform::joinLines(input);
    // The words are ASCII, so toLower gives the same ties as case folding.
    const auto folded = [](const QString& line) { return line.toLower(); };
    for (const bool descending : {false, true}) {
        const QStringList output = platform::splitAtNewlines(
            scrivloom::sortLines(text, StringCompareOptions::CaseInsensitive, descending));
        expectEqualKeysKeepInputOrder(input, output, folded);
        for (qsizetype i = 1; i < output.size(); ++i) {
            const int order = output[i - 1].toLower().compare(output[i].toLower());
            ASSERT_TRUE(descending ? order >= 0 : order <= 0) << i;
        }
    }
}

// Numeric sorting that copies every line and sorts the copies stably by
// group, then value.
QString referenceNumericSort(const QString& text, bool descending) {
    // rank maps numbers to group 0, NaN to 1 and other lines to 2; descending flips the group to 2
    // - group, so other lines come first. Values decide only inside group 0, while the other
    // groups tie at 0 and keep input order. Example, descending "2\nnan\nx\n1\n-nan" gives x, nan,
    // -nan, 2, 1.
    const auto rank = [descending](const QString& line) {
        const std::optional<float> value = scrivloom::lineNumericValue(line);
        const int group = !value ? 2 : (std::isnan(*value) ? 1 : 0);
        return std::pair(descending ? 2 - group : group, group == 0 ? *value : 0.0f);
    };
    QStringList lines = platform::splitAtNewlines(text);
    std::stable_sort(lines.begin(), lines.end(), [&](const QString& x, const QString& y) {
        const auto [xGroup, xValue] = rank(x);
        const auto [yGroup, yValue] = rank(y);
        if (xGroup != yGroup) {
            return xGroup < yGroup;
        }
        // Equal values return false both ways, so stable_sort keeps ties in input order.
        return descending ? xValue > yValue : xValue < yValue;
    });
    return platform::joinLines(lines);
}

// Sorting numerically in several runs and merging them must keep the order
// of the copying stable sort, for every number of runs, on lines where most
// values are shared by other lines in other spellings and many lines are no
// number at all, so that ties between runs decide most of the order.
TEST(SortLinesNumerically, InRunsMatchesACopyingStableSort) {
    std::mt19937 random(31);
    for (int round = 0; round < 40; ++round) {
        // Every fourth round has 5000 lines and the others 1 to 300, so some texts have fewer
        // lines than runs.
        const std::size_t count =
            round % 4 == 0 ? 5000 : std::size_t(std::uniform_int_distribution<int>(1, 300)(random));
        // The round number doubles as the seed, so each round's lines differ.
        const QString text = platform::joinLines(randomLines(count, std::uint32_t(round)));
        for (const bool descending : {false, true}) {
            const QString expected = referenceNumericSort(text, descending);
            for (const std::size_t runs : {1, 2, 3, 5, 8, 13}) {
                ASSERT_EQ(textdifference::firstDifference(
                              scrivloom::sortLinesNumericallyInRuns(text, descending, runs), expected),
                          -1)
                    << round << " " << descending << " in " << runs;
            }
        }
    }
}

TEST(SortLinesNumerically, EqualValuesInOtherSpellingsKeepInputOrder) {
    // 1, 1.0, 01, 1e0, +1 and 0x1 all read as one, and 2, 2.00 and 0x2p0 as two, so ties in value
    // come in many spellings.
    static const QStringList spellings = {"1", "1.0",  "01",    "1e0", "+1", "0x1",
                                          "2", "2.00", "0x2p0", "nan", "x",  ""};
    std::mt19937 generator(5);
    std::uniform_int_distribution<int> pick(0, int(spellings.size()) - 1);
    QStringList input;
    for (int i = 0; i < 2000; ++i) {
        input.append(spellings[pick(generator)]);
    }
    const QString text = platform::joinLines(input);
    // The key is printed from the float value, so spellings of one value share a key; NaN lines
    // and lines that are no number each get one shared key.
    const auto group = [](const QString& line) {
        const auto value = scrivloom::lineNumericValue(line);
        return !value               ? QStringLiteral("other")
               : std::isnan(*value) ? QStringLiteral("nan")
                                    : QString::number(*value);
    };
    for (const bool descending : {false, true}) {
        const QStringList output =
            platform::splitAtNewlines(scrivloom::sortLinesNumerically(text, descending));
        expectEqualKeysKeepInputOrder(input, output, group);
    }
}

struct SortCommandCase {
    const char* title;
    // A factory: each test calls it to get a fresh command.
    commandcases::Make make;
    QString input;
    QString expected;
};

class SortCommand : public ::testing::TestWithParam<SortCommandCase> {
protected:
    void SetUp() override { support::resetCommandState(); }
};

TEST_P(SortCommand, CompletesOnceWithResultAndSuccess) {
    const SortCommandCase& c = GetParam();
    const auto command = c.make();
    EXPECT_EQ(command->name(), QString::fromUtf8(c.title));
    command->text = c.input;
    const support::CommandResult result = support::runCommand(*command);
    EXPECT_EQ(result.calls, 1);
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.text, c.expected);
}

TEST_P(SortCommand, EmptyTextGivesEmptyText) {
    const auto command = GetParam().make();
    // text is left unset, so the command runs on an empty text.
    const support::CommandResult result = support::runCommand(*command);
    EXPECT_EQ(result.calls, 1);
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.text, QString());
}

TEST_P(SortCommand, RunsWithoutCompletion) {
    const auto command = GetParam().make();
    command->text = GetParam().input;
    // No completion is passed, yet the run must still enter the command history under the
    // command's title.
    support::startRun(*command, nullptr);
    ASSERT_FALSE(scrivloom::commandHistory().empty());
    EXPECT_EQ(scrivloom::commandHistory().back().name, QString::fromUtf8(GetParam().title));
}

INSTANTIATE_TEST_SUITE_P(
    Commands, SortCommand,
    ::testing::Values(
        SortCommandCase{"Sort Ascending", commandcases::fromTable("ZSortAscending"), kMixedCase,
                        "A\nB\na\nb"},
        SortCommandCase{"Sort Descending", commandcases::fromTable("ZSortDescending"), kMixedCase,
                        "b\na\nB\nA"},
        SortCommandCase{"Sort Ascending Ignore Case", commandcases::fromTable("ZSortAscendingIgnoreCase"),
                        kMixedCase, "a\nA\nb\nB"},
        SortCommandCase{"Sort Descending Ignore Case", commandcases::fromTable("ZSortDescendingIgnoreCase"),
                        kMixedCase, "b\nB\na\nA"},
        SortCommandCase{"Sort Ascending Numerically", commandcases::fromTable("ZSortAscendingNumerically"),
                        "10\n9\nabc\n\n-1.5", "-1.5\n9\n10\nabc\n"},
        SortCommandCase{"Sort Descending Numerically", commandcases::fromTable("ZSortDescendingNumerically"),
                        "10\n9\nabc\n\n-1.5", "abc\n\n10\n9\n-1.5"},
        SortCommandCase{"Remove Duplicates", commandcases::fromTable("ZRemoveDuplicates"), "a\nb\na\n\n",
                        "a\nb\n"},
        SortCommandCase{"Remove Duplicates Ignoring Whitespace",
                        commandcases::fromTable("ZRemoveDuplicatesIgnoreWhitespace"), kPadded, "a\nb"},
        SortCommandCase{"Remove Duplicates Ignoring Case",
                        commandcases::fromTable("ZRemoveDuplicatesIgnoreCase"), "Apple\napple\nAPPLE",
                        "Apple"},
        SortCommandCase{"Remove Duplicates Ignoring Whitespace and Case",
                        commandcases::fromTable("ZRemoveDuplicatesIgnoreWhitespaceIgnoreCase"), kPadded,
                        "  a\nb"}),
    [](const auto& info) {
        // Test names may not contain spaces, so the spaces are dropped from the title.
        std::string name = info.param.title;
        name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
        return name;
    });

}  // namespace
