#pragma once

#include <QString>

namespace scrivloom {

// The shortest text that reads back as exactly `value`: a whole number keeps
// one fraction digit ("6.0"); magnitudes above 2^53 or below 0.0001 use an
// exponent of at least two digits ("1e+16", "1e-05", "1.5e+300"); otherwise
// plain decimals ("0.5", "0.0001", "-12.25"). "inf", "-inf" and "nan" for the
// special values, "-0.0" for negative zero. Sums and differences are shown
// this way, so users see at a glance that the result is a decimal number.
QString shortestDoubleText(double value);

}  // namespace scrivloom
