/*
 * Exercises NumberFormatter: formatting and parsing per style against US English tables, digit and
 * grouping settings, switching style, explicit locales overriding the current one, malformed
 * locales, non-finite values and concurrent use. Every fixture resets the current locale to
 * "en_US" in SetUp, because the tables depend on it and other tests change it. format and parse
 * return optionals that are empty on failure. The last test compares parse with ICU's own
 * NumberFormat parse of the whole text across several locales and styles.
 */
#include <gtest/gtest.h>
#include <unicode/numfmt.h>

#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "Platform/Text/Locale.h"
#include "Platform/Text/NumberFormatter.h"
#include "tests/Platform/Text/TextEscaping.h"

namespace {

using textescaping::escaped;

using platform::NumberFormatter;
using Style = NumberFormatter::Style;

// Fixture for the single tests; it pins the current locale before each one.
class NumberFormatterTest : public ::testing::Test {
protected:
    void SetUp() override { platform::setCurrentLocale("en_US"); }
};

// A style, an input value and the exact text format must return.
struct FormatCase {
    Style style;
    double value;
    const char16_t* text;
};

// Names a case by its style number and value, since the expected text may hold symbols that print
// poorly.
void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << int(c.style) << "_" << c.value;
}

// The parameterised suites need their own TestWithParam base, so the same locale pin is repeated
// here.
class NumberFormatting : public ::testing::TestWithParam<FormatCase> {
protected:
    void SetUp() override { platform::setCurrentLocale("en_US"); }
};

TEST_P(NumberFormatting, FormatsInTheStyle) {
    const FormatCase& c = GetParam();
    // The value is streamed on failure to show which row failed.
    EXPECT_EQ(NumberFormatter(c.style).format(c.value), QString::fromUtf16(c.text)) << c.value;
}

// Notable rows: None drops fractions (1234.4 gives "1234"), Decimal keeps at most three fraction
// digits (0.12345 gives "0.123"), Currency always shows two, and Percent multiplies by 100.
// Ordinal follows English suffixes, where 11 to 13 take "th" but 21 and 102 take "st" and "nd".
INSTANTIATE_TEST_SUITE_P(
    EnglishUS, NumberFormatting,
    ::testing::Values(
        FormatCase{Style::None, 1234.0, u"1234"}, FormatCase{Style::None, 1234.4, u"1234"},
        FormatCase{Style::None, -3.0, u"-3"}, FormatCase{Style::Decimal, 1234.5, u"1,234.5"},
        FormatCase{Style::Decimal, 0.12345, u"0.123"}, FormatCase{Style::Decimal, -1e6, u"-1,000,000"},
        FormatCase{Style::Currency, 1234.5, u"$1,234.50"}, FormatCase{Style::Currency, -2.0, u"-$2.00"},
        FormatCase{Style::Percent, 0.25, u"25%"}, FormatCase{Style::Percent, 1.5, u"150%"},
        FormatCase{Style::Scientific, 12345.0, u"1.2345E4"}, FormatCase{Style::Scientific, 0.001, u"1E-3"},
        FormatCase{Style::SpellOut, 42.0, u"forty-two"}, FormatCase{Style::SpellOut, 0.0, u"zero"},
        FormatCase{Style::SpellOut, 1234.0, u"one thousand two hundred thirty-four"},
        FormatCase{Style::SpellOut, -7.0, u"minus seven"}, FormatCase{Style::Ordinal, 1.0, u"1st"},
        FormatCase{Style::Ordinal, 2.0, u"2nd"}, FormatCase{Style::Ordinal, 3.0, u"3rd"},
        FormatCase{Style::Ordinal, 4.0, u"4th"}, FormatCase{Style::Ordinal, 11.0, u"11th"},
        FormatCase{Style::Ordinal, 12.0, u"12th"}, FormatCase{Style::Ordinal, 13.0, u"13th"},
        FormatCase{Style::Ordinal, 21.0, u"21st"}, FormatCase{Style::Ordinal, 102.0, u"102nd"}));

// Expected parse result; nullopt means the text must be rejected.
struct ParseCase {
    Style style;
    const char16_t* text;
    std::optional<double> value;
};

void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << int(c.style) << "_" << escaped(c.text);
}

class NumberParsing : public ::testing::TestWithParam<ParseCase> {
protected:
    void SetUp() override { platform::setCurrentLocale("en_US"); }
};

TEST_P(NumberParsing, ReadsOnlyAWholeNumberOfTheStyle) {
    const ParseCase& c = GetParam();
    // Optionals compare equal when both are empty or both hold equal values, so one EXPECT_EQ
    // covers both acceptance and rejection.
    EXPECT_EQ(NumberFormatter(c.style).parse(QString::fromUtf16(c.text)), c.value)
        << QString::fromUtf16(c.text).toStdString();
}

// The whole text must be consumed: trailing letters, a second decimal point and leading or
// trailing spaces are all rejected. Decimal accepts text with or without grouping, Percent divides
// by 100 ("25%" gives 0.25), and a lone "$" is not a number.
INSTANTIATE_TEST_SUITE_P(
    EnglishUS, NumberParsing,
    ::testing::Values(
        ParseCase{Style::None, u"1234.5", 1234.5}, ParseCase{Style::None, u"-3", -3.0},
        ParseCase{Style::None, u"0", 0.0}, ParseCase{Style::None, u".5", 0.5},
        ParseCase{Style::None, u"", std::nullopt}, ParseCase{Style::None, u"abc", std::nullopt},
        ParseCase{Style::None, u"12abc", std::nullopt}, ParseCase{Style::None, u"1.2.3", std::nullopt},
        ParseCase{Style::None, u" 12", std::nullopt}, ParseCase{Style::None, u"12 ", std::nullopt},
        ParseCase{Style::Decimal, u"1,234.5", 1234.5}, ParseCase{Style::Decimal, u"1234.5", 1234.5},
        ParseCase{Style::Decimal, u"-0.25", -0.25}, ParseCase{Style::Decimal, u"1,234.5x", std::nullopt},
        ParseCase{Style::Currency, u"$1,234.50", 1234.5}, ParseCase{Style::Currency, u"-$2.00", -2.0},
        ParseCase{Style::Currency, u"$", std::nullopt}, ParseCase{Style::Percent, u"25%", 0.25},
        ParseCase{Style::Scientific, u"1.5E3", 1500.0}, ParseCase{Style::SpellOut, u"forty-two", 42.0},
        ParseCase{Style::SpellOut, u"forty-two apples", std::nullopt}));

// Settings accumulate on one formatter. With two fraction digits and at least three integer
// digits, 7.0 formats as "007.00", and turning grouping off and on again toggles the comma in
// 12,345.00.
TEST_F(NumberFormatterTest, DigitSettingsShapeTheOutput) {
    NumberFormatter formatter(Style::Decimal);
    formatter.setMinimumFractionDigits(2);
    formatter.setMaximumFractionDigits(2);
    EXPECT_EQ(formatter.format(3.14159), QStringLiteral("3.14"));
    EXPECT_EQ(formatter.format(2.0), QStringLiteral("2.00"));
    formatter.setMinimumIntegerDigits(3);
    EXPECT_EQ(formatter.format(7.0), QStringLiteral("007.00"));
    formatter.setUsesGroupingSeparator(false);
    EXPECT_EQ(formatter.format(12345.0), QStringLiteral("12345.00"));
    formatter.setUsesGroupingSeparator(true);
    EXPECT_EQ(formatter.format(12345.0), QStringLiteral("12,345.00"));
}

TEST_F(NumberFormatterTest, ChangingTheStyleChangesTheFormat) {
    // A default-constructed formatter has style None.
    NumberFormatter formatter;
    EXPECT_EQ(formatter.style(), Style::None);
    EXPECT_EQ(formatter.format(0.5), QStringLiteral("0"));  // rounds half to even
    formatter.setStyle(Style::Percent);
    EXPECT_EQ(formatter.format(0.5), QStringLiteral("50%"));
}

TEST_F(NumberFormatterTest, AnExplicitLocaleOverridesTheCurrentOne) {
    // The explicit "de_DE" wins although the fixture set "en_US", for parsing as well as
    // formatting.
    EXPECT_EQ(NumberFormatter(Style::Decimal, "de_DE").format(1234.5), QStringLiteral("1.234,5"));
    EXPECT_EQ(NumberFormatter(Style::Decimal, "de_DE").parse(u"1.234,5"), 1234.5);
    EXPECT_EQ(NumberFormatter(Style::SpellOut, "fr").format(21), QStringLiteral("vingt-et-un"));
    EXPECT_EQ(NumberFormatter(Style::Currency, "ja_JP").format(1234), QString::fromUtf16(u"￥1,234"));
}

TEST_F(NumberFormatterTest, MalformedLocaleGivesNothing) {
    // A 200-character identifier counts as malformed, and both directions then give an empty
    // optional instead of falling back to another locale.
    const std::string malformed(200, 'x');
    EXPECT_FALSE(NumberFormatter(Style::Decimal, malformed).format(1.0).has_value());
    EXPECT_FALSE(NumberFormatter(Style::Decimal, malformed).parse(u"1").has_value());
}

TEST_F(NumberFormatterTest, NonFiniteValuesAreFormattedNotRejected) {
    // NaN and negative infinity produce text in Decimal style instead of an empty result.
    EXPECT_EQ(NumberFormatter(Style::Decimal).format(std::nan("")), QStringLiteral("NaN"));
    EXPECT_EQ(NumberFormatter(Style::Decimal).format(-INFINITY), QString::fromUtf16(u"-∞"));
}

TEST_F(NumberFormatterTest, FormattersOnSeveralThreadsDoNotDisturbEachOther) {
    // One failure counter per thread. Each counter is written only by its own thread and read only
    // after every join, so no locking is needed.
    std::vector<int> failures(6, 0);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < failures.size(); ++t) {
        // t is captured by value because the loop variable keeps changing; everything else is
        // captured by reference.
        threads.emplace_back([&, t] {
            // Half the threads use German, half English, with the same settings.
            const bool german = t % 2 == 0;
            // Each thread owns its formatter, so the test looks for interference through any state
            // formatters share, with German and English alternating by thread index.
            const NumberFormatter formatter(Style::Decimal, german ? "de_DE" : "en_US");
            const QString expected = german ? QStringLiteral("1.234,5") : QStringLiteral("1,234.5");
            for (int round = 0; round < 200; ++round) {
                // Every one of the 200 rounds checks both formatting and parsing the expected text
                // back.
                if (formatter.format(1234.5) != expected || formatter.parse(expected) != 1234.5) {
                    ++failures[t];
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Comparing whole vectors makes the failure message show which threads failed.
    EXPECT_EQ(failures, std::vector<int>(6, 0));
}

// ICU's own parse of the whole text, for comparison.
std::optional<double> icuParsed(const QString& text, UNumberFormatStyle style, const char* locale) {
    // ICU reports errors through this status rather than by throwing.
    UErrorCode status = U_ZERO_ERROR;
    // createInstance returns an owning pointer, and the unique_ptr frees it when the function
    // returns.
    std::unique_ptr<icu::NumberFormat> format(
        icu::NumberFormat::createInstance(icu::Locale(locale), style, status));
    EXPECT_TRUE(U_SUCCESS(status));
    // QString and icu::UnicodeString both hold UTF-16, so the buffer is passed with its length and
    // no conversion.
    const icu::UnicodeString input(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
    icu::Formattable number;
    // Parsing starts at index 0. ICU sets the error index on failure and advances the index past
    // what it read.
    icu::ParsePosition position(0);
    format->parse(input, number, position);
    // Rejects both a failed parse and a partial one, so only text ICU consumes entirely counts.
    // This matches the whole-text rule NumberFormatter::parse is held to.
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) {
        return std::nullopt;
    }
    // getDouble returns the parsed number as a double, whether ICU stored it as an integer or a
    // double.
    return number.getDouble(status);
}

TEST(NumberParsing, TextsWithoutDigitsParseAsIcuParsesThem) {
    // Words with no digit are turned away before parsing; these are the ones
    // that might still be numbers: infinity and not-a-number symbols in any
    // case, digits of other scripts and a locale's own digits.
    const char16_t* const texts[] = {u"hello",
                                     u"\u221e",
                                     u"-\u221e",
                                     u"NaN",
                                     u"nan",
                                     u"NAN",
                                     u"\u0661\u0662\u0663",
                                     u"\uff11\uff12",
                                     u"\U0001D7CF",
                                     u"$",
                                     u"%",
                                     u"\u4e00\u4e8c\u4e09",
                                     u"\u0967\u0968",
                                     u"",
                                     u"12",
                                     u"$1.50",
                                     u"x1"};
    // Pairs each platform style with the ICU style it is compared against.
    const struct {
        platform::NumberFormatter::Style style;
        UNumberFormatStyle icuStyle;
    } styles[] = {{platform::NumberFormatter::Style::Decimal, UNUM_DECIMAL},
                  {platform::NumberFormatter::Style::Currency, UNUM_CURRENCY},
                  {platform::NumberFormatter::Style::Percent, UNUM_PERCENT},
                  {platform::NumberFormatter::Style::Scientific, UNUM_SCIENTIFIC}};
    // A spread of locales, two of which choose their numbering system with a numbers keyword.
    const char* const locales[] = {"en_US", "ar_EG", "hi_IN@numbers=deva", "zh@numbers=hanidec", "fr_FR"};
    for (const char* locale : locales) {
        for (const auto& style : styles) {
            for (const char16_t* text : texts) {
                const QString string = QString::fromUtf16(text);
                const std::optional<double> ours =
                    platform::NumberFormatter(style.style, locale).parse(string);
                // Empty text is not passed to ICU; the expected result is simply nothing.
                const std::optional<double> icus =
                    string.isEmpty() ? std::nullopt : icuParsed(string, style.icuStyle, locale);
                // ASSERT, so a disagreement on acceptance ends the test before any values are
                // compared.
                ASSERT_EQ(ours.has_value(), icus.has_value()) << locale << " " << escaped(text);
                // When ICU's value is NaN the numbers are not compared, since NaN never equals
                // itself; then only acceptance has to agree.
                if (ours && !std::isnan(*icus)) {
                    EXPECT_EQ(*ours, *icus) << locale << " " << escaped(text);
                }
            }
        }
    }
}

}  // namespace
