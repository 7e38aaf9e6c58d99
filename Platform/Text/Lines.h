#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace platform {

// True for U+000A–U+000D, U+0085, U+2028, U+2029. Inline, as the loops that
// walk a text unit by unit call it for every unit.
constexpr bool isNewlineScalar(char32_t scalar) {
    return (scalar >= 0x000A && scalar <= 0x000D) || scalar == 0x0085 || scalar == 0x2028 || scalar == 0x2029;
}

// Splits at every newline character, one break per character: "a\r\nb" gives
// "a", "", "b"; a text ending in a break has a last, empty piece; "" gives {""}.
QStringList splitAtNewlines(const QString& text);

// Splits at every whitespace or newline character, keeping empty pieces.
QStringList splitAtWhitespaceAndNewlines(const QString& text);

// Joins with "\n", no break after the last line.
QString joinLines(const QStringList& lines);

// Trims characters of the whitespace set (not newlines) from both ends.
QString trimmingWhitespace(QStringView text);
// Trims whitespace and newline characters from both ends.
QString trimmingWhitespaceAndNewlines(QStringView text);

}  // namespace platform
