/*
 * Implements the number scan. readNumber checks the number's form by hand, moving an index over
 * the sign, digits, fraction and exponent, and then passes exactly the characters it accepted to
 * strtod_l in the C locale to get the value. scanNumbers alternates readNumber with passes over
 * characters that cannot start a number. Both share one location that only moves forward, by at
 * least one character on each turn of the loop, so the scan always ends.
 */
#include "Application/Transforms/NumberScanner.h"

#include <locale.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace scrivloom {

namespace {

bool isDigit(QChar c) {
    return c.unicode() >= '0' && c.unicode() <= '9';
}

bool startsNumber(QChar c) {
    return isDigit(c) || c.unicode() == '-' || c.unicode() == '.' || c.unicode() == '+';
}

// The C locale, so the conversion never depends on the user's decimal point.
locale_t cLocale() {
    // Made once, on first use, and then shared by every call; only the numeric category is set.
    static const locale_t locale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

qsizetype skipDigits(QStringView text, qsizetype index) {
    while (index < text.size() && isDigit(text[index])) {
        ++index;
    }
    return index;
}

// Reads a number at `location` and moves `location` past it; leaves it alone
// and answers nothing when no number starts there.
std::optional<double> readNumber(QStringView text, qsizetype& location) {
    qsizetype index = location;
    if (index < text.size() && (text[index] == u'+' || text[index] == u'-')) {
        ++index;
    }
    const qsizetype integerStart = index;
    index = skipDigits(text, index);
    qsizetype mantissaDigits = index - integerStart;
    // A "." counts only when there are digits on at least one side of it: "5." and ".5" both take
    // it, while a lone "." gives nothing.
    if (index < text.size() && text[index] == u'.') {
        const qsizetype fractionEnd = skipDigits(text, index + 1);
        mantissaDigits += fractionEnd - (index + 1);
        if (mantissaDigits > 0) {
            index = fractionEnd;
        }
    }
    // Returning here leaves location untouched, so the caller passes over whatever stands there.
    if (mantissaDigits == 0) {
        return std::nullopt;
    }
    if (index < text.size() && (text[index] == u'e' || text[index] == u'E')) {
        qsizetype exponent = index + 1;
        if (exponent < text.size() && (text[exponent] == u'+' || text[exponent] == u'-')) {
            ++exponent;
        }
        // The exponent is taken only when digits follow, so "2e" and "2e+" read as 2 and leave the
        // letters to be passed over.
        if (exponent < text.size() && isDigit(text[exponent])) {
            index = skipDigits(text, exponent);
        }
    }
    // Only accepted ASCII characters reach strtod_l, so the Latin-1 conversion keeps every one of
    // them.
    const std::string number = text.sliced(location, index - location).toLatin1().toStdString();
    location = index;
    return strtod_l(number.c_str(), nullptr, cLocale());
}

}  // namespace

void scanNumbers(QStringView text, const std::function<void(double)>& onNumber,
                 const std::function<void(QStringView)>& onPassedOver) {
    qsizetype location = 0;
    while (location < text.size()) {
        if (const auto number = readNumber(text, location)) {
            onNumber(*number);
        }
        // Any number just read ends here; no second number is tried right after it on this turn.
        const qsizetype passStart = location;
        while (location < text.size() && !startsNumber(text[location])) {
            ++location;
        }
        if (location > passStart) {
            onPassedOver(text.sliced(passStart, location - passStart));
            if (const auto number = readNumber(text, location)) {
                onNumber(*number);
            }
        } else if (location < text.size()) {
            onPassedOver(text.sliced(location, 1));
            ++location;
        }
    }
}

}  // namespace scrivloom
