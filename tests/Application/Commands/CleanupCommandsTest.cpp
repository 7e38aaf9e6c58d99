/*
 * Tests three cleanup transforms, keepingNumbers, removingConsecutiveWhitespace and slugified, on
 * fixed rows. It then compares each one with a slow reference that walks grapheme clusters from
 * platform::graphemes and decides per cluster from its scalars and ICU categories. The references
 * state the rules the transforms must keep. A cluster counts as a number only when every scalar is
 * an allowed BMP character. A whitespace run is judged by each cluster's first scalar. A slug
 * keeps only ASCII clusters of one unit, or CR LF, that ICU does not call punctuation. The random
 * texts mix in combining marks, emoji sequences, astral digits and lone surrogates, so clusters of
 * many units are exercised.
 */
#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <random>
#include <vector>

#include "Application/Transforms/CharacterCleanup.h"
#include "Platform/Text/CaseMapping.h"
#include "Platform/Text/Graphemes.h"
#include "Platform/Text/Lines.h"
#include "Platform/Text/Locale.h"
#include "Platform/Text/NumberSymbols.h"
#include "tests/Application/Commands/CommandCases.h"
#include "tests/Platform/Text/TextScalars.h"

namespace {

using textscalars::scalarsOf;
// The references test spacing one scalar at a time through this alias.
constexpr auto isSpacingScalar = &textscalars::isWhitespaceOrNewline;

using namespace scrivloom;
using commandcases::q;
using commandcases::Row;

using CleanupCommands = commandcases::PinnedLocaleTest;

TEST_F(CleanupCommands, KeepOnlyNumbersKeepsDigitsMinusTheDecimalSeparatorAndSpacing) {
    // Digits, the minus sign, the decimal separator and spacing stay. "+", "e", grouping commas
    // and letters are dropped, and so is the Arabic-Indic digit ٣, since only ASCII digits count.
    // CR LF survives as spacing.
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
    // Under de_DE the separator is a comma, so "-1.234,50" becomes "-1234,50": the dot used for
    // grouping goes and the comma stays.
    platform::setCurrentLocale("de_DE");
    EXPECT_EQ(keepingNumbers(q("Summe: -1.234,50 €")), q(" -1234,50 "));
}

TEST_F(CleanupCommands, RemoveConsecutiveWhitespaceKeepsTheFirstOfEachRun) {
    // Each run keeps only its first character, of whatever kind. "a \n b" keeps the space and
    // loses the newline, and CR LF counts as one character, so "\r\n\r\n" shrinks to one "\r\n".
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
    // A slug is lowercased and trimmed, and each run of spacing becomes one "-". Non-ASCII
    // characters and ASCII punctuation, including "-" and "_", are dropped. ASCII symbols such as
    // $+<=>^`|~ are kept.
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

// The three commands worked out one character at a time from ICU's own
// character split and categories, with no shortcut for ASCII.
QString numbersByCharacter(const QString& text) {
    // Only ASCII digits, "-" and the current locale's decimal separator count as parts of a
    // number.
    const QString allowed = QStringLiteral("0123456789-") + platform::decimalSeparator();
    QString kept;
    for (const QString& character : platform::graphemes(text)) {
        const std::vector<char32_t> scalars = scalarsOf(character);
        const bool number = std::all_of(scalars.begin(), scalars.end(), [&](char32_t c) {
            // Checking for values below 0x10000 first stops an astral scalar, such as U+1D7D8,
            // from being cut down to a QChar that happens to match.
            return c < 0x10000 && allowed.contains(QChar(char16_t(c)));
        });
        if (number || std::all_of(scalars.begin(), scalars.end(), isSpacingScalar)) {
            kept += character;
        }
    }
    return kept;
}

QString whitespaceRunsByCharacter(const QString& text) {
    QString kept;
    // previous records whether the last cluster was whitespace, whether or not it was kept, so in
    // a run of three the second and third are both dropped.
    bool previous = false;
    for (const QString& character : platform::graphemes(text)) {
        const bool whitespace = isSpacingScalar(scalarsOf(character).front());
        if (!(whitespace && previous)) {
            kept += character;
        }
        previous = whitespace;
    }
    return kept;
}

QString slugByCharacter(const QString& text) {
    // Lowercasing with the "" locale and trimming first means leading and trailing spacing never
    // produce a "-".
    const QString words = platform::trimmingWhitespaceAndNewlines(platform::lowercased(text, ""));
    QString slug;
    bool lastWasWhitespace = false;
    for (const QString& character : platform::graphemes(words)) {
        const bool ascii =
            character == QStringLiteral("\r\n") || (character.size() == 1 && character[0].unicode() < 0x80);
        // Skipped characters leave lastWasWhitespace alone, so "a é b" yields one "-" and not two.
        if (!ascii || u_ispunct(UChar32(character[0].unicode()))) {
            continue;
        }
        // For CR LF, character[0] is "\r", which counts as spacing, so CR LF maps to a "-" as
        // well.
        if (isSpacingScalar(character[0].unicode())) {
            if (!lastWasWhitespace) {
                slug += u'-';
            }
            lastWasWhitespace = true;
        } else {
            slug += character;
            lastWasWhitespace = false;
        }
    }
    return slug;
}

TEST_F(CleanupCommands, MixedTextGivesWhatACharacterByCharacterPassGives) {
    // ASCII words, numbers and spacing next to combining marks, CR LF, emoji
    // joiner sequences, astral digits, other spaces and lone surrogate halves.
    static const char16_t loneHigh[] = {0xD83D, 0};
    static const char16_t loneLow[] = {0xDC00, 0};
    const char16_t* const pieces[] = {u"Word",
                                      u"a",
                                      u"B",
                                      u"-12.5",
                                      u"7",
                                      u",",
                                      u"!",
                                      u"&",
                                      u" ",
                                      u"  ",
                                      u"\t",
                                      u"\r\n",
                                      u"\n",
                                      u"\u00a0",
                                      u"\u2003",
                                      u"\u2028",
                                      u"e\u0301",
                                      u"5\u0301",
                                      u" \u0301",
                                      u"\u0301",
                                      u"\u00c9",
                                      u"\u0663",
                                      u"\U0001D7D8",
                                      u"\U0001F469\u200d\U0001F469\u200d\U0001F467",
                                      u"\U0001F44D\U0001F3FD",
                                      u"\u2013",
                                      u"\u0915\u094d\u0937",
                                      loneHigh,
                                      loneLow};
    // The fixed seed 41 keeps the 400 texts the same from run to run.
    std::mt19937 random(41);
    std::uniform_int_distribution<int> piece(0, int(std::size(pieces)) - 1);
    std::uniform_int_distribution<int> length(0, 25);
    for (int round = 0; round < 400; ++round) {
        QString text;
        for (int i = length(random); i > 0; --i) {
            text += QString::fromUtf16(pieces[piece(random)]);
        }
        // The UTF-8 copy of the text is made once and shared by the three failure messages.
        const std::string shown = text.toStdString();
        ASSERT_EQ(keepingNumbers(text), numbersByCharacter(text)) << shown;
        ASSERT_EQ(removingConsecutiveWhitespace(text), whitespaceRunsByCharacter(text)) << shown;
        ASSERT_EQ(slugified(text), slugByCharacter(text)) << shown;
    }
}

TEST_F(CleanupCommands, CommandsCompleteAtOnceWithTheirTitles) {
    using commandcases::maker;
    // One input serves all three commands. Keep Only Numbers drops the letters and the colon.
    // Slugify drops ":" and "." as punctuation, so "1.5" becomes "15".
    const commandcases::Case cases[] = {
        {commandcases::fromTable("ZKeepNumbers"), "Keep Only Numbers", "Item   A:\t1.5", "   \t1.5"},
        {commandcases::fromTable("ZRemoveConsecutiveWhitespace"), "Remove Consecutive Whitespace",
         "Item   A:\t1.5", "Item A:\t1.5"},
        {commandcases::fromTable("ZSlugify"), "Slugify", "Item   A:\t1.5", "item-a-15"},
    };
    for (const auto& c : cases) {
        commandcases::expectInMemoryRun(c);
    }
}

}  // namespace
