#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/PropertyList.h"

// How a stored setting of one type reads as another, for the typed getters of
// UserDefaults. Dates, data, arrays and dictionaries read as 0, false and
// nothing.
namespace platform::PlistConversions {

// Integer: itself. Real: truncated towards zero, clamped to the 64-bit range,
// NaN reads 0. Bool: 0 or 1. String: its leading integer (see leadingInteger).
std::int64_t integerValue(const PlistValue& value);

// Real: itself. Integer and bool: their number. String: its leading decimal
// number ("2.5kg" reads 2.5, "abc" reads 0; see the .cpp for the exact form).
double doubleValue(const PlistValue& value);

// Bool: itself. Numbers: non-zero. String: "yes", "y" or "true" in any case,
// or a non-zero leading integer ("12" and "1abc" are true, "0" and "no" false).
bool boolValue(const PlistValue& value);

// String: itself. Integer: decimal text ("12"). Real: the shortest decimal
// text that reads back as the same number ("2.5", "3", "1e+20").
std::optional<std::string> stringValue(const PlistValue& value);

// The integer at the start of `text` the way C's strtoll reads base 10:
// leading whitespace is skipped, an optional sign and then decimal digits are
// taken, and the rest is ignored ("12abc" is 12, "1e3" is 1, " 7" is 7, "abc"
// is 0). A value beyond the 64-bit range stops at the nearest end of it.
std::int64_t leadingInteger(std::string_view text);

// a + b, stopping at the largest or smallest 64-bit integer instead of wrapping.
std::int64_t saturatingAdd(std::int64_t a, std::int64_t b);

}  // namespace platform::PlistConversions
