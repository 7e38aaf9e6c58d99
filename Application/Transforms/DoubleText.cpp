/*
 * Turns a double into its shortest round-trip text. It takes the digits and exponent from
 * std::to_chars scientific output and lays them out again, either with an exponent or as plain
 * decimals.
 */
#include "Application/Transforms/DoubleText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace scrivloom {

QString shortestDoubleText(double value) {
    if (std::isnan(value)) {
        return QStringLiteral("nan");
    }
    if (std::isinf(value)) {
        return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    }
    // The shortest round-trip digits in scientific form, "d.ddde±XX".
    char buffer[64];
    // Without a precision, to_chars gives the shortest digits that read back exactly; 64 bytes
    // holds any double in scientific form.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string scientific(buffer, result.ptr);
    const std::size_t e = scientific.find('e');
    const bool negative = scientific.front() == '-';
    std::string digits;
    for (std::size_t i = negative ? 1 : 0; i < e; ++i) {
        if (scientific[i] != '.') {
            digits.push_back(scientific[i]);
        }
    }
    // The exponent follows the 'e' and atoi reads its sign, so "-1.225e+01" gives digits "1225"
    // and exponent 1.
    const int exponent = std::atoi(scientific.c_str() + e + 1);

    std::string text = negative ? "-" : "";
    constexpr double kLargestExactInteger = 9007199254740992.0;  // 2^53
    // 0.0001 has exponent -4 and stays plain; 0.00001 has -5 and gives "1e-05".
    if (std::fabs(value) > kLargestExactInteger || (value != 0 && exponent < -4)) {
        text += digits.substr(0, 1);
        if (digits.size() > 1) {
            text += '.' + digits.substr(1);
        }
        const int magnitude = std::abs(exponent);
        text += exponent < 0 ? "e-" : "e+";
        text += (magnitude < 10 ? "0" : "") + std::to_string(magnitude);
        return QString::fromStdString(text);
    }
    // Digits before the point: 0.0001 gives -3, so "0.000" precedes "1"; 6.0 gives 1 with one
    // digit, so "6.0"; 12.25 splits into "12" and "25".
    const int integerDigits = exponent + 1;
    if (integerDigits <= 0) {
        text += "0." + std::string(static_cast<std::size_t>(-integerDigits), '0') + digits;
    } else if (static_cast<std::size_t>(integerDigits) >= digits.size()) {
        text += digits + std::string(static_cast<std::size_t>(integerDigits) - digits.size(), '0') + ".0";
    } else {
        text += digits.substr(0, static_cast<std::size_t>(integerDigits)) + '.' +
                digits.substr(static_cast<std::size_t>(integerDigits));
    }
    return QString::fromStdString(text);
}

}  // namespace scrivloom
