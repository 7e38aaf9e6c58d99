#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>

// Numbers read from and written as text: locale-aware parsing, Roman
// numerals and times of day. Stateless; any thread.
namespace scrivloom {

// A whole number written in the current locale's decimal form ("1,234",
// "12.00"); nothing for text that is not one number, for a number with a
// fractional part, and for one outside the 64-bit range.
std::optional<std::int64_t> integerValue(QStringView text);
// A number written as a currency amount in the current locale's form, or else
// as a plain number; whitespace and newlines around it are ignored. Nothing
// when the text is neither.
std::optional<double> numberValue(QStringView text);

// "MCMXCIV" for 1994: the largest numerals first, subtractive pairs included,
// thousands repeated ("MMMM" for 4000). Empty for 0 and for negative numbers.
QString romanNumeral(std::int64_t value);
// How many letters romanNumeral(value) has, counted without making it.
std::int64_t romanNumeralLength(std::int64_t value);

// The time of day `seconds` after 1970-01-01 00:00 UTC as "HH:mm:ss", or
// "HH:mm:ss.SSS" with milliseconds (truncated, not rounded). Hours wrap after a
// day. Not-a-number and infinite values read as 0.
QString hmsString(double seconds, bool withMilliseconds);

}  // namespace scrivloom
