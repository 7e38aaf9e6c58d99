/*
 * Picks the largest unit the duration reaches, rounds to a whole count of it, and gives one of the
 * next larger unit when rounding reaches that: 3599 s is under an hour, rounds to 60 minutes, and
 * becomes "1h".
 */
#include "Application/Editor/StatisticsText.h"

#include <array>
#include <cmath>

namespace scrivloom {

QString abbreviatedDuration(double seconds) {
    struct Unit {
        double seconds;
        char16_t symbol;
    };
    static constexpr std::array<Unit, 4> kUnits = {{{86400, u'd'}, {3600, u'h'}, {60, u'm'}, {1, u's'}}};
    // The negated comparison also catches not-a-number; an infinite duration shows as "0s" too.
    if (!(seconds > 0) || std::isinf(seconds)) {
        return QStringLiteral("0s");
    }
    std::size_t unit = 0;
    while (unit + 1 < kUnits.size() && seconds < kUnits[unit].seconds) {
        ++unit;
    }
    const double count = std::round(seconds / kUnits[unit].seconds);
    // Rounding up can reach a whole larger unit (59.6 minutes is an hour).
    if (unit > 0 && count * kUnits[unit].seconds >= kUnits[unit - 1].seconds) {
        return QStringLiteral("1") + kUnits[unit - 1].symbol;
    }
    return QString::number(static_cast<long long>(count)) + kUnits[unit].symbol;
}

}  // namespace scrivloom
