/*
 * Implements the shared string helpers mostly by handing work to the platform text layer:
 * character sets test and filter scalars, grapheme functions decide what a character is, and a
 * locale number formatter parses numbers. Where every separator is a BMP scalar, code units are
 * tested directly instead of walking characters. containsInOrder and lineRange walk characters
 * with platform::forEachCharacter, whose callbacks here return false once they have their answer.
 * Each function stands alone and keeps no state between calls.
 */
#include "Application/Commands/StringExtensions.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

#include "Platform/Text/CanonicalText.h"
#include "Platform/Text/CaseMapping.h"
#include "Platform/Text/CharacterSetFilter.h"
#include "Platform/Text/CharacterWalk.h"
#include "Platform/Text/Graphemes.h"
#include "Platform/Text/Lines.h"
#include "Platform/Text/NumberFormatter.h"
#include "Platform/Text/UninitializedText.h"

namespace scrivloom {

namespace {

// Equal units settle the comparison without normalizing; otherwise both sides are put in canonical
// form, so a precomposed é matches e followed by a combining acute accent.
bool sameCharacter(QStringView a, QStringView b) {
    if (a == b) {
        return true;
    }
    return platform::canonicalForm(a.toString()) == platform::canonicalForm(b.toString());
}

}  // namespace

bool containsOnly(QStringView text, const platform::CharacterSet& set) {
    return set.containsAll(text);
}

QString keepingCharacters(QStringView text, const platform::CharacterSet& set) {
    return platform::filteredBySet(text, set, true);
}

QString removingCharacters(QStringView text, const platform::CharacterSet& set) {
    return platform::filteredBySet(text, set, false);
}

bool containsInOrder(QStringView text, QStringView needle) {
    if (needle.isEmpty()) {
        return true;
    }
    // The needle is split into graphemes once, and cursor indexes the next one still wanted, so
    // each step of the walk compares whole characters.
    const QStringList wanted = platform::graphemes(needle);
    qsizetype cursor = 0;
    platform::forEachCharacter(text, [&](QStringView character) {
        if (sameCharacter(character, wanted[cursor])) {
            ++cursor;
        }
        // Returning false once every wanted character is matched ends the walk, which also keeps
        // wanted[cursor] in range; for needle "ac" in "abc", a matches, b is skipped, c matches
        // and the walk stops with cursor 2.
        return cursor < wanted.size();
    });
    return cursor == wanted.size();
}

std::optional<char32_t> firstScalarValue(QStringView text) {
    if (text.isEmpty()) {
        return std::nullopt;
    }
    return platform::firstScalar(text);
}

std::optional<QString> lastCharacter(QStringView text) {
    if (text.isEmpty()) {
        return std::nullopt;
    }
    // Found from the end, so a long text is not walked from its start.
    return text.sliced(platform::droppingLastGraphemes(text, 1).size()).toString();
}

QString droppingLastCharacters(QStringView text, qsizetype count) {
    // The count is checked here rather than passed on, and the message is written before aborting
    // so the cause shows on stderr.
    if (count < 0) {
        std::fputs("droppingLastCharacters: the count must not be negative\n", stderr);
        std::abort();
    }
    return platform::droppingLastGraphemes(text, count);
}

QString capitalizingFirstLetter(QStringView text) {
    const auto& separators = platform::CharacterSet::whitespacesAndNewlines();
    qsizetype start = 0;
    // Separators are BMP scalars, so code units can be tested directly.
    while (start < text.size() && separators.contains(text[start].unicode())) {
        ++start;
    }
    // An empty or all-whitespace text has no letter to change and comes back as it is.
    if (start == text.size()) {
        return text.toString();
    }
    const QStringView rest = text.sliced(start);
    // One grapheme, so a letter with combining marks is uppercased together with them.
    const QString first = platform::leftGraphemes(rest, 1);
    // Two spare units, since full case mapping can lengthen the first character, as ß becoming SS.
    QString result = platform::reservedText(text.size() + 2);
    // Root locale: the same mapping whatever language the user works in.
    result += text.first(start);
    result += platform::uppercased(first, "");
    // The rest starts after the original first grapheme's length, not the uppercased one's,
    // because the two can differ.
    result += rest.sliced(first.size());
    return result;
}

std::optional<std::int64_t> integerValue(QStringView text) {
    return platform::NumberFormatter(platform::NumberFormatter::Style::Decimal).parseInteger(text);
}

std::optional<double> numberValue(QStringView text) {
    // Trimmed once, so the currency and plain attempts read the same text.
    const QString trimmed = platform::trimmingWhitespaceAndNewlines(text);
    platform::NumberFormatter formatter(platform::NumberFormatter::Style::Currency);
    if (const auto amount = formatter.parse(trimmed)) {
        return amount;
    }
    // The same formatter is reused, switched to the plain style, only after the currency reading
    // gives nothing.
    formatter.setStyle(platform::NumberFormatter::Style::None);
    return formatter.parse(trimmed);
}

QString romanNumeral(std::int64_t value) {
    struct Numeral {
        std::int64_t value;
        const char* letters;
    };
    static constexpr std::array<Numeral, 13> kNumerals{{{1000, "M"},
                                                        {900, "CM"},
                                                        {500, "D"},
                                                        {400, "CD"},
                                                        {100, "C"},
                                                        {90, "XC"},
                                                        {50, "L"},
                                                        {40, "XL"},
                                                        {10, "X"},
                                                        {9, "IX"},
                                                        {5, "V"},
                                                        {4, "IV"},
                                                        {1, "I"}}};
    QString result;
    // Negative values are clamped to 0, so every quotient below is 0 and the result stays empty.
    std::int64_t remaining = std::max<std::int64_t>(value, 0);
    for (const auto& numeral : kNumerals) {
        // For 1994: one M leaves 994, one CM leaves 94, one XC leaves 4, one IV leaves 0.
        const std::int64_t times = remaining / numeral.value;
        result += QString::fromLatin1(numeral.letters).repeated(times);
        remaining -= times * numeral.value;
    }
    return result;
}

QString hmsString(double seconds, bool withMilliseconds) {
    constexpr std::int64_t kMillisecondsPerDay = 86'400'000;
    // Rounded to whole microseconds before truncating, so a time such as 2.01 s,
    // which binary floating point holds as 2.00999…, still shows ".010".
    const double milliseconds = std::isfinite(seconds) ? std::floor(std::round(seconds * 1e6) / 1000.0) : 0.0;
    // Only the time of day matters, so reduce before converting: huge values
    // would not fit an integer, and times before 1970 still give a day time.
    const double ofDay = std::fmod(milliseconds, double(kMillisecondsPerDay));
    std::int64_t msOfDay = static_cast<std::int64_t>(ofDay);
    // fmod keeps the sign of its dividend, so -1000 ms stays -1000 here and adding a day gives
    // 86,399,000 ms, shown as 23:59:59.
    if (msOfDay < 0) {
        msOfDay += kMillisecondsPerDay;
    }
    // msOfDay now lies within one day, so hours stay below 24; for 3,723,456 ms this gives 1 hour,
    // 2 minutes, 3 seconds and 456 ms.
    const int hours = int(msOfDay / 3'600'000);
    const int minutes = int(msOfDay / 60'000 % 60);
    const int secs = int(msOfDay / 1000 % 60);
    const int millis = int(msOfDay % 1000);
    QString result = QStringLiteral("%1:%2:%3")
                         .arg(hours, 2, 10, QLatin1Char('0'))
                         .arg(minutes, 2, 10, QLatin1Char('0'))
                         .arg(secs, 2, 10, QLatin1Char('0'));
    if (withMilliseconds) {
        result += QStringLiteral(".%1").arg(millis, 3, 10, QLatin1Char('0'));
    }
    return result;
}

qsizetype wordCount(QStringView text) {
    const auto& separators = platform::CharacterSet::whitespacesAndNewlines();
    qsizetype words = 0;
    bool inWord = false;
    // Separators are BMP scalars, so code units can be tested directly.
    for (const QChar unit : text) {
        const bool separator = separators.contains(unit.unicode());
        // A word is counted at its first non-separator unit after a separator or the start, so "
        // a  b " gives 2.
        if (!separator && !inWord) {
            ++words;
        }
        inWord = !separator;
    }
    return words;
}

CharacterRange lineRange(QStringView text, qsizetype offset) {
    // Line breaks are told by the first scalar of each character, so a
    // carriage return and line feed pair is one break and one character.
    CharacterRange range;
    qsizetype index = 0;
    const qsizetype target = std::max<qsizetype>(offset, 0);
    platform::forEachCharacter(text, [&](QStringView character) {
        if (platform::isNewlineScalar(platform::firstScalar(character))) {
            // A break at or after the target ends the walk, so the range stops just before it; in
            // "ab\ncd" an offset of 2 gives location 0, length 2.
            if (index >= target) {
                return false;
            }
            // A break before the target moves the line start to the character after it; in
            // "ab\ncd" an offset of 4 gives location 3 and, walking to the end, length 2.
            range.location = index + 1;
        }
        ++index;
        return true;
    });
    // index is where the walk stopped: at the ending break, or at the character count when none
    // was reached.
    range.length = index - range.location;
    return range;
}

}  // namespace scrivloom
