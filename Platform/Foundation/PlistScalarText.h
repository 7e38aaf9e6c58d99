#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/PropertyList.h"

// The text forms of the scalar values of an XML property list, shared by the
// reader and the writer so that what one writes the other reads back exactly.
namespace platform::PlistScalarText {

// Shortest text that reads back as the same double: fixed notation with at
// least one decimal ("1.0", "0.0001", "1000000000000000.0") while the decimal
// exponent is in [-4, 16), otherwise scientific ("1e+16", "1e-05"); "inf",
// "-inf" and "nan" for the special values. Every property-list reader reads it.
std::string formatReal(double value);

// Reads a <real>: optional surrounding whitespace, a decimal number with
// optional sign, fraction and exponent, or inf/infinity/nan in any case.
std::optional<double> parseReal(std::string_view text);

// Reads an <integer>: optional surrounding whitespace, an optional sign and
// decimal digits, or "0x" followed by hexadecimal digits. Nothing when the text
// has anything else or the value does not fit in 64 signed bits.
std::optional<std::int64_t> parseInteger(std::string_view text);

// "YYYY-MM-DDTHH:MM:SSZ" in UTC. Fractions of a second are dropped (towards
// the past).
std::string formatDate(PlistDate date);

// Reads the form above, with optional surrounding whitespace. A date beyond
// what a PlistDate holds (about 1678...2261) becomes the nearest one it holds.
std::optional<PlistDate> parseDate(std::string_view text);

}  // namespace platform::PlistScalarText
