#pragma once

#include <QString>
#include <QStringView>
#include <optional>

namespace scrivloom {

// Sorting and de-duplication of the lines of a text. Lines are split at every
// newline character and joined with "\n", without a break after the last one.
// Every function is stable: lines that compare equal keep their input order.

enum class StringCompareOptions { None, CaseInsensitive };

// Sorts by character values without a locale (canonically equivalent lines are
// equal; uppercase ASCII before lowercase, "10" before "9"). Case-insensitive
// compares the full case folding. Descending uses its own predicate, so equal
// lines keep their input order in both directions.
QString sortLines(const QString& text, StringCompareOptions options, bool descending);

// The number a whole line reads as, by the rules of C strtof in the C locale
// (sign, decimals, exponent, hexadecimal floats, "inf", "nan"), or nothing when
// the line is empty, starts with a blank or holds anything beyond the number.
// Values beyond the float range read as infinities.
std::optional<float> lineNumericValue(QStringView line);

// Ascending: numbers by value, then lines that read as NaN, then every other
// line. Descending is the mirror: other lines, NaN lines, numbers by falling
// value. Within each group input order is kept for equal values.
QString sortLinesNumerically(const QString& text, bool descending);

// Which lines count as the same and what is kept of the first of them.
struct DuplicateRule {
    // Compare lines trimmed of whitespace and newlines at both ends. Without
    // ignoreCase the trimmed line is what is kept.
    bool ignoreWhitespace = false;
    // Compare full Unicode lowercase mappings (locale-independent).
    bool ignoreCase = false;
};

// Keeps the first line of every group of equal lines (canonical equivalence
// counts as equal), in input order.
QString removingDuplicateLines(const QString& text, DuplicateRule rule);

}  // namespace scrivloom
