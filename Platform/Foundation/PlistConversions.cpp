/*
 * Reads a stored PlistValue as another scalar type. Each getter tries the value's alternatives in
 * a fixed order and falls back to 0, 0.0, false or nothing. Text goes through leadingInteger, or
 * through leadingDouble, which measures a decimal prefix and hands only that slice to
 * PlistScalarText::parseReal. No state is shared between calls.
 */
#include "Platform/Foundation/PlistConversions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "Platform/Foundation/PlistScalarText.h"

namespace platform::PlistConversions {
namespace {

// The ends at which conversions and sums stop instead of wrapping.
constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
constexpr auto kMin = std::numeric_limits<std::int64_t>::min();

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::size_t skipSpace(std::string_view text, std::size_t i) {
    while (i < text.size() && isSpace(text[i])) {
        ++i;
    }
    return i;
}

std::size_t skipDigits(std::string_view text, std::size_t i) {
    while (i < text.size() && isDigit(text[i])) {
        ++i;
    }
    return i;
}

// Casting a double outside the int64 range is undefined, so such values are clamped first. For
// example, 1e19 gives kMax and -3.7 truncates to -3.
std::int64_t truncated(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    // 2^63 is exactly representable; every double below it converts safely.
    constexpr double kLimit = 9223372036854775808.0;
    if (value >= kLimit) {
        return kMax;
    }
    if (value < -kLimit) {
        return kMin;
    }
    return static_cast<std::int64_t>(value);
}

// A decimal number at the start of `text`: whitespace, an optional sign,
// digits with an optional fraction (at least one digit in all), and an
// exponent only when digits follow the "e". "inf", "nan" and hexadecimal are
// not numbers here, so "information" reads 0.
double leadingDouble(std::string_view text) {
    const std::size_t start = skipSpace(text, 0);
    std::size_t i = start;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    const std::size_t integerEnd = skipDigits(text, i);
    std::size_t end = integerEnd;
    if (end < text.size() && text[end] == '.') {
        end = skipDigits(text, end + 1);
    }
    // Digits on both sides of the point, less the point itself. For "-.5e2", i is 1, integerEnd is
    // 1 and end is 3, so there is one digit. A lone "." counts none and reads 0.
    const std::size_t digitCount = end - i - (end > integerEnd ? 1 : 0);
    if (digitCount == 0) {
        return 0.0;
    }
    // A dangling exponent is left out: "2e" reads 2, while "2e3" reads 2000.
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        std::size_t exponent = end + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) {
            ++exponent;
        }
        if (const std::size_t exponentEnd = skipDigits(text, exponent); exponentEnd > exponent) {
            end = exponentEnd;
        }
    }
    // The slice keeps its leading whitespace and sign, which parseReal trims and reads itself.
    return PlistScalarText::parseReal(text.substr(start, end - start)).value_or(0.0);
}

// Only ASCII letters are folded, and the whole text must match, so " yes" does not.
bool isYes(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return lower == "yes" || lower == "y" || lower == "true";
}

}  // namespace

std::int64_t leadingInteger(std::string_view text) {
    std::size_t i = skipSpace(text, 0);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::int64_t value = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        const int digit = text[i] - '0';
        // Accumulating on the sign's side lets the most negative value through.
        if (negative) {
            // Checked before the step. With value -922337203685477580 and digit 8, (kMin + 8) / 10
            // equals value, so the step lands exactly on kMin. One more digit returns kMin.
            if (value < (kMin + digit) / 10) {
                return kMin;
            }
            value = value * 10 - digit;
        } else {
            // The same value with digit 8 exceeds (kMax - 8) / 10 here and returns kMax.
            if (value > (kMax - digit) / 10) {
                return kMax;
            }
            value = value * 10 + digit;
        }
    }
    return value;
}

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        // Overflow needs both operands of one sign, so b tells which end was passed.
        return b > 0 ? kMax : kMin;
    }
    return sum;
}

std::int64_t integerValue(const PlistValue& value) {
    if (const auto* v = value.get<std::int64_t>()) {
        return *v;
    }
    if (const auto* v = value.get<double>()) {
        return truncated(*v);
    }
    if (const auto* v = value.get<bool>()) {
        return *v ? 1 : 0;
    }
    if (const auto* v = value.get<std::string>()) {
        // Only the leading integer counts, so "2.9" reads 2.
        return leadingInteger(*v);
    }
    return 0;
}

double doubleValue(const PlistValue& value) {
    if (const auto* v = value.get<double>()) {
        return *v;
    }
    if (const auto* v = value.get<std::int64_t>()) {
        return static_cast<double>(*v);
    }
    if (const auto* v = value.get<bool>()) {
        return *v ? 1.0 : 0.0;
    }
    if (const auto* v = value.get<std::string>()) {
        return leadingDouble(*v);
    }
    return 0.0;
}

bool boolValue(const PlistValue& value) {
    if (const auto* v = value.get<bool>()) {
        return *v;
    }
    if (const auto* v = value.get<std::int64_t>()) {
        return *v != 0;
    }
    if (const auto* v = value.get<double>()) {
        return *v != 0.0;
    }
    if (const auto* v = value.get<std::string>()) {
        // "no", "0" and "" fail both tests and read false.
        return isYes(*v) || leadingInteger(*v) != 0;
    }
    return false;
}

std::optional<std::string> stringValue(const PlistValue& value) {
    if (const auto* v = value.get<std::string>()) {
        return *v;
    }
    if (const auto* v = value.get<std::int64_t>()) {
        return std::to_string(*v);
    }
    if (const auto* v = value.get<double>()) {
        char buffer[64];
        // Without a format, to_chars writes the shortest text that reads back exactly. A bool
        // reads as nothing.
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, *v);
        return std::string(buffer, result.ptr);
    }
    return std::nullopt;
}

}  // namespace platform::PlistConversions
