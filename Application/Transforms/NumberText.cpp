#include "Application/Transforms/NumberText.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "Platform/Text/Lines.h"
#include "Platform/Text/NumberFormatter.h"

namespace scrivloom {

std::optional<std::int64_t> integerValue(QStringView text) {
    return platform::NumberFormatter(platform::NumberFormatter::Style::Decimal).parseInteger(text);
}

std::optional<double> numberValue(QStringView text) {
    const QString trimmed = platform::trimmingWhitespaceAndNewlines(text);
    platform::NumberFormatter formatter(platform::NumberFormatter::Style::Currency);
    if (const auto amount = formatter.parse(trimmed)) {
        return amount;
    }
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
    std::int64_t remaining = std::max<std::int64_t>(value, 0);
    for (const auto& numeral : kNumerals) {
        const std::int64_t times = remaining / numeral.value;
        result += QString::fromLatin1(numeral.letters).repeated(times);
        remaining -= times * numeral.value;
    }
    return result;
}

std::int64_t romanNumeralLength(std::int64_t value) {
    // The letters of a decimal digit's place, the same at each place below
    // the thousands: I II III IV V VI VII VIII IX.
    static constexpr std::array<std::int64_t, 10> kDigitLetters{0, 1, 2, 3, 2, 1, 2, 3, 4, 2};
    if (value <= 0) {
        return 0;
    }
    return value / 1000 + kDigitLetters[std::size_t(value / 100 % 10)] +
           kDigitLetters[std::size_t(value / 10 % 10)] + kDigitLetters[std::size_t(value % 10)];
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
    if (msOfDay < 0) {
        msOfDay += kMillisecondsPerDay;
    }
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

}  // namespace scrivloom
