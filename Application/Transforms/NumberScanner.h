#pragma once

#include <QStringView>
#include <functional>

namespace scrivloom {

// The number scan: reads decimal floating-point numbers wherever one starts in
// a text. A number is an optional "+" or "-", ASCII digits with at most one
// "." (at least one digit in all), and an optional exponent ("e" or "E", an
// optional sign, digits). "." is the decimal point whatever the locale; there
// are no group separators, so "1,000" is the numbers 1 and 0.
//
// The scan alternates: read a number at the current place if one starts
// there; then pass over the text up to the next character that may start a
// number ("0123456789-.+") and read a number right after it. When there is
// nothing to pass over (the scan stands at such a character that starts no
// number, a lone "-" in "1-2"), that one character is passed over alone.
//
// `onNumber` receives every number read and `onPassedOver` every piece passed
// over, in text order; together they cover the whole text. Values beyond the
// double range read as infinities, tiny ones as zero.
void scanNumbers(QStringView text, const std::function<void(double)>& onNumber,
                 const std::function<void(QStringView)>& onPassedOver);

}  // namespace scrivloom
