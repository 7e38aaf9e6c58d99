#include "Application/Transforms/NumbersInText.h"

#include <cmath>

#include "Application/Transforms/DoubleText.h"
#include "Application/Transforms/NumberScanner.h"
#include "Application/Transforms/NumberText.h"
#include "Application/Transforms/StringExtensions.h"
#include "Platform/Text/CharacterSet.h"
#include "Platform/Text/Graphemes.h"
#include "Platform/Text/NumberFormatter.h"
#include "Platform/Text/UninitializedText.h"

namespace scrivloom {

namespace {

using platform::NumberFormatter;

QString formattedOrEmpty(const NumberFormatter& formatter, double value) {
    return formatter.format(value).value_or(QString());
}

// A whole number past 2^53 that no 64-bit integer holds: the double read for
// it is only a nearby number, so it is better left as written.
bool isInexactWholeNumber(double value) {
    constexpr double kLargestExactWhole = 9007199254740992.0;  // 2^53
    return std::abs(value) > kLargestExactWhole && std::trunc(value) == value;
}

// Which words count as numbers. Leading zeros take every whole number of
// the locale's decimal form first, thousands separators included, and then
// any number; scientific and spelled-out words take only what numberValue
// reads, so a grouped "1,000" stays as written there.
enum class NumberWords { WholeFirst, NumberValueOnly };

// The word in `formatter`'s style: whole numbers from their exact value; the
// word itself when it is no number, or a whole number too large to hold.
QString formattedNumberWord(const NumberFormatter& formatter, const QString& word, NumberWords numberWords) {
    std::optional<double> number;
    if (numberWords == NumberWords::NumberValueOnly) {
        number = numberValue(word);
        if (!number) {
            return word;
        }
    }
    if (const std::optional<std::int64_t> whole = integerValue(word)) {
        return formatter.formatInteger(*whole).value_or(QString());
    }
    if (!number) {
        number = numberValue(word);
    }
    if (!number || isInexactWholeNumber(*number)) {
        return word;
    }
    return formattedOrEmpty(formatter, *number);
}

}  // namespace

QString combiningNumbers(const QString& text, NumberCombination combination) {
    double result = 0.0;
    bool first = true;
    scanNumbers(
        text,
        [&](double number) {
            if (combination == NumberCombination::Sum || first) {
                result += number;
            } else {
                result -= number;
            }
            first = false;
        },
        [](QStringView) {});
    return shortestDoubleText(result);
}

QString formattingNumbersAsCurrency(const QString& text) {
    const NumberFormatter formatter(NumberFormatter::Style::Currency);
    QString result = platform::reservedText(text.size() + text.size() / 4);
    scanNumbers(
        text, [&](double number) { result += formattedOrEmpty(formatter, number); },
        [&](QStringView passedOver) { result += passedOver; });
    return result;
}

QString replacingWords(const QString& text, const std::function<QString(const QString& word)>& convert) {
    QString result = platform::reservedText(text.size());
    QString word;
    platform::forEachGrapheme(text, [&](QStringView character) {
        if (containsOnly(character, platform::CharacterSet::whitespacesAndNewlines())) {
            if (!word.isEmpty()) {
                result += convert(word);
                word.clear();
            }
            result += character;
        } else {
            word += character;
        }
        return true;
    });
    // The word left at the end is converted too, even when it is empty, as
    // every other word is.
    result += convert(word);
    return result;
}

QString formattingNumberWords(const QString& text, NumberWordStyle style) {
    switch (style) {
        case NumberWordStyle::Scientific:
        case NumberWordStyle::SpellOut: {
            const NumberFormatter formatter(style == NumberWordStyle::Scientific
                                                ? NumberFormatter::Style::Scientific
                                                : NumberFormatter::Style::SpellOut);
            return replacingWords(text, [&](const QString& word) {
                return formattedNumberWord(formatter, word, NumberWords::NumberValueOnly);
            });
        }
        case NumberWordStyle::Ordinal: {
            const NumberFormatter formatter(NumberFormatter::Style::Ordinal);
            return replacingWords(text, [&](const QString& word) {
                const std::optional<std::int64_t> number = integerValue(word);
                return number ? formatter.formatInteger(*number).value_or(QString()) : word;
            });
        }
    }
    return text;
}

QString addingLeadingZeros(const QString& text, int count) {
    NumberFormatter formatter(NumberFormatter::Style::Decimal);
    formatter.setUsesGroupingSeparator(false);
    formatter.setMinimumIntegerDigits(count);
    formatter.setMaximumFractionDigits(999);
    return replacingWords(text, [&](const QString& word) {
        return formattedNumberWord(formatter, word, NumberWords::WholeFirst);
    });
}

}  // namespace scrivloom
