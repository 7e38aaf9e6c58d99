/*
 * Converts property-list scalars between values and text. formatReal takes the shortest round-trip
 * digits and decimal exponent from shortestDigits and lays them out in fixed or scientific
 * notation. parseReal and parseInteger trim whitespace, take one sign, and succeed only when the
 * whole remaining text is consumed. formatDate and parseDate use the UTC YYYY-MM-DDTHH:MM:SSZ form
 * to whole seconds; the parser checks each field before clamping the moment to PlistDate's span.
 */
#include "Platform/Foundation/PlistScalarText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace platform::PlistScalarText {
namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Four-iterator std::equal also requires equal lengths, so "info" never matches "inf".
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// The digits of the shortest round-trip form and the decimal exponent of the
// first digit (value = 0.d1d2d3... * 10^(exponent + 1)).
struct ShortestDigits {
    std::string digits;
    int exponent = 0;
};

ShortestDigits shortestDigits(double magnitude) {
    char buffer[64];
    // Scientific without a precision is the shortest round-trip form. For example, 1234.5 gives
    // "1.2345e+03", which yields digits "12345" and exponent 3.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific);
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const auto e = text.find('e');
    ShortestDigits out;
    for (char c : text.substr(0, e)) {
        if (c != '.') {
            out.digits += c;
        }
    }
    // Starts past the 'e' and any '+', which from_chars for integers refuses; a '-' is left for
    // it, so "e-05" gives -5.
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), out.exponent);
    return out;
}

int toInt(std::string_view digits) {
    int value = 0;
    for (char c : digits) {
        value = value * 10 + (c - '0');
    }
    return value;
}

bool allDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string formatReal(double value) {
    if (std::isnan(value)) {
        return "nan";
    }
    // signbit keeps the sign of -0.0, which writes "-0.0".
    std::string out = std::signbit(value) ? "-" : "";
    const double magnitude = std::fabs(value);
    if (std::isinf(magnitude)) {
        return out + "inf";
    }
    if (magnitude == 0.0) {
        return out + "0.0";
    }
    const ShortestDigits shortest = shortestDigits(magnitude);
    const std::string& digits = shortest.digits;
    const int pointPosition = shortest.exponent + 1;  // digits before the decimal point
    // This range means the decimal exponent lies in [-4, 15]. 0.0001 has exponent -4 and stays
    // fixed, 1e15 prints as sixteen digits and ".0", and 1e16 goes to scientific.
    if (pointPosition > -4 && pointPosition <= 16) {
        // 0.00125 has digits "125" and pointPosition -2, giving "0." then "00" then "125".
        if (pointPosition <= 0) {
            out += "0." + std::string(static_cast<std::size_t>(-pointPosition), '0') + digits;
        } else if (static_cast<std::size_t>(pointPosition) >= digits.size()) {
            // 2500 has digits "25" and pointPosition 4, giving "2500.0".
            out += digits + std::string(static_cast<std::size_t>(pointPosition) - digits.size(), '0') + ".0";
        } else {
            out += digits.substr(0, static_cast<std::size_t>(pointPosition)) + "." +
                   digits.substr(static_cast<std::size_t>(pointPosition));
        }
        return out;
    }
    out += digits.substr(0, 1);
    if (digits.size() > 1) {
        out += "." + digits.substr(1);
    }
    char exponent[16];
    // The exponent is padded to two digits: 1e-5 becomes "1e-05" and 1e300 becomes "1e+300".
    std::snprintf(exponent, sizeof exponent, "e%c%02d", shortest.exponent < 0 ? '-' : '+',
                  std::abs(shortest.exponent));
    return out + exponent;
}

std::optional<double> parseReal(std::string_view text) {
    text = trimmed(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    const double sign = negative ? -1.0 : 1.0;
    // These spellings are compared after the sign is removed, so "-Infinity" and "+nan" are read.
    if (equalsIgnoringCase(text, "inf") || equalsIgnoringCase(text, "infinity")) {
        return sign * std::numeric_limits<double>::infinity();
    }
    if (equalsIgnoringCase(text, "nan")) {
        return std::copysign(std::numeric_limits<double>::quiet_NaN(), sign);
    }
    // from_chars would also take "inf"/"nan" spellings and hexadecimal; only
    // plain decimal digits reach it here.
    if (text.empty() || !((text.front() >= '0' && text.front() <= '9') || text.front() == '.')) {
        return std::nullopt;
    }
    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // Leftover text such as "1.5x" or "1 2" makes the whole reading fail.
    if (result.ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    // An out-of-range result yields no value, so the exponent's sign decides: "1e400" reads
    // infinity and "1e-400" reads 0.
    if (result.ec == std::errc::result_out_of_range) {
        // Too large rounds to infinity and too small to zero, as strtod does.
        const auto e = text.find_first_of("eE");
        const bool tiny = e != std::string_view::npos && e + 1 < text.size() && text[e + 1] == '-';
        return sign * (tiny ? 0.0 : std::numeric_limits<double>::infinity());
    }
    if (result.ec != std::errc()) {
        return std::nullopt;
    }
    return sign * value;
}

std::optional<std::int64_t> parseInteger(std::string_view text) {
    text = trimmed(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    // The size test keeps a bare "0x" in base 10, where it fails on the 'x'.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty() || text.front() == '+' || text.front() == '-') {
        return std::nullopt;
    }
    std::uint64_t magnitude = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (negative) {
        // A negative may reach 2^63, which cannot be negated as an int64, so it maps straight to
        // the minimum. Both "-9223372036854775808" and "-0x8000000000000000" read it.
        if (magnitude > kMax + 1) {
            return std::nullopt;
        }
        return magnitude == kMax + 1 ? std::numeric_limits<std::int64_t>::min()
                                     : -static_cast<std::int64_t>(magnitude);
    }
    if (magnitude > kMax) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(magnitude);
}

std::string formatDate(PlistDate date) {
    using namespace std::chrono;
    // floor, not a cast, rounds times before the epoch into the past: half a second before it
    // writes 1969-12-31T23:59:59Z.
    const auto secondsSinceEpoch = floor<seconds>(date);
    const auto day = floor<days>(secondsSinceEpoch);
    const year_month_day ymd{day};
    const hh_mm_ss time{secondsSinceEpoch - day};
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return buffer;
}

std::optional<PlistDate> parseDate(std::string_view text) {
    using namespace std::chrono;
    text = trimmed(text);
    // YYYY-MM-DDTHH:MM:SSZ
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || text[19] != 'Z') {
        return std::nullopt;
    }
    const std::string_view fields[] = {text.substr(0, 4),  text.substr(5, 2),  text.substr(8, 2),
                                       text.substr(11, 2), text.substr(14, 2), text.substr(17, 2)};
    // Each field must be all digits, which also refuses signs and spaces inside it.
    if (!std::all_of(std::begin(fields), std::end(fields), allDigits)) {
        return std::nullopt;
    }
    const year_month_day ymd{year{toInt(fields[0])}, month{static_cast<unsigned>(toInt(fields[1]))},
                             day{static_cast<unsigned>(toInt(fields[2]))}};
    const int hour = toInt(fields[3]);
    const int minute = toInt(fields[4]);
    const int second = toInt(fields[5]);
    // ok() refuses impossible dates such as February 30 or month 13. A second of 60 is refused
    // too.
    if (!ymd.ok() || hour > 23 || minute > 59 || second > 59) {
        return std::nullopt;
    }
    const sys_seconds moment = sys_days{ymd} + hours{hour} + minutes{minute} + std::chrono::seconds{second};
    // Lists written elsewhere use far-away dates as "never" (year 1, year
    // 4001); they become the nearest moment a PlistDate can hold.
    const auto earliest = ceil<std::chrono::seconds>(PlistDate::min());
    const auto latest = floor<std::chrono::seconds>(PlistDate::max());
    return time_point_cast<PlistDate::duration>(std::clamp(moment, earliest, latest));
}

}  // namespace platform::PlistScalarText
